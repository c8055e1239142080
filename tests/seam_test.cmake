# Every call of Windows' and of the C runtime's I/O that src/windows/ makes
# goes through the Windows fault sweep's seam (tests/windows_faults.hpp),
# which defines each one's name as its wrapper: a call that the seam does not
# know is never failed, and this fails instead. Windows' calls are the
# capitalised ones, the C runtime's those that begin with an underscore; the
# calls that cannot fail are left out.
#
#   cmake -DSOURCE_DIR=<the source> -P seam_test.cmake
cmake_minimum_required(VERSION 3.25)
set(cannot_fail GetLastError SetLastError Sleep)

file(READ ${SOURCE_DIR}/tests/windows_faults.hpp seam)
string(REGEX MATCHALL "#define [A-Za-z_0-9]+" defines "${seam}")
string(REPLACE "#define " "" wrapped "${defines}")

file(GLOB sources ${SOURCE_DIR}/src/windows/*.hpp)
set(missing "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "//.*" "" code "${line}")
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_:.>])([A-Z][a-z][A-Za-z0-9]*|_[a-z][a-z0-9]*)\\("
                          calls "${code}")
    foreach(call IN LISTS calls)
      string(REGEX REPLACE "^[^A-Za-z_]|\\($" "" name "${call}")
      if(NOT name IN_LIST wrapped AND NOT name IN_LIST cannot_fail)
        cmake_path(GET source FILENAME file)
        list(APPEND missing "${file}: ${name}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(missing)
  list(REMOVE_DUPLICATES missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "calls that the seam does not wrap:\n  ${text}")
endif()
message(STATUS "every call of src/windows/ goes through the seam")
