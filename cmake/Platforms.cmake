# The platforms that bin2dec is cross-built for and tested on, each with its
# toolchain file and the launcher that runs its programs here.
include(${CMAKE_CURRENT_LIST_DIR}/Foreign.cmake)

if(BIN2DEC_PLATFORM STREQUAL "windows-x86")
  include(${CMAKE_CURRENT_LIST_DIR}/Wine.cmake)
  bin2dec_foreign(
    TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/i686-w64-mingw32.cmake
    LAUNCHER ${BIN2DEC_WINE}
    SUFFIX .exe
    OPTIONS --windows
    FIXTURE Wine)
elseif(BIN2DEC_PLATFORM STREQUAL "linux-aarch64")
  find_program(QEMU_AARCH64 qemu-aarch64 REQUIRED)
  bin2dec_foreign(TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake
                  LAUNCHER ${QEMU_AARCH64})
elseif(BIN2DEC_PLATFORM STREQUAL "linux-s390x")
  find_program(QEMU_S390X qemu-s390x REQUIRED)
  bin2dec_foreign(TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/s390x-linux-gnu.cmake
                  LAUNCHER ${QEMU_S390X})
else()
  message(FATAL_ERROR "BIN2DEC_PLATFORM: no platform '${BIN2DEC_PLATFORM}'")
endif()
