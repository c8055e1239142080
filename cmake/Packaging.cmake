# The release packages, made by CPack: for each static musl program that the
# build makes (x86-64, aarch64, armhf), a Debian package, an RPM package and
# a tarball, for any Linux distribution; where it makes the Windows program,
# a zip of it.
# Without a static program, the Debian package holds this build's program.
#
# Each package is one install component: "bin2dec" for this build's program
# (and for cmake --install), "deb-ARCH", "rpm-ARCH" and "tar-ARCH" for a
# static program, ARCH being Debian's name of its architecture, "win32" for
# the zip.
# cmake/CPackProject.cmake picks the component for each generator and
# architecture, which the package presets give.
#
# Built twice from one commit, anywhere, the packages are the same bytes:
# every time in them is the commit's (cmake/Stamp.cmake), and every
# permission is stated rather than taken from the umask.

# Configures template into output (in the build folder) now with every
# variable but the commit and its dates, which keep their places, and again
# at every build with those (cmake/Stamp.cmake), newline style style.
function(bin2dec_stamped template output style)
  set(BIN2DEC_COMMIT "@BIN2DEC_COMMIT@")
  set(BIN2DEC_MAN_DATE "@BIN2DEC_MAN_DATE@")
  set(BIN2DEC_DEB_DATE "@BIN2DEC_DEB_DATE@")
  configure_file(${template} ${output}.in @ONLY)
  set_property(
    GLOBAL APPEND PROPERTY bin2dec_stamped ${CMAKE_BINARY_DIR}/${output}.in
                           ${CMAKE_BINARY_DIR}/${output} ${style})
  set_property(GLOBAL APPEND PROPERTY bin2dec_stamped_outputs
                                      ${CMAKE_BINARY_DIR}/${output})
endfunction()

bin2dec_stamped(man/bin2dec.1.in man/bin2dec.1 UNIX)
bin2dec_stamped(packaging/changelog.in packaging/changelog UNIX)

# What a Debian package holds besides the program.
function(bin2dec_install_deb_docs component)
  install(FILES ${CMAKE_BINARY_DIR}/man/bin2dec.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT ${component})
endfunction()

# Sets underline to a row of = as long as the title that a README begins
# with.
function(bin2dec_underline title)
  string(LENGTH "${title}" len)
  string(REPEAT "=" ${len} line)
  set(underline ${line} PARENT_SCOPE)
endfunction()

# The static programs: platform, Debian's architecture, the tarball's, and
# Fedora's, which the RPM package is named with.
# Static: each starts in a fraction of the time that the dynamic loader and
# glibc's start-up take, and updates of the C library do not change it.
set(BIN2DEC_DEB_ARCHS "")
foreach(
  static "linux-musl amd64 x86_64 x86_64"
         "linux-musl-aarch64 arm64 aarch64 aarch64"
         "linux-musl-armhf armhf armhf armv7hl")
  separate_arguments(static)
  list(GET static 0 platform)
  list(GET static 1 arch)
  list(GET static 2 tar_arch)
  list(GET static 3 rpm_arch)
  if(NOT platform IN_LIST BIN2DEC_PLATFORM)
    continue()
  endif()
  list(APPEND BIN2DEC_DEB_ARCHS ${arch})
  set(BIN2DEC_DEB_FILE_${arch} bin2dec_${PROJECT_VERSION}_${arch}.deb)
  set(BIN2DEC_TAR_NAME_${arch} bin2dec-${PROJECT_VERSION}-${tar_arch}-linux)
  set(BIN2DEC_RPM_ARCH_${arch} ${rpm_arch})
  set(BIN2DEC_RPM_FILE_${arch} bin2dec-${PROJECT_VERSION}-1.${rpm_arch}.rpm)
  # The platform whose program the package tests run, with its launcher.
  set(BIN2DEC_PLATFORM_${arch} ${platform})

  set(program ${BIN2DEC_${platform}_STRIPPED})
  install(PROGRAMS ${program} DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT deb-${arch})
  install(
    FILES packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME bin2dec
    COMPONENT deb-${arch})
  bin2dec_install_deb_docs(deb-${arch})

  # The RPM package's licence is its %license (CPACK_RPM_USER_FILELIST
  # below), where Fedora and openSUSE keep licences.
  install(PROGRAMS ${program} DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT rpm-${arch})
  install(FILES ${CMAKE_BINARY_DIR}/man/bin2dec.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT rpm-${arch})
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/bin2dec
          COMPONENT rpm-${arch})

  set(tar_dir ${BIN2DEC_TAR_NAME_${arch}})
  bin2dec_underline("bin2dec ${PROJECT_VERSION} for Linux (${tar_arch})")
  bin2dec_stamped(packaging/README-linux.txt packaging/${tar_dir}/README.txt
                  UNIX)
  # In a folder of its own, so that the archive has an entry for it, with
  # the mode that the staging gives it.
  install(PROGRAMS ${program} DESTINATION ${tar_dir} COMPONENT tar-${arch})
  install(FILES ${CMAKE_BINARY_DIR}/man/bin2dec.1
                ${CMAKE_BINARY_DIR}/packaging/${tar_dir}/README.txt LICENSE
          DESTINATION ${tar_dir} COMPONENT tar-${arch})
