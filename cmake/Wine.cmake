# Runs Windows programs under wine, in a wine prefix of this build's own, so
# that nothing outside it is touched, and with no wine messages on standard
# error, which the tests check. Sets BIN2DEC_WINE, the launcher, and adds the
# fixture Wine.
find_program(WINE wine REQUIRED)
find_program(WINESERVER wineserver REQUIRED)
set(wine_env env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all)
set(BIN2DEC_WINE ${wine_env} ${WINE})

# Wine's first start makes the prefix and takes seconds; one server, kept
# running for the whole test run, serves every case. Its output goes to a log,
# not to the pipes that CTest waits on.
add_test(
  NAME wine.start
  COMMAND
    ${wine_env} sh -c
    "{ mkdir -p \"$WINEPREFIX\" && '${WINESERVER}' -p && '${WINE}' wineboot --init; } >wine.log 2>&1 </dev/null"
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME wine.stop COMMAND ${wine_env} ${WINESERVER} -k)
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP Wine)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP Wine)
