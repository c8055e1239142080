# Builds for Linux against musl, with one of Debian's g++ and the specs file
# of musl-dev for that processor: a static PIE, which needs nothing of the
# system it runs on and starts in a fraction of the time that a program
# linked against glibc takes. musl has no C++ library, so the program uses
# only C headers. Included by a toolchain file that sets the compiler,
# CMAKE_SYSTEM_PROCESSOR, BIN2DEC_MUSL_TRIPLE (musl's folder names under
# /usr/lib and /usr/include) and BIN2DEC_MUSL_LOADER (in the name of musl's
# dynamic loader, which a static PIE does without).
set(CMAKE_SYSTEM_NAME Linux)

# musl-dev's specs link a dynamic program or a plain static one; these also
# know -static-pie, which starts from musl's rcrt1.o. CMake passes the
# compiler's flags to the link too.
set(specs ${CMAKE_BINARY_DIR}/musl-static-pie.specs)
configure_file(${CMAKE_CURRENT_LIST_DIR}/musl-static-pie.specs.in ${specs}
               @ONLY)
set(CMAKE_CXX_FLAGS_INIT "-specs=${specs}")
set(CMAKE_EXE_LINKER_FLAGS_INIT -static-pie)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# musl's headers have no checked functions for _FORTIFY_SOURCE to choose.
set(BIN2DEC_FORTIFY OFF)