endforeach()
# The release's record of its toolchain, which SHA256SUMS lists with it.
if(BIN2DEC_DEB_ARCHS)
  set(BIN2DEC_BUILDINFO bin2dec-${PROJECT_VERSION}.buildinfo)
  add_custom_target(
    buildinfo ALL
    COMMAND
      ${CMAKE_COMMAND} -DPACKAGES=${PROJECT_SOURCE_DIR}/packaging/toolchain
      -DOUT=${CMAKE_BINARY_DIR}/${BIN2DEC_BUILDINFO}
      -DVERSION=${PROJECT_VERSION} -DSTAMP_DIR=${BIN2DEC_STAMP_DIR} -P
      ${PROJECT_SOURCE_DIR}/cmake/Buildinfo.cmake
    BYPRODUCTS ${CMAKE_BINARY_DIR}/${BIN2DEC_BUILDINFO}
    VERBATIM)
  add_dependencies(buildinfo bin2dec_stamp)
endif()

if(NOT BIN2DEC_DEB_ARCHS)
  install(TARGETS bin2dec RUNTIME COMPONENT bin2dec)
  bin2dec_install_deb_docs(bin2dec)
endif()

set(BIN2DEC_ZIP_NAME bin2dec-${PROJECT_VERSION}-win32)
if("windows-x86" IN_LIST BIN2DEC_PLATFORM)
  # Text files for Windows, with its line ends.
  bin2dec_underline("bin2dec ${PROJECT_VERSION} for Windows")
  bin2dec_stamped(packaging/README-windows.txt README.txt CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(PROGRAMS ${BIN2DEC_windows-x86_STRIPPED}
          DESTINATION ${BIN2DEC_ZIP_NAME} COMPONENT win32)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt
          DESTINATION ${BIN2DEC_ZIP_NAME} COMPONENT win32)
endif()

# The commit, found at every build: the files that carry it are rewritten
# only where it has changed. Debian wants the man page and the changelog
# compressed, without a time stamp, so that the package is the same from
# build to build.
get_property(stamped GLOBAL PROPERTY bin2dec_stamped)
file(CONFIGURE OUTPUT ${BIN2DEC_STAMP_DIR}/files.cmake
     CONTENT "set(stamped \"@stamped@\")\n" @ONLY)
get_property(outputs GLOBAL PROPERTY bin2dec_stamped_outputs)
add_custom_target(
  bin2dec_stamp ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DSTAMP_DIR=${BIN2DEC_STAMP_DIR} -P
          ${PROJECT_SOURCE_DIR}/cmake/Stamp.cmake
  BYPRODUCTS ${BIN2DEC_STAMP_DIR}/commit ${BIN2DEC_STAMP_DIR}/epoch ${outputs}
  COMMENT "Naming the commit"
  VERBATIM)
set(gzipped ${CMAKE_BINARY_DIR}/man/bin2dec.1.gz
            ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${gzipped}
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/man/bin2dec.1
          ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/man/bin2dec.1
          ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)
# The RPM package's %changelog: the Debian changelog's entries.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/rpm-changelog
  COMMAND
    ${CMAKE_COMMAND} -DIN=${CMAKE_BINARY_DIR}/packaging/changelog
    -DOUT=${CMAKE_BINARY_DIR}/packaging/rpm-changelog -P
    ${PROJECT_SOURCE_DIR}/cmake/RpmChangelog.cmake
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
          ${PROJECT_SOURCE_DIR}/cmake/RpmChangelog.cmake
  VERBATIM)
