# Read by CPack once for each generator: what each package holds. Unpacked,
# each archive is one folder named after it. BIN2DEC_ARCH, which the package
# presets give (cpack -D), is Debian's name of the architecture whose Debian
# package, RPM package and tarball to make; the zip is made with the first.
if(NOT BIN2DEC_ARCH)
  list(GET CPACK_BIN2DEC_DEB_ARCHS 0 BIN2DEC_ARCH)
endif()
if(CPACK_GENERATOR STREQUAL "DEB")
  if(CPACK_BIN2DEC_DEB_ARCHS)
    set(CPACK_COMPONENTS_ALL deb-${BIN2DEC_ARCH})
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${BIN2DEC_ARCH})
    set(CPACK_DEBIAN_FILE_NAME
        bin2dec_${CPACK_BIN2DEC_VERSION}_${BIN2DEC_ARCH}.deb)
  else()
    set(CPACK_COMPONENTS_ALL bin2dec)
  endif()
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_COMPONENTS_ALL rpm-${BIN2DEC_ARCH})
  # Installed where the system's programs and man pages are, and nowhere
  # else.
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_PACKAGE_RELOCATABLE OFF)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CPACK_BIN2DEC_RPM_ARCH_${BIN2DEC_ARCH}})
  set(CPACK_RPM_FILE_NAME ${CPACK_BIN2DEC_RPM_FILE_${BIN2DEC_ARCH}})
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # The archives' folder is installed with their files, so that it is an
  # entry of its own.
  set(CPACK_COMPONENTS_ALL win32)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_BIN2DEC_ZIP_NAME})
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENTS_ALL tar-${BIN2DEC_ARCH})
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_BIN2DEC_TAR_NAME_${BIN2DEC_ARCH}})
endif()

# Every time in the archives is the commit's, as the last build found it,
# and the zip's, which are in local time, are in UTC.
file(STRINGS ${CPACK_BIN2DEC_STAMP_DIR}/epoch epoch)
if(epoch)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
set(ENV{TZ} UTC)
