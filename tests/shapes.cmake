# What the shapes tests share (versions_test.cmake, tables_test.cmake): one
# check run on a row's shape, which must pass or fail as the row says.
#
#   check_must(NAME name WANT pass|fail COMMAND command...)
function(check_must)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;WANT" "COMMAND")
  execute_process(COMMAND ${arg_COMMAND} RESULT_VARIABLE rc OUTPUT_QUIET
                  ERROR_VARIABLE err)
  if(rc EQUAL 0)
    set(got pass)
  else()
    set(got fail)
  endif()
  if(got STREQUAL arg_WANT)
    message(STATUS "${arg_NAME}: the check ${got}ed, as it must")
  else()
    message(SEND_ERROR "${arg_NAME}: the check ${got}ed, where it must ${arg_WANT}\n${err}")
  endif()
endfunction()