add_custom_target(docs ALL DEPENDS ${gzipped}
                                   ${CMAKE_BINARY_DIR}/packaging/rpm-changelog)
add_dependencies(docs bin2dec_stamp)

set(CPACK_PACKAGE_NAME bin2dec)
set(CPACK_PACKAGE_VENDOR "The bin2dec authors")
set(CPACK_PACKAGE_CONTACT "The bin2dec authors <bin2dec@example.org>")
# The summary is project()'s description, which the man page's NAME has too;
# the long description is packaging/description, for the .deb and the .rpm
# alike. Debian shows it as it stands: lines of at most 80 columns.
file(READ ${PROJECT_SOURCE_DIR}/packaging/description CPACK_PACKAGE_DESCRIPTION)
string(STRIP "${CPACK_PACKAGE_DESCRIPTION}" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The programs come stripped from their own builds, with their own
# toolchains' strip; this machine's could not strip another processor's.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# Folders as Debian has them, whatever the umask of whoever packages.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/Staging.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebModes.cmake)

# The RPM package: Fedora's fields, and what makes it the same bytes from
# build to build: the build time is the commit's, as every file's is, and
# the build host a name of no machine. Its folders are the system's, but for
# its own under /usr/share/licenses. The files go in as they were installed,
# with none of rpmbuild's steps after the install: they are stripped and
# compressed already, and this machine's strip cannot take an ARM program.
# The program is static: what rpm finds that it requires should be nothing.
set(CPACK_RPM_PACKAGE_LICENSE MIT)
# Fedora's summaries begin with a capital, where Debian's do not.
string(SUBSTRING "${PROJECT_DESCRIPTION}" 0 1 first)
string(SUBSTRING "${PROJECT_DESCRIPTION}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(CPACK_RPM_PACKAGE_SUMMARY "${first}${rest}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_BINARY_DIR}/packaging/rpm-changelog)
set(CPACK_RPM_USER_FILELIST
    "%license /usr/${CMAKE_INSTALL_DATADIR}/licenses/bin2dec/LICENSE")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/${CMAKE_INSTALL_MANDIR} /usr/${CMAKE_INSTALL_MANDIR}/man1
    /usr/${CMAKE_INSTALL_DATADIR}/licenses)
set(CPACK_RPM_COMPRESSION_TYPE xz)
string(
  JOIN "\n" CPACK_RPM_SPEC_MORE_DEFINE
  "%define packager ${CPACK_PACKAGE_CONTACT}"
  "%define use_source_date_epoch_as_buildtime 1"
  "%define clamp_mtime_to_source_date_epoch 1" "%define _buildhost reproducible"
  "%define __spec_install_post %{nil}")

set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(NOT BIN2DEC_DEB_ARCHS)
  # This build's program, for this machine.
  find_program(DPKG dpkg)
  if(DPKG)
    execute_process(COMMAND ${DPKG} --print-architecture
                    OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${arch})
    set(CPACK_DEBIAN_FILE_NAME bin2dec_${PROJECT_VERSION}_${arch}.deb)
  endif()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# CPack sees variables named CPACK_*: what CPackProject.cmake needs.
set(CPACK_BIN2DEC_VERSION ${PROJECT_VERSION})
set(CPACK_BIN2DEC_DEB_ARCHS ${BIN2DEC_DEB_ARCHS})
foreach(arch IN LISTS BIN2DEC_DEB_ARCHS)
  set(CPACK_BIN2DEC_TAR_NAME_${arch} ${BIN2DEC_TAR_NAME_${arch}})
  set(CPACK_BIN2DEC_RPM_ARCH_${arch} ${BIN2DEC_RPM_ARCH_${arch}})
  set(CPACK_BIN2DEC_RPM_FILE_${arch} ${BIN2DEC_RPM_FILE_${arch}})
endforeach()
set(CPACK_BIN2DEC_ZIP_NAME ${BIN2DEC_ZIP_NAME})
set(CPACK_BIN2DEC_STAMP_DIR ${BIN2DEC_STAMP_DIR})

set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProject.cmake)
include(CPack)
