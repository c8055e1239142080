# Fails where the package workflow would leave a table's cases out: each
# table in TABLES must have cases in BUILD_DIR's tests, as many as every
# other table (each is the whole suite), and the package test preset's
# filter in PRESETS must take every one of them.
#
#   cmake -DCTEST=ctest -DBUILD_DIR=dir -DPRESETS=CMakePresets.json
#         -DTABLES=name;... -P CheckTables.cmake
file(READ ${PRESETS} presets)
string(JSON n LENGTH "${presets}" testPresets)
math(EXPR last "${n} - 1")
set(filter "")
foreach(k RANGE ${last})
  string(JSON name GET "${presets}" testPresets ${k} name)
  if(name STREQUAL "package")
    string(JSON filter ERROR_VARIABLE none GET "${presets}" testPresets ${k}
           filter include name)
  endif()
endforeach()
execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} -N
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ctest -N failed in ${BUILD_DIR}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" tests "${listing}")
set(sizes "")
foreach(table IN LISTS TABLES)
  set(count 0)
  set(left 0)
  foreach(test IN LISTS tests)
    string(REGEX REPLACE "^Test +#[0-9]+: ([^ ]+).*" "\\1" test "${test}")
    string(FIND "${test}" "${table}." at)
    if(at EQUAL 0)
      math(EXPR count "${count} + 1")
      if(filter AND NOT test MATCHES "${filter}")
        math(EXPR left "${left} + 1")
      endif()
    endif()
  endforeach()
  message(STATUS "${table}: ${count} cases, ${left} left out by the filter")
  if(count EQUAL 0 OR NOT left EQUAL 0)
    message(SEND_ERROR "the package workflow leaves ${table}'s cases out")
  endif()
  list(APPEND sizes ${count})
endforeach()
list(REMOVE_DUPLICATES sizes)
list(LENGTH sizes kinds)
if(NOT kinds EQUAL 1)
  message(SEND_ERROR "the tables differ in size: ${sizes}")
endif()
