# The coverage build: clang's source-based coverage of every program that
# holds src/ (the program, the class test, the small-scope test, the fuzz
# target's replayer), one profile a process in <build>/profiles/, written by
# tests/profile.cpp. The suite runs as in any build, then the replay of the
# seeds, and part of the suite on processors without AVX2 and without
# cpuid's leaf 7 (tests/CMakeLists.txt); coverage.report, a test preset of its own
# that runs last, merges the profiles and checks every branch of src/.
find_program(BIN2DEC_LLVM_PROFDATA NAMES llvm-profdata-14 llvm-profdata
             REQUIRED)
find_program(BIN2DEC_LLVM_COV NAMES llvm-cov-14 llvm-cov REQUIRED)

set(BIN2DEC_PROFILES ${CMAKE_BINARY_DIR}/profiles)
file(MAKE_DIRECTORY ${BIN2DEC_PROFILES})
add_library(bin2dec_profile OBJECT tests/profile.cpp)
target_compile_definitions(bin2dec_profile
                           PRIVATE BIN2DEC_PROFILES="${BIN2DEC_PROFILES}")

if(NOT TARGET bin2dec_replay)
  message(FATAL_ERROR "BIN2DEC_COVERAGE needs BIN2DEC_REPLAY")
endif()
set(programs bin2dec bin2dec_classes bin2dec_small bin2dec_replay)
foreach(program IN LISTS programs)
  target_compile_options(${program} PRIVATE -fprofile-instr-generate
                                            -fcoverage-mapping)
  target_link_options(${program} PRIVATE -fprofile-instr-generate)
  target_link_libraries(${program} PRIVATE bin2dec_profile)
endforeach()

if(NOT BUILD_TESTING)
  return()
endif()

add_test(
  NAME coverage.report
  COMMAND
    ${PROJECT_SOURCE_DIR}/tests/coverage_report.sh ${BIN2DEC_LLVM_PROFDATA}
    ${BIN2DEC_LLVM_COV} ${BIN2DEC_PROFILES} ${PROJECT_SOURCE_DIR}
    $<TARGET_FILE:bin2dec> $<TARGET_FILE:bin2dec_classes>
    $<TARGET_FILE:bin2dec_small> $<TARGET_FILE:bin2dec_replay>)
