# The packages as a user gets them: lintian on the Debian package, and the
# whole table on the programs unpacked from it, from the tarball and from the
# Windows zip. CPack must have made them first.
find_program(LINTIAN lintian REQUIRED)
find_program(DPKG_DEB dpkg-deb REQUIRED)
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

# The table on a program unpacked by the fixture.
function(bin2dec_table name fixture)
  gtest_discover_tests(
    bin2dec_test
    TEST_PREFIX ${name}.
    EXTRA_ARGS ${ARGN}
    PROPERTIES FIXTURES_REQUIRED ${fixture} TIMEOUT 120)
endfunction()

set(deb ${CMAKE_BINARY_DIR}/${BIN2DEC_DEB_FILE})
add_test(NAME package.lintian COMMAND ${LINTIAN} --fail-on error,warning
                                      --pedantic --display-info ${deb})
bin2dec_unpack(deb "'${DPKG_DEB}' -x '${deb}' .")
bin2dec_table(deb deb ${unpacked}/deb/usr/bin/bin2dec)

if(BIN2DEC_STATIC)
  bin2dec_unpack(tar "'${CMAKE_COMMAND}' -E tar xf '${CMAKE_BINARY_DIR}/${BIN2DEC_TAR_NAME}.tar.gz'")
  bin2dec_table(tar tar ${unpacked}/tar/${BIN2DEC_TAR_NAME}/bin2dec)
endif()

if("windows-x86" IN_LIST BIN2DEC_PLATFORM)
  # A discovered test can name only one fixture, and the zip's tests need
  # wine too: unpacking the zip is part of setting up wine here.
  bin2dec_unpack(zip "'${CMAKE_COMMAND}' -E tar xf '${CMAKE_BINARY_DIR}/${BIN2DEC_ZIP_NAME}.zip'"
                 FIXTURE ${BIN2DEC_windows-x86_FIXTURE})
  bin2dec_table(zip ${BIN2DEC_windows-x86_FIXTURE} --windows ${BIN2DEC_WINE}
                ${unpacked}/zip/${BIN2DEC_ZIP_NAME}/bin2dec.exe)
endif()
