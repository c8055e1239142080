# The packages as a user gets them: lintian on each Debian package, rpmlint
# and rpm's queries on each RPM package, and the whole table on the programs
# unpacked from each Debian package, installed from each RPM package into a
# root of its own, unpacked from each tarball and from the Windows zip, the
# ARM ones under qemu-user; their checksums, and the same checksums from a
# second build elsewhere. CPack must have made them first.
find_program(LINTIAN lintian REQUIRED)
find_program(DPKG_DEB dpkg-deb REQUIRED)
find_program(RPMLINT rpmlint REQUIRED)
find_program(SHA256SUM sha256sum REQUIRED)
set(unpacked ${CMAKE_BINARY_DIR}/unpacked)

# Unpacks a package with a command run in its own empty folder, as the
# fixture <name>, which a name of its own may stand for.
function(bin2dec_unpack name command)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "FIXTURE" "")
  if(NOT arg_FIXTURE)
    set(arg_FIXTURE ${name})
  endif()
  add_test(
    NAME package.${name}.unpack
    COMMAND sh -c "rm -rf '${unpacked}/${name}' && mkdir -p '${unpacked}/${name}' && cd '${unpacked}/${name}' && ${command}")
  set_tests_properties(package.${name}.unpack PROPERTIES FIXTURES_SETUP
                                                         ${arg_FIXTURE})
endfunction()

# The table on a program unpacked by the fixture; BIN2DEC_TABLES lists them.
set(BIN2DEC_TABLES "")
function(bin2dec_table name fixture)
  set(BIN2DEC_TABLES ${BIN2DEC_TABLES} ${name} PARENT_SCOPE)
  gtest_discover_tests(
    bin2dec_test
    TEST_PREFIX ${name}.
    EXTRA_ARGS ${ARGN}
    PROPERTIES FIXTURES_REQUIRED ${fixture} TIMEOUT 120)
endfunction()

