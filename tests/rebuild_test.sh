#!/usr/bin/env bash
# The rebuild check (packaging/rebuild) against two made-up projects with
# its package presets: one whose build is the same anywhere, which must
# pass, and one whose build writes a local time, which the rebuild's other
# time zone must show, so that it fails: a rebuild that kept the caller's
# time zone would pass it.
#
#   tests/rebuild_test.sh packaging/rebuild
set -euo pipefail
rebuild=$(realpath "$1")
if [ ! -e /usr/share/zoneinfo/Pacific/Chatham ]; then
  echo "no time zone data here (tzdata): the other time zone is UTC"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/bin2dec-rebuild-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TZ=UTC
unset SOURCE_DATE_EPOCH

# A project whose package build writes built.txt: what the command $2 prints.
project() {
  local dir=$work/$1
  mkdir -p "$dir"
  cat >"$dir/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(made_up VERSION 1.0 LANGUAGES NONE)
execute_process(COMMAND $2 OUTPUT_FILE \${CMAKE_BINARY_DIR}/built.txt)
install(FILES \${CMAKE_BINARY_DIR}/built.txt DESTINATION .)
set(CPACK_GENERATOR TGZ)
include(CPack)
CMAKE
  cat >"$dir/CMakePresets.json" <<'JSON'
{
  "version": 6,
  "configurePresets": [
    {"name": "package", "binaryDir": "${sourceDir}/build-package"}
  ],
  "buildPresets": [{"name": "package", "configurePreset": "package"}],
  "packagePresets": [
    {"name": "package", "configurePreset": "package"},
    {"name": "package-arm64", "configurePreset": "package"},
    {"name": "package-armhf", "configurePreset": "package"}
  ]
}
JSON
  # The first build's checksums, made here, in UTC.
  (cd "$dir" && cmake --preset package >/dev/null &&
    cd build-package && sha256sum built.txt >"$work/$1.sums")
  rm -rf "$dir/build-package"
}

project same "echo the same anywhere"
project local "date -d @0 +%H:%M"

status=0
row() {
  local name=$1 want=$2 got=pass
  "$rebuild" "$work/$3" "$work/$3.sums" >"$work/out" 2>&1 || got=fail
  if [ "$got" = "$want" ]; then
    echo "$name: the rebuild ${got}ed, as it must"
  else
    echo "$name: the rebuild ${got}ed, where it must $want" >&2
    cat "$work/out" >&2
    status=1
  fi
}
row "a build that is the same anywhere" pass same
row "a build that keeps a local time" fail local
exit "$status"
