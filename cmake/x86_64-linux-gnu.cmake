# Builds for x86-64 Linux with this machine's own g++ and glibc, as the
# default build does: for running the program on other x86-64 processors
# under qemu-x86_64 -cpu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_CXX_COMPILER g++)
