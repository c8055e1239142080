# The platforms that bin2dec is built for beside this machine's, each with its
# toolchain file and the launcher that runs its programs here. BIN2DEC_PLATFORM
# names one or more of them.
include(${CMAKE_CURRENT_LIST_DIR}/Foreign.cmake)

foreach(platform IN LISTS BIN2DEC_PLATFORM)
  if(platform STREQUAL "windows-x86")
    include(${CMAKE_CURRENT_LIST_DIR}/Wine.cmake)
    bin2dec_foreign(
      NAME ${platform}
      TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/i686-w64-mingw32.cmake
      LAUNCHER ${BIN2DEC_WINE}
      SUFFIX .exe
      OPTIONS --windows --pipe ${CMAKE_BINARY_DIR}/${platform}/bin2dec_pipe.exe
              --faults ${CMAKE_BINARY_DIR}/${platform}/bin2dec_faults.exe
      FIXTURE Wine)
  elseif(platform MATCHES "^linux-(aarch64|s390x)$")
    # Another processor's Linux, run under qemu-user.
    set(arch ${CMAKE_MATCH_1})
    find_program(QEMU_${arch} qemu-${arch} REQUIRED)
    bin2dec_foreign(
      NAME ${platform}
      TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/${arch}-linux-gnu.cmake
      LAUNCHER ${QEMU_${arch}})
  elseif(platform STREQUAL "linux-nehalem")
    # The default x86-64 program on a processor without AVX and without
    # XSAVE, as qemu-x86_64 emulates an Intel Nehalem: the reader's SSE2
    # steps alone, and no question to the processor that it cannot answer.
    find_program(QEMU_x86_64 qemu-x86_64 REQUIRED)
    bin2dec_foreign(
      NAME ${platform}
      TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/x86_64-linux-gnu.cmake
      LAUNCHER ${QEMU_x86_64} -cpu Nehalem)
  elseif(platform STREQUAL "linux-musl")
    # x86-64 against musl, static: it runs here, but has no C++ library for
    # the replayer.
    bin2dec_foreign(
      NAME ${platform}
      TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/x86_64-linux-musl.cmake
      NO_REPLAY)
  elseif(platform MATCHES "^linux-musl-(aarch64|armhf)$")
    # ARM against musl, static, as the packages hold it: under qemu-user.
    if(CMAKE_MATCH_1 STREQUAL "aarch64")
      set(qemu qemu-aarch64)
      set(triple aarch64-linux-musl)
    else()
      set(qemu qemu-arm)
      set(triple arm-linux-musleabihf)
    endif()
    find_program(QEMU_${qemu} ${qemu} REQUIRED)
    bin2dec_foreign(
      NAME ${platform}
      TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/${triple}.cmake
      LAUNCHER ${QEMU_${qemu}}
      NO_REPLAY)
  else()
    message(FATAL_ERROR "BIN2DEC_PLATFORM: no platform '${platform}'")
  endif()
endforeach()
