# The versions check (cmake/CheckVersions.cmake) against a table of shapes of
# the changelog and README.md: each row writes a source folder of its own,
# runs the check on it, and must see it pass or fail as the row says.
#
#   cmake -DCHECK=CheckVersions.cmake -DWORK=dir -P versions_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/shapes.cmake)

# An entry of the changelog, whose last lines are the placeholders, or a
# released entry's commit and date; then the blank line that parts entries,
# unless nogap.
function(entry out version)
  cmake_parse_arguments(PARSE_ARGV 2 arg "RELEASED;NOGAP" "" "")
  set(commit @BIN2DEC_COMMIT@)
  set(date @BIN2DEC_DEB_DATE@)
  if(arg_RELEASED)
    set(commit 0123456789abcdef0123456789abcdef01234567)
    set(date "Mon, 21 Dec 2026 02:11:23 +0000")
  endif()
  set(text "bin2dec (${version}) unstable; urgency=medium\n\n  * Changes.\n")
  string(APPEND text "  * Built from the source at commit\n    ${commit}.\n\n")
  string(APPEND text " -- The bin2dec authors <bin2dec@example.org>  ${date}\n")
  if(NOT arg_NOGAP)
    string(APPEND text "\n")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

entry(new @PROJECT_VERSION@)
entry(new_nogap @PROJECT_VERSION@ NOGAP)
entry(new_filled @PROJECT_VERSION@ RELEASED)
entry(v100 1.0.0 RELEASED)
entry(v100_placeholders 1.0.0)
entry(v100_placeholders_nogap 1.0.0 NOGAP)
entry(v090 0.9.0 RELEASED)
entry(v102 1.0.2 RELEASED)
entry(v101_named 1.0.1 RELEASED)
set(readme "# bin2dec\n\napt install ./bin2dec_1.0.1_amd64.deb\n")
string(APPEND readme "git archive --prefix=bin2dec-1.0.1/ COMMIT (or v1.0.1)\n")
string(REPLACE "(or v1.0.1)" "(or v1.0.0)" stale_tag "${readme}")
string(REPLACE "bin2dec_1.0.1" "bin2dec_1.0.0" stale_name "${readme}")
set(stale_sums "${readme}# bin2dec 1.0.0, built from commit 0123456789abcdef\n")

# One row: its name, whether the check passes, the changelog and README.md,
# in a source folder of its own, and the last release, where it is named;
# VERSION is 1.0.1.
set(i 0)
function(row name want changelog readme)
  math(EXPR i "${i} + 1")
  set(i ${i} PARENT_SCOPE)
  set(dir ${WORK}/${i})
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/packaging/changelog.in "${changelog}")
  file(WRITE ${dir}/README.md "${readme}")
  check_must(
    NAME "${name}" WANT ${want}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${dir} -DVERSION=1.0.1
            -DPREVIOUS=${ARGN} -P ${CHECK})
endfunction()

row("next after a release" pass "${new}${v100}" "${readme}")
row("next after two releases" pass "${new}${v100}${v090}" "${readme}")
row("duplicate entry" fail "${new}${v100}${v100}" "${readme}")
row("entry out of order" fail "${new}${v090}${v100}" "${readme}")
row("entry after this version" fail "${new}${v102}" "${readme}")
row("entry of this version" fail "${new}${v101_named}" "${readme}")
row("placeholders in an older entry" fail
    "${new}${v100_placeholders}${v090}" "${readme}")
row("placeholders in an older entry, no blank line before it" fail
    "${new_nogap}${v100_placeholders}" "${readme}")
row("placeholders in the last entry" fail
    "${new}${v090}${v100_placeholders_nogap}" "${readme}")
row("placeholders in an older entry alone" fail
    "${new_filled}${v100_placeholders}" "${readme}")
row("newest entry released" fail "${v100}${v090}" "${readme}")
row("stale tag in README" fail "${new}${v100}" "${stale_tag}")
row("stale file name in README" fail "${new}${v100}" "${stale_name}")
row("stale SHA256SUMS line in README" fail "${new}${v100}" "${stale_sums}")
row("the last release's entry after the newest" pass "${new}${v100}${v090}"
    "${readme}" 1.0.0)
row("the last release's entry dropped" fail "${new}${v090}" "${readme}" 1.0.0)
row("an entry between the newest and the last release's" fail
    "${new}${v100}${v090}" "${readme}" 0.9.0)
