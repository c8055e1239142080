# The package workflow's table check (cmake/CheckTables.cmake) against a table
# of shapes: each row lists cases in a test folder of its own and gives the
# test presets, and the check must pass or fail as the row says.
#
#   cmake -DCHECK=CheckTables.cmake -DCTEST=ctest -DWORK=dir
#         -P tables_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/shapes.cmake)

# Cases of each table, a and b; the default test preset takes every case, as
# this project's does, so that only the package preset's filter counts.
set(both "deb-amd64.a;deb-amd64.b;zip.a;zip.b")
set(i 0)
function(row name want cases filter)
  math(EXPR i "${i} + 1")
  set(i ${i} PARENT_SCOPE)
  set(dir ${WORK}/${i})
  file(REMOVE_RECURSE ${dir})
  set(tests "")
  foreach(case IN LISTS cases)
    string(APPEND tests "add_test(${case} true)\n")
  endforeach()
  file(WRITE ${dir}/build/CTestTestfile.cmake "${tests}")
  file(WRITE ${dir}/presets.json "{\"testPresets\": [
    {\"name\": \"default\"},
    {\"name\": \"package\", \"filter\": {\"include\": {\"name\": \"${filter}\"}}}]}")
  check_must(
    NAME "${name}" WANT ${want}
    COMMAND ${CMAKE_COMMAND} -DCTEST=${CTEST} -DBUILD_DIR=${dir}/build
            -DPRESETS=${dir}/presets.json "-DTABLES=deb-amd64;zip" -P ${CHECK})
endfunction()

row("every table taken" pass "${both}" "^(deb-amd64|zip)\\\\.")
row("a table left out by the package filter" fail "${both}" "^deb-amd64\\\\.")
row("a table with no cases" fail "deb-amd64.a;deb-amd64.b"
    "^(deb-amd64|zip)\\\\.")
row("tables of other sizes" fail "deb-amd64.a;deb-amd64.b;zip.a"
    "^(deb-amd64|zip)\\\\.")
