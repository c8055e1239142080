# Static 64-bit ARM Linux programs against musl (g++-aarch64-linux-gnu,
# musl-dev:arm64).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(BIN2DEC_MUSL_TRIPLE aarch64-linux-musl)
set(BIN2DEC_MUSL_LOADER aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
