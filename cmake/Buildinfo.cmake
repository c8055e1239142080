# Run at every build of the release (cmake -P): records the versions of the
# Debian packages that build it (PACKAGES, a file of their names, one a
# line), after the manner of Debian's .buildinfo, in OUT, rewritten only
# where it has changed. A rebuild that is to give the same bytes needs the
# same versions.
#
#   cmake -DPACKAGES=file -DOUT=file -DVERSION=v -DSTAMP_DIR=dir
#         -P Buildinfo.cmake
include(${CMAKE_CURRENT_LIST_DIR}/WriteChanged.cmake)
find_program(DPKG_QUERY dpkg-query REQUIRED)
file(STRINGS ${PACKAGES} names)
file(STRINGS ${STAMP_DIR}/commit commit)
execute_process(COMMAND dpkg --print-architecture
                OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(text "Format: 1.0\nSource: bin2dec\nVersion: ${VERSION}\n")
string(APPEND text "Commit: ${commit}\nBuild-Architecture: ${arch}\n")
string(APPEND text "Installed-Build-Depends:\n")
set(lines "")
foreach(name IN LISTS names)
  execute_process(
    COMMAND ${DPKG_QUERY} -W "-f=${name} (= \${Version})" ${name}
    OUTPUT_VARIABLE line
    RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(line "${name} (not installed)")
  endif()
  list(APPEND lines " ${line}")
endforeach()
list(JOIN lines ",\n" joined)
string(APPEND text "${joined}\n")
write_changed(${OUT} "${text}")
