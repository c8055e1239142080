# Run at every build (cmake -P): writes the Debian changelog IN as an RPM
# %changelog in OUT, entry for entry, newest first as in IN. An entry's
# header, "bin2dec (V) ...", and its trailer, " -- WHO  Day, DD Mon YYYY
# ...", become "* Day Mon DD YYYY WHO - V-1" (1 being the RPM package's
# release); its "  * " items become "- " items, their further lines kept
# under them.
#
#   cmake -DIN=changelog -DOUT=file -P RpmChangelog.cmake
include(${CMAKE_CURRENT_LIST_DIR}/WriteChanged.cmake)
file(STRINGS ${IN} lines)
set(text "")
set(items "")
foreach(line IN LISTS lines)
  if(line MATCHES "^bin2dec \\(([^)]+)\\)")
    if(DEFINED version)
      message(FATAL_ERROR "${IN}: ${version}'s entry has no trailer")
    endif()
    set(version ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  \\* (.*)")
    string(APPEND items "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)")
    string(APPEND items "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES
         "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9]+) ")
    if(NOT text STREQUAL "")
      string(APPEND text "\n")
    endif()
    if(NOT DEFINED version)
      message(FATAL_ERROR "${IN}: a trailer with no entry: ${line}")
    endif()
    string(APPEND text "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} "
           "${CMAKE_MATCH_5} ${CMAKE_MATCH_1} - ${version}-1\n${items}")
    set(items "")
    unset(version)
  elseif(NOT line MATCHES "^ *$")
    message(FATAL_ERROR "${IN}: not a changelog line: ${line}")
  endif()
endforeach()
if(DEFINED version OR text STREQUAL "")
  message(FATAL_ERROR "${IN}: no entry, or one with no trailer")
endif()
write_changed(${OUT} "${text}")
