# The coverage build: clang's source-based coverage of every program that
# holds src/ (the program, the class test, the small-scope test, the fuzz
# target's replayer), one profile a process in <build>/profiles/, written by
# tests/profile.cpp. The suite runs as in any build, then the replay of the
# seeds, and part of the suite on processors without AVX2 and without
# cpuid's leaf 7 (tests/CMakeLists.txt); coverage.linux and
# coverage.windows, in a test preset of their own that runs last, read the
# counts and check every branch of src/ (tests/coverage_report.sh).
if(NOT TARGET bin2dec_replay)
  message(FATAL_ERROR "BIN2DEC_COVERAGE needs BIN2DEC_REPLAY")
endif()

# The Windows build, made by gcc in a build of its own (BIN2DEC_PLATFORM):
# gcov's counts, unoptimised so that each branch is the source's, which each
# run adds to the .gcda files beside the objects, under a lock; without
# exceptions, which the program never throws, so that no edge is only an
# exception's. gcov numbers
# the branches of a line as the code made for it has them: the program is
# made with the fault sweep's seam too, which does nothing unless asked, so
# that its lines and the test build's are the same code and their counts are
# added up branch by branch.
if(WIN32)
  target_compile_options(
    bin2dec PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/windows_faults.hpp)
  foreach(program bin2dec bin2dec_faults bin2dec_classes bin2dec_small
                  bin2dec_replay)
    target_compile_options(${program} PRIVATE --coverage -O0 -fno-exceptions)
    target_link_options(${program} PRIVATE --coverage)
  endforeach()
  return()
endif()

find_program(BIN2DEC_LLVM_PROFDATA NAMES llvm-profdata-19 llvm-profdata
             REQUIRED)
find_program(BIN2DEC_LLVM_COV NAMES llvm-cov-19 llvm-cov REQUIRED)

set(BIN2DEC_PROFILES ${CMAKE_BINARY_DIR}/profiles)
file(MAKE_DIRECTORY ${BIN2DEC_PROFILES})
add_library(bin2dec_profile OBJECT tests/profile.cpp)
target_compile_definitions(bin2dec_profile
                           PRIVATE BIN2DEC_PROFILES="${BIN2DEC_PROFILES}")

set(programs bin2dec bin2dec_classes bin2dec_small bin2dec_replay)
foreach(program IN LISTS programs)
  # And for each condition of each decision, whether a run showed it deciding
  # alone (MC/DC).
  target_compile_options(${program} PRIVATE -fprofile-instr-generate
                                            -fcoverage-mapping -fcoverage-mcdc)
  target_link_options(${program} PRIVATE -fprofile-instr-generate)
  target_link_libraries(${program} PRIVATE bin2dec_profile)
endforeach()

if(NOT BUILD_TESTING)
  return()
endif()

# Windows' counts, where the Windows build is made beside this one.
if("windows-x86" IN_LIST BIN2DEC_PLATFORM)
  find_program(BIN2DEC_MINGW_GCOV i686-w64-mingw32-gcov REQUIRED)
  add_test(NAME coverage.windows
           COMMAND ${PROJECT_SOURCE_DIR}/tests/coverage_report.sh gcov
                   ${BIN2DEC_MINGW_GCOV} ${CMAKE_BINARY_DIR}/windows-x86
                   ${PROJECT_SOURCE_DIR})
endif()

add_test(
  NAME coverage.linux
  COMMAND
    ${PROJECT_SOURCE_DIR}/tests/coverage_report.sh llvm ${BIN2DEC_LLVM_PROFDATA}
    ${BIN2DEC_LLVM_COV} ${BIN2DEC_PROFILES} ${PROJECT_SOURCE_DIR}
    $<TARGET_FILE:bin2dec> $<TARGET_FILE:bin2dec_classes>
    $<TARGET_FILE:bin2dec_small> $<TARGET_FILE:bin2dec_replay>)
