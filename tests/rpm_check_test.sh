#!/usr/bin/env bash
# The RPM package check's query and removal (packaging/rpm-check) against a
# table of shapes of a package: each row gives rpm and rpm2cpio, in a folder
# of their own ahead of PATH, a package to show, or to take away from a root,
# and the check must pass or fail on it as the row says. What they show is what rpm 4.18 shows of a package
# built as ours are.
#
#   tests/rpm_check_test.sh packaging/rpm-check
set -euo pipefail
check=$(realpath "$1")
src=$(cd "$(dirname "$check")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/bin2dec-rpm-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C TZ=UTC

mkdir "$work/bin"
# rpm shows the package that $SHAPE holds: its header's fields and files.
cat >"$work/bin/rpm" <<'EOF'
#!/bin/sh
case "$*" in
--root*-V*) ;;
--root*-e*) sh "$SHAPE/erase" "$2" ;;
-qpl*) cat "$SHAPE/list" ;;
-qpi*) cat "$SHAPE/info" ;;
*%{SIZE}*) printf 112754 ;;
*%{DESCRIPTION}*) cat "$SHAPE/description" ;;
*FILEMODES*) cat "$SHAPE/files" ;;
-qpL*) echo /usr/share/licenses/bin2dec/LICENSE ;;
*--requires*) echo 'rpmlib(CompressedFileNames) <= 3.0.4-1' ;;
*--changelog*) cat "$SHAPE/changelog" ;;
*) echo "rpm: not faked: $*" >&2; exit 1 ;;
esac
EOF
printf '#!/bin/sh\ncat "$SHAPE/payload"\n' >"$work/bin/rpm2cpio"
chmod +x "$work/bin/rpm" "$work/bin/rpm2cpio"

commit=0123456789abcdef0123456789abcdef01234567
summary="Write the value of a binary numeral typed as a decimal integer"
# A package built at EPOCH, whose Build Date rpm shows as DATE and whose
# newest change's heading shows DAY; its header bytes and its payload.
shape() {
  local dir=$work/$1 epoch=$2 date=$3 day=$4
  mkdir -p "$dir"
  cat >"$dir/info" <<EOF
Name        : bin2dec
Version     : 1.0.0
Release     : 1
Architecture: x86_64
Install Date: (not installed)
Group       : Applications/Text
Size        : 112754
License     : MIT
Signature   : (none)
Source RPM  : bin2dec-1.0.0-1.src.rpm
Build Date  : $date
Build Host  : reproducible
Packager    : The bin2dec authors <bin2dec@example.org>
Vendor      : The bin2dec authors
URL         : https://bin2dec.example.org/
Summary     : $summary
Description :
EOF
  cp "$src/packaging/description" "$dir/description"
  cat >"$dir/files" <<EOF
-rwxr-xr-x root root $epoch /usr/bin/bin2dec
drwxr-xr-x root root $epoch /usr/share/licenses/bin2dec
-rw-r--r-- root root $epoch /usr/share/licenses/bin2dec/LICENSE
-rw-r--r-- root root $epoch /usr/share/man/man1/bin2dec.1.gz
EOF
  cat >"$dir/changelog" <<EOF
* $day The bin2dec authors <bin2dec@example.org> - 1.0.0-1
- First release.
- Built from the source at commit
  $commit.
EOF
  echo "header bytes" >"$dir/package.rpm"
  echo "payload bytes" >"$dir/payload"
}

