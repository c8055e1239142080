# Run by CPack after it has made a Debian package: gives the package's own
# members (debian-binary, control.tar.gz, data.tar.gz) the mode 0644 that
# dpkg-deb gives them. CPack takes their modes from the files it wrote,
# which follow the umask of whoever packages, and so would make the package
# differ from one packager to the next. The mode is an 8-byte text field at
# offset 40 of each member's 60-byte ar header, after which come the
# member's size (a 10-byte decimal text field at 48) and its bytes, padded
# to an even count.
foreach(file IN LISTS CPACK_PACKAGE_FILES)
  if(NOT file MATCHES "\\.deb$")
    continue()
  endif()
  execute_process(
    COMMAND
      sh -c [[
deb=$1
off=8
end=$(wc -c <"$deb")
while [ "$off" -lt "$end" ]; do
  printf '100644  ' | dd of="$deb" bs=1 seek=$((off + 40)) conv=notrunc 2>/dev/null
  len=$(dd if="$deb" bs=1 skip=$((off + 48)) count=10 2>/dev/null | tr -d ' ')
  off=$((off + 60 + len + len % 2))
done
]] sh ${file}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot set the member modes of ${file}")
  endif()
endforeach()
