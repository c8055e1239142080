# bin2dec.exe for 32-bit x86 Windows, cross-compiled from the same source in
# a build of its own, and the command that runs it under wine for the tests.
# Sets BIN2DEC_WINDOWS_X86_COMMAND and adds the wine fixture WindowsX86Wine.
include(ExternalProject)

set(exe_dir ${CMAKE_BINARY_DIR}/windows-x86)
ExternalProject_Add(
  bin2dec_windows_x86
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${exe_dir}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/i686-w64-mingw32.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
    -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
    -DBUILD_TESTING=OFF
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${exe_dir}/bin2dec.exe)

# A wine prefix of this build's own, so that nothing outside it is touched,
# and no wine messages on standard error, which the tests check.
find_program(WINE wine REQUIRED)
find_program(WINESERVER wineserver REQUIRED)
set(wine_env env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all)
set(BIN2DEC_WINDOWS_X86_COMMAND ${wine_env} ${WINE} ${exe_dir}/bin2dec.exe)

# Wine's first start makes the prefix and takes seconds; one server, kept
# running for the whole test run, serves every case. Its output goes to a log,
# not to the pipes that CTest waits on.
add_test(
  NAME windows-x86.wine.start
  COMMAND
    ${wine_env} sh -c
    "{ mkdir -p \"$WINEPREFIX\" && '${WINESERVER}' -p && '${WINE}' wineboot --init; } >wine.log 2>&1 </dev/null"
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME windows-x86.wine.stop COMMAND ${wine_env} ${WINESERVER} -k)
set_tests_properties(windows-x86.wine.start PROPERTIES FIXTURES_SETUP
                                                       WindowsX86Wine)
set_tests_properties(windows-x86.wine.stop PROPERTIES FIXTURES_CLEANUP
                                                      WindowsX86Wine)
