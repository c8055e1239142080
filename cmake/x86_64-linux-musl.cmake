# Builds for x86-64 Linux against musl, with Debian's g++ and the specs file
# of musl-tools: a static PIE, which needs nothing of the system it runs on
# and starts in a fraction of the time that a program linked against glibc
# takes. musl has no C++ library, so the program uses only C headers.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_CXX_COMPILER g++)

# musl-tools' specs link a dynamic program or a plain static one; these also
# know -static-pie, which starts from musl's rcrt1.o. CMake passes the
# compiler's flags to the link too.
set(CMAKE_CXX_FLAGS_INIT "-specs=${CMAKE_CURRENT_LIST_DIR}/musl-static-pie.specs")
set(CMAKE_EXE_LINKER_FLAGS_INIT -static-pie)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# musl's headers have no checked functions for _FORTIFY_SOURCE to choose.
set(BIN2DEC_FORTIFY OFF)
