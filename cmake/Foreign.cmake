# bin2dec built for another platform, from the same source in a build of its
# own, and the command that runs it there for the tests.
#
#   bin2dec_foreign(TOOLCHAIN file LAUNCHER command... [SUFFIX .exe]
#                   [OPTIONS driver-option...] [FIXTURE name])
#
# Sets BIN2DEC_FOREIGN_TARGET (the target that builds it),
# BIN2DEC_FOREIGN_PROGRAM (the program it builds), BIN2DEC_FOREIGN_COMMAND
# (the test driver's options, then the launcher and the program),
# BIN2DEC_FOREIGN_REPLAY (the launcher and the fuzz target's replayer) and
# BIN2DEC_FOREIGN_FIXTURE (a fixture that the launcher needs, if any).
include(ExternalProject)

function(bin2dec_foreign)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TOOLCHAIN;SUFFIX;FIXTURE"
                        "LAUNCHER;OPTIONS")
  set(dir ${CMAKE_BINARY_DIR}/${BIN2DEC_PLATFORM})
  ExternalProject_Add(
    bin2dec_foreign
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${arg_TOOLCHAIN}
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
      -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
      -DBUILD_TESTING=OFF
      -DBIN2DEC_REPLAY=ON
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${dir}/bin2dec${arg_SUFFIX}
                     ${dir}/fuzz/bin2dec_replay${arg_SUFFIX})
  set(BIN2DEC_FOREIGN_TARGET bin2dec_foreign PARENT_SCOPE)
  set(BIN2DEC_FOREIGN_PROGRAM ${dir}/bin2dec${arg_SUFFIX} PARENT_SCOPE)
  set(BIN2DEC_FOREIGN_COMMAND ${arg_OPTIONS} ${arg_LAUNCHER}
                              ${dir}/bin2dec${arg_SUFFIX} PARENT_SCOPE)
  set(BIN2DEC_FOREIGN_REPLAY ${arg_LAUNCHER}
                             ${dir}/fuzz/bin2dec_replay${arg_SUFFIX} PARENT_SCOPE)
  set(BIN2DEC_FOREIGN_FIXTURE ${arg_FIXTURE} PARENT_SCOPE)
endfunction()
