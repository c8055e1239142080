# Static 32-bit ARM Linux programs (hard float, as Debian's armhf) against
# musl (g++-arm-linux-gnueabihf, musl-dev:armhf).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(BIN2DEC_MUSL_TRIPLE arm-linux-musleabihf)
set(BIN2DEC_MUSL_LOADER armhf)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
