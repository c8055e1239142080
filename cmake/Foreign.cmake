# bin2dec built for another platform, from the same source in a build of its
# own, and what the tests need to run it here.
#
#   bin2dec_foreign(NAME name TOOLCHAIN file [LAUNCHER command...]
#                   [SUFFIX .exe] [OPTIONS driver-option...] [FIXTURE fixture]
#                   [NO_REPLAY])
#
# Adds the target bin2dec_<name>, which builds the program in <build>/<name>/
# and installs it, stripped as a package holds it, in <build>/<name>/stripped/.
# Sets:
#   BIN2DEC_<name>_STRIPPED  the program as installed, stripped
#   BIN2DEC_<name>_COMMAND   the test driver's options, the launcher and the
#                            program
#   BIN2DEC_<name>_LAUNCHER  the test driver's options and the launcher
#   BIN2DEC_<name>_CLASSES   the launcher and the exhaustive check of the
#                            reader's classes of bytes
#   BIN2DEC_<name>_SMALL     the launcher and the check of every short input
#                            under every cut
#   BIN2DEC_<name>_STEPS     the launcher and the count of the loops' steps
#   BIN2DEC_<name>_REPLAY    the launcher and the fuzz target's replayer, which
#                            NO_REPLAY leaves out (it needs the C++ library)
#   BIN2DEC_<name>_FIXTURE   the fixture that the launcher needs, if any
# A platform without LAUNCHER runs on this machine as it is.
include(ExternalProject)

function(bin2dec_foreign)
  cmake_parse_arguments(PARSE_ARGV 0 arg "NO_REPLAY"
                        "NAME;TOOLCHAIN;SUFFIX;FIXTURE" "LAUNCHER;OPTIONS")
  set(dir ${CMAKE_BINARY_DIR}/${arg_NAME})
  set(program ${dir}/bin2dec${arg_SUFFIX})
  set(stripped ${dir}/stripped/${CMAKE_INSTALL_BINDIR}/bin2dec${arg_SUFFIX})
  set(classes ${dir}/bin2dec_classes${arg_SUFFIX})
  set(small ${dir}/bin2dec_small${arg_SUFFIX})
  set(steps ${dir}/bin2dec_steps${arg_SUFFIX})
  set(replay ${dir}/fuzz/bin2dec_replay${arg_SUFFIX})
  if(arg_NO_REPLAY)
    set(replay_option OFF)
    unset(replay)
  else()
    set(replay_option ON)
  endif()
  # The linker and strip write the time into a Windows program's header:
  # the commit's, as this build found it.
  set(epoch ${CMAKE_COMMAND} -DSTAMP_DIR=${BIN2DEC_STAMP_DIR} -P
            ${PROJECT_SOURCE_DIR}/cmake/WithEpoch.cmake --)
  ExternalProject_Add(
    bin2dec_${arg_NAME}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${arg_TOOLCHAIN}
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
      -DBIN2DEC_HARDEN=${BIN2DEC_HARDEN}
      -DBIN2DEC_COVERAGE=${BIN2DEC_COVERAGE}
      -DBUILD_TESTING=OFF
      -DBIN2DEC_REPLAY=${replay_option}
    BUILD_COMMAND ${epoch} ${CMAKE_COMMAND} --build <BINARY_DIR>
    BUILD_ALWAYS ON
    INSTALL_COMMAND
      ${epoch} ${CMAKE_COMMAND} --install <BINARY_DIR> --strip --prefix
      <BINARY_DIR>/stripped --component bin2dec
    BUILD_BYPRODUCTS ${program} ${stripped} ${classes} ${small} ${steps}
                     ${replay})
  add_dependencies(bin2dec_${arg_NAME} bin2dec_stamp)
  set(var BIN2DEC_${arg_NAME})
  set(${var}_STRIPPED ${stripped} PARENT_SCOPE)
  set(${var}_COMMAND ${arg_OPTIONS} ${arg_LAUNCHER} ${program} PARENT_SCOPE)
  set(${var}_LAUNCHER ${arg_OPTIONS} ${arg_LAUNCHER} PARENT_SCOPE)
  set(${var}_CLASSES ${arg_LAUNCHER} ${classes} PARENT_SCOPE)
  set(${var}_SMALL ${arg_LAUNCHER} ${small} PARENT_SCOPE)
  set(${var}_STEPS ${arg_LAUNCHER} ${steps} PARENT_SCOPE)
  if(replay)
    set(${var}_REPLAY ${arg_LAUNCHER} ${replay} PARENT_SCOPE)
  endif()
  set(${var}_FIXTURE ${arg_FIXTURE} PARENT_SCOPE)
endfunction()
