# Static x86-64 Linux programs against musl (musl-tools).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER g++)
set(BIN2DEC_MUSL_TRIPLE x86_64-linux-musl)
set(BIN2DEC_MUSL_LOADER x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