set(artifacts "")
foreach(arch IN LISTS BIN2DEC_DEB_ARCHS)
  # The amd64 ones keep the names that they had before ARM came.
  if(arch STREQUAL "amd64")
    set(deb_name deb)
    set(tar_name tar)
  else()
    set(deb_name deb-${arch})
    set(tar_name tar-${arch})
  endif()
  set(launcher ${BIN2DEC_${BIN2DEC_PLATFORM_${arch}}_LAUNCHER})
  set(deb ${BIN2DEC_DEB_FILE_${arch}})
  set(rpm ${BIN2DEC_RPM_FILE_${arch}})
  set(tar ${BIN2DEC_TAR_NAME_${arch}})
  list(APPEND artifacts ${deb} ${rpm} ${tar}.tar.gz)

  add_test(NAME package.${deb_name}.lintian
           COMMAND ${LINTIAN} --fail-on error,warning --pedantic
                   --display-info ${CMAKE_BINARY_DIR}/${deb})
  bin2dec_unpack(${deb_name} "'${DPKG_DEB}' -x '${CMAKE_BINARY_DIR}/${deb}' .")
  bin2dec_table(${deb_name} ${deb_name} ${launcher}
                ${unpacked}/${deb_name}/usr/bin/bin2dec)

  # The RPM package's tests are named with its architecture, as it is.
  set(rpm_name rpm-${BIN2DEC_RPM_ARCH_${arch}})
  set(rpm_check ${PROJECT_SOURCE_DIR}/packaging/rpm-check)
  add_test(NAME package.${rpm_name}.rpmlint
           COMMAND ${RPMLINT} --strict -c
                   ${PROJECT_SOURCE_DIR}/packaging/rpmlint.toml ${rpm}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  add_test(NAME package.${rpm_name}.query
           COMMAND sh -c "exec '${rpm_check}' query '${rpm}' '${BIN2DEC_RPM_ARCH_${arch}}' '${PROJECT_VERSION}' \"$(cat '${BIN2DEC_STAMP_DIR}/commit')\" \"$(cat '${BIN2DEC_STAMP_DIR}/epoch')\" '${CPACK_RPM_PACKAGE_SUMMARY}' '${PROJECT_SOURCE_DIR}/packaging/description'"
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set(root ${unpacked}/${rpm_name})
  add_test(NAME package.${rpm_name}.install
           COMMAND ${rpm_check} install ${CMAKE_BINARY_DIR}/${rpm} ${root})
  add_test(NAME package.${rpm_name}.remove
           COMMAND ${rpm_check} remove ${CMAKE_BINARY_DIR}/${rpm} ${root})
  set_tests_properties(package.${rpm_name}.install PROPERTIES FIXTURES_SETUP
                                                              ${rpm_name})
  set_tests_properties(package.${rpm_name}.remove PROPERTIES FIXTURES_CLEANUP
                                                             ${rpm_name})
  bin2dec_table(${rpm_name} ${rpm_name} ${launcher} ${root}/usr/bin/bin2dec)

  bin2dec_unpack(${tar_name} "'${CMAKE_COMMAND}' -E tar xf '${CMAKE_BINARY_DIR}/${tar}.tar.gz'")
  bin2dec_table(${tar_name} ${tar_name} ${launcher}
                ${unpacked}/${tar_name}/${tar}/bin2dec)
endforeach()

if("windows-x86" IN_LIST BIN2DEC_PLATFORM)
  list(APPEND artifacts ${BIN2DEC_ZIP_NAME}.zip)
  # A discovered test can name only one fixture, and the zip's tests need
  # wine too: unpacking the zip is part of setting up wine here.
  bin2dec_unpack(zip "'${CMAKE_COMMAND}' -E tar xf '${CMAKE_BINARY_DIR}/${BIN2DEC_ZIP_NAME}.zip'"
                 FIXTURE ${BIN2DEC_windows-x86_FIXTURE})
  # With the suite's Windows pipe program, so that the zip's program runs on
  # pipes that Windows made too.
  bin2dec_table(zip ${BIN2DEC_windows-x86_FIXTURE} ${BIN2DEC_windows-x86_LAUNCHER}
                ${unpacked}/zip/${BIN2DEC_ZIP_NAME}/bin2dec.exe)
endif()

list(APPEND artifacts ${BIN2DEC_BUILDINFO})

# SHA256SUMS beside the artifacts, in the form that sha256sum -c reads, led
# by a comment (which it skips) that names the version and the commit; then
# read back, and compared with a second build's: the same source in another
# folder, with another umask, time zone and locale.
list(JOIN artifacts " " names)
add_test(NAME package.sums
         COMMAND sh -c "{ echo \"# bin2dec ${PROJECT_VERSION}, built from commit $(cat '${BIN2DEC_STAMP_DIR}/commit')\" && '${SHA256SUM}' ${names}; } >SHA256SUMS"
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(package.sums PROPERTIES FIXTURES_SETUP sums)
add_test(NAME package.sums.check COMMAND ${SHA256SUM} -c --strict SHA256SUMS
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME package.reproducible
         COMMAND ${PROJECT_SOURCE_DIR}/packaging/rebuild ${PROJECT_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR}/SHA256SUMS)
set_tests_properties(package.sums.check package.reproducible
                     PROPERTIES FIXTURES_REQUIRED sums)
set_tests_properties(package.reproducible PROPERTIES TIMEOUT 1200)
# Every build names the commit that its source is, with no new configure:
# after an edit, a new commit, and in a git worktree.
add_test(NAME package.commit COMMAND ${PROJECT_SOURCE_DIR}/packaging/commit-check
                                     ${PROJECT_SOURCE_DIR})
# The release steps of docs/release.md, followed with a bare repository as
# origin, for a first release and the next, on a machine that has moved on
# since the first: this build's buildinfo is the release's, and a copy with
# one version older the last release's.
add_test(NAME package.rehearse
         COMMAND ${PROJECT_SOURCE_DIR}/packaging/rehearse ${PROJECT_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR}/${BIN2DEC_BUILDINFO})
# Every table's cases are in the package workflow: its test preset's filter
# leaves none out, and each table has the whole suite.
add_test(NAME package.tables
         COMMAND ${CMAKE_COMMAND} -DCTEST=${CMAKE_CTEST_COMMAND}
                 -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DPRESETS=${PROJECT_SOURCE_DIR}/CMakePresets.json
                 "-DTABLES=${BIN2DEC_TABLES}" -P
                 ${PROJECT_SOURCE_DIR}/cmake/CheckTables.cmake)
# Each reads the source tree's .git, which the others must not change
# meanwhile.
set_tests_properties(package.reproducible package.commit package.rehearse
                     PROPERTIES RESOURCE_LOCK source)
set_tests_properties(package.commit package.rehearse PROPERTIES SKIP_RETURN_CODE
                                                                77)
