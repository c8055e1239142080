# Fails where a file that carries the release's version disagrees with
# VERSION, project()'s: every file name, tag and SHA256SUMS line in README.md,
# and the Debian changelog's entries, of which the newest alone is
# @PROJECT_VERSION@'s, with the commit and date still to be filled in, and
# each older one is an earlier version's, newest first; where PREVIOUS, the
# last release's version, is given, the entry after the newest is its.
#
#   cmake -DSOURCE_DIR=dir -DVERSION=v [-DPREVIOUS=p] -P CheckVersions.cmake
set(v "[0-9]+\\.[0-9]+\\.[0-9]+")

file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCHALL "bin2dec[-_]${v}|# bin2dec ${v}|[^0-9A-Za-z.]v${v}" named
             "${readme}")
if(NOT named)
  message(SEND_ERROR "README.md names no version")
endif()
foreach(name IN LISTS named)
  string(REGEX MATCH "${v}$" version "${name}")
  if(NOT version VERSION_EQUAL VERSION)
    message(SEND_ERROR "README.md names ${name}, not version ${VERSION}")
  endif()
endforeach()

file(READ ${SOURCE_DIR}/packaging/changelog.in changelog)
string(REGEX MATCHALL "(^|\n)bin2dec \\([^)\n]*\\)" heads "${changelog}")
list(POP_FRONT heads newest)
if(NOT newest STREQUAL "bin2dec (@PROJECT_VERSION@)")
  message(SEND_ERROR "the changelog's newest entry is not @PROJECT_VERSION@'s: ${newest}")
endif()
if(PREVIOUS)
  list(GET heads 0 last)
  if(NOT last STREQUAL "\nbin2dec (${PREVIOUS})")
    message(SEND_ERROR "the changelog's entry after the newest is not ${PREVIOUS}'s: ${last}")
  endif()
endif()
set(before ${VERSION})
foreach(head IN LISTS heads)
  if(NOT head MATCHES "^\nbin2dec \\((${v})\\)$")
    message(SEND_ERROR "a changelog entry with no version of its own: ${head}")
  elseif(NOT CMAKE_MATCH_1 VERSION_LESS before)
    message(SEND_ERROR "the changelog's ${CMAKE_MATCH_1} is not before ${before}")
  else()
    set(before ${CMAKE_MATCH_1})
  endif()
endforeach()
# The newest entry: everything before the second entry's first line.
string(FIND "${changelog}" "\nbin2dec (" second)
string(SUBSTRING "${changelog}" 0 ${second} entry)
foreach(placeholder @BIN2DEC_COMMIT@ @BIN2DEC_DEB_DATE@)
  string(REGEX MATCHALL "${placeholder}" all "${changelog}")
  string(REGEX MATCHALL "${placeholder}" first "${entry}")
  list(LENGTH all n)
  list(LENGTH first k)
  if(NOT n EQUAL 1 OR NOT k EQUAL 1)
    message(SEND_ERROR "${placeholder} must be in the newest changelog entry alone")
  endif()
endforeach()
