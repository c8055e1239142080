# The RPM package's %changelog (cmake/RpmChangelog.cmake) against a table of
# Debian changelogs: each row writes one, converts it, and must see the
# %changelog that it gives, or a failure.
#
#   cmake -DCONVERT=RpmChangelog.cmake -DWORK=dir -P rpm_changelog_test.cmake

set(older [[
bin2dec (1.0.1) unstable; urgency=medium

  * Faster on pipes.
  * Built from the source at commit
    0123456789abcdef0123456789abcdef01234567.

 -- The bin2dec authors <bin2dec@example.org>  Sat, 02 Jan 2027 10:00:00 +0000

bin2dec (1.0.0) unstable; urgency=medium

  * First release: writes the value of a binary numeral typed as a decimal
    integer.

 -- The bin2dec authors <bin2dec@example.org>  Mon, 21 Dec 2026 02:11:23 +0000
]])
set(older_rpm [[
* Sat Jan 02 2027 The bin2dec authors <bin2dec@example.org> - 1.0.1-1
- Faster on pipes.
- Built from the source at commit
  0123456789abcdef0123456789abcdef01234567.

* Mon Dec 21 2026 The bin2dec authors <bin2dec@example.org> - 1.0.0-1
- First release: writes the value of a binary numeral typed as a decimal
  integer.
]])
set(newest [[
bin2dec (1.0.2) unstable; urgency=medium

  * Smaller.

 -- A Maintainer <a@example.org>  Tue, 09 Feb 2027 23:59:59 +0000

]])
set(newest_rpm "* Tue Feb 09 2027 A Maintainer <a@example.org> - 1.0.2-1\n- Smaller.\n")

# One row: its name, the Debian changelog, and the %changelog it must give,
# or FAIL where the conversion must fail.
set(i 0)
function(row name changelog want)
  math(EXPR i "${i} + 1")
  set(i ${i} PARENT_SCOPE)
  file(REMOVE_RECURSE ${WORK}/${i})
  file(WRITE ${WORK}/${i}/changelog "${changelog}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DIN=${WORK}/${i}/changelog
            -DOUT=${WORK}/${i}/rpm-changelog -P ${CONVERT}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(rc EQUAL 0)
    file(READ ${WORK}/${i}/rpm-changelog got)
  else()
    set(got FAIL)
  endif()
  if(got STREQUAL want)
    message(STATUS "${name}: as it must be")
  else()
    message(SEND_ERROR "${name}: gave\n${got}\nwhere it must give\n${want}\n${err}")
  endif()
endfunction()

row("one entry" "${newest}" "${newest_rpm}")
row("entries newest first, items over lines" "${older}" "${older_rpm}")
row("three entries" "${newest}${older}" "${newest_rpm}\n${older_rpm}")
row("a line that is no part of an entry" "${newest}  + Stray.\n" FAIL)
row("an entry with no trailer" "bin2dec (1.0.3) unstable\n\n  * Less.\n\n${older}" FAIL)
row("no entry" "" FAIL)
row("a trailer without its date" "bin2dec (1.0.2) unstable\n\n  * Smaller.\n\n -- A Maintainer <a@example.org>\n" FAIL)
row("a trailer with no entry"
    "  * Smaller.\n\n -- A Maintainer <a@example.org>  Tue, 09 Feb 2027 23:59:59 +0000\n"
    FAIL)
