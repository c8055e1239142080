# The release packages, made by CPack: a Debian package of bin2dec and,
# where the build makes the Windows program, a zip of it. Where it makes the
# static musl program, that is the one that the Debian package holds, and a
# tarball holds it too, for any Linux distribution.
#
# Each is one install component: "bin2dec" for the Debian package (and for
# cmake --install), "linux" for the tarball, "win32" for the zip;
# cmake/CPackProject.cmake picks the component for each generator.

# Debian wants the man page and the changelog compressed, without a time
# stamp, so that the package is the same from build to build.
configure_file(man/bin2dec.1.in man/bin2dec.1 @ONLY)
configure_file(packaging/changelog.in packaging/changelog @ONLY)
set(gzipped ${CMAKE_BINARY_DIR}/man/bin2dec.1.gz
            ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${gzipped}
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/man/bin2dec.1
          ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/man/bin2dec.1
          ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(docs ALL DEPENDS ${gzipped})

if("linux-musl" IN_LIST BIN2DEC_PLATFORM)
  # Static: it starts in a fraction of the time that the dynamic loader and
  # glibc's start-up take, and updates of the C library do not change it.
  set(BIN2DEC_STATIC ${BIN2DEC_linux-musl_STRIPPED})
  install(PROGRAMS ${BIN2DEC_STATIC} DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT bin2dec)
  install(
    FILES packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME bin2dec
    COMPONENT bin2dec)
  install(PROGRAMS ${BIN2DEC_STATIC} DESTINATION . COMPONENT linux)
  install(FILES ${CMAKE_BINARY_DIR}/man/bin2dec.1 README.md LICENSE
          DESTINATION . COMPONENT linux)
else()
  install(TARGETS bin2dec RUNTIME COMPONENT bin2dec)
endif()
install(FILES ${CMAKE_BINARY_DIR}/man/bin2dec.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT bin2dec)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT bin2dec)

if("windows-x86" IN_LIST BIN2DEC_PLATFORM)
  # Text files for Windows, with its line ends.
  configure_file(packaging/README-windows.txt README.txt @ONLY
                 NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(PROGRAMS ${BIN2DEC_windows-x86_STRIPPED} DESTINATION .
          COMPONENT win32)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt
          DESTINATION . COMPONENT win32)
endif()

set(CPACK_PACKAGE_NAME bin2dec)
set(CPACK_PACKAGE_VENDOR "The bin2dec authors")
set(CPACK_PACKAGE_CONTACT "The bin2dec authors <bin2dec@example.org>")
# The summary is project()'s description, which the man page's NAME has too.
# Debian shows the description as it stands: lines of at most 80 columns.
string(
  JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "bin2dec reads two integers from standard input, ignores the first, and"
  "writes the value of the second read as a binary numeral, whose places"
  "weigh 1, 2, 4 and so on: the input 7 1010101 gives 85. It is a filter"
  "with no options; bin2dec(1) tells the rest.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

find_program(DPKG dpkg)
if(DPKG)
  execute_process(COMMAND ${DPKG} --print-architecture
                  OUTPUT_VARIABLE BIN2DEC_DEB_ARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${BIN2DEC_DEB_ARCH})
set(BIN2DEC_DEB_FILE bin2dec_${PROJECT_VERSION}_${BIN2DEC_DEB_ARCH}.deb)
set(CPACK_DEBIAN_FILE_NAME ${BIN2DEC_DEB_FILE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A static program depends on nothing.
if(NOT BIN2DEC_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(BIN2DEC_ZIP_NAME bin2dec-${PROJECT_VERSION}-win32)
set(BIN2DEC_TAR_NAME bin2dec-${PROJECT_VERSION}-x86_64-linux)
# CPack sees variables named CPACK_*: the archives' names, for
# CPackProject.cmake.
set(CPACK_BIN2DEC_ZIP_NAME ${BIN2DEC_ZIP_NAME})
set(CPACK_BIN2DEC_TAR_NAME ${BIN2DEC_TAR_NAME})

set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProject.cmake)
include(CPack)