# One row: its name, whether the check passes, and the shape's folder. The
# check runs in a build folder of its own, which the package must not name.
status=0
# Says whether the check, named $1, passed or failed as it must, $2, where
# it $3ed, having printed $work/out.
judge() {
  local name=$1 want=$2 got=$3
  if [ "$got" = "$want" ]; then
    echo "$name: the check ${got}ed, as it must"
  else
    echo "$name: the check ${got}ed, where it must $want" >&2
    cat "$work/out" >&2
    status=1
  fi
}
row() {
  local name=$1 want=$2 dir=$work/$3 got=pass
  mkdir -p "$work/build"
  (cd "$work/build" && SHAPE=$dir PATH=$work/bin:$PATH RPM_CHECK_NS=1 \
    "$check" query "$dir/package.rpm" x86_64 1.0.0 "$commit" \
    "$(cat "$dir/epoch")" "$summary" "$src/packaging/description") \
    >"$work/out" 2>&1 || got=fail
  judge "$name" "$want" "$got"
}

# Mon Dec 21 2026 04:57:18, and a day before the 10th, where rpm pads the
# day with a blank in the Build Date and writes it with a 0 in the heading.
shape late 1797829038 "Mon Dec 21 04:57:18 2026" "Mon Dec 21 2026"
echo 1797829038 >"$work/late/epoch"
shape early 1796464800 "Sat Dec  5 10:00:00 2026" "Sat Dec 05 2026"
echo 1796464800 >"$work/early/epoch"
for where in header payload; do
  for dir in build source; do
    cp -r "$work/late" "$work/$dir-in-$where"
  done
done
file=package.rpm
echo "$work/build" >>"$work/build-in-header/$file"
echo "$src" >>"$work/source-in-header/$file"
echo "$work/build" >>"$work/build-in-payload/payload"
echo "$src" >>"$work/source-in-payload/payload"
cp -r "$work/late" "$work/wrong-description"
echo "and more" >>"$work/wrong-description/description"
cp -r "$work/late" "$work/wrong-date"
sed -i 's/^Build Date  : .*/Build Date  : Mon Dec 21 04:57:19 2026/' \
  "$work/wrong-date/info"

row "built on the 21st" pass late
row "built on the 5th" pass early
row "a Build Date that is not the commit's" fail wrong-date
row "a description that is not the build's" fail wrong-description
row "the build folder in the header" fail build-in-header
row "the source folder in the header" fail source-in-header
row "the build folder in the payload alone" fail build-in-payload
row "the source folder in the payload alone" fail source-in-payload
cp -r "$work/late" "$work/commit-and-more"
sed -i "s/^  $commit\\.\$/  ${commit}ff./" "$work/commit-and-more/changelog"
row "a changelog naming the commit with more after it" fail commit-and-more

# Taking the package away from a root where it is installed: rpm -e, as the
# shape's erase has it, must leave nothing but folders.
printf '%s\n' /usr/bin/bin2dec /usr/share/licenses/bin2dec/LICENSE \
  /usr/share/man/man1/bin2dec.1.gz >"$work/late/list"
printf 'cd "$1" && rm -f usr/bin/bin2dec usr/share/licenses/bin2dec/LICENSE \
  usr/share/man/man1/bin2dec.1.gz\n' >"$work/late/erase"
cp -r "$work/late" "$work/dangling"
echo 'ln -s /nowhere usr/bin/bin2dec' >>"$work/dangling/erase"
cp -r "$work/late" "$work/left-behind"
echo ': >usr/share/man/man1/bin2dec.1.gz' >>"$work/left-behind/erase"
removal() {
  local name=$1 want=$2 dir=$work/$3 root=$work/root got=pass
  rm -rf "$root"
  mkdir -p "$root/usr/bin" "$root/usr/share/licenses/bin2dec" \
    "$root/usr/share/man/man1" "$root/var/lib/rpm"
  while read -r path; do : >"$root$path"; done <"$dir/list"
  SHAPE=$dir PATH=$work/bin:$PATH RPM_CHECK_NS=1 \
    "$check" remove "$dir/package.rpm" "$root" >"$work/out" 2>&1 || got=fail
  judge "$name" "$want" "$got"
}
removal "every file taken away" pass late
removal "a dangling symlink left in the program's place" fail dangling
removal "a file left behind" fail left-behind
exit "$status"
