# Runs the command after -- with SOURCE_DATE_EPOCH set to the commit's time,
# as the build found it in STAMP_DIR (cmake/Stamp.cmake), where it has one.
#
#   cmake -DSTAMP_DIR=dir -P WithEpoch.cmake -- command...
file(STRINGS ${STAMP_DIR}/epoch epoch)
if(epoch)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
set(command "")
set(after FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after TRUE)
  endif()
endforeach()
execute_process(COMMAND ${command} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${command}: ${status}")
endif()
