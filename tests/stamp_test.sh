#!/usr/bin/env bash
# What cmake/Stamp.cmake names, for each kind of source tree, one row each:
# the environment over git, git over the archive's file, the archive's file
# over "an unknown commit"; an edit, staged or not, is changes not
# committed; a worktree is named as its repository is; a tree that git
# archive made names its commit and the commit's time, not the author's,
# even inside another repository; a plain copy names no commit.
#
#   tests/stamp_test.sh CMAKE_DIR
set -euo pipefail
cmake_dir=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/bin2dec-stamp.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=bin2dec GIT_AUTHOR_EMAIL=bin2dec@example.org
export GIT_COMMITTER_NAME=bin2dec GIT_COMMITTER_EMAIL=bin2dec@example.org
unset BIN2DEC_COMMIT SOURCE_DATE_EPOCH

# A repository with what Stamp.cmake reads, whose commit has an author date
# a day before its commit date.
repo=$work/repo
mkdir -p "$repo/cmake"
cp "$cmake_dir/commit.txt" "$repo/cmake/"
cp "$cmake_dir/../.gitattributes" "$repo/"
echo one >"$repo/file"
git -C "$repo" init -q -b main
git -C "$repo" add -A
GIT_AUTHOR_DATE=@1700000000 GIT_COMMITTER_DATE=@1700086400 \
  git -C "$repo" commit -qm one
head=$(git -C "$repo" rev-parse HEAD)
ct=1700086400

# Stamp.cmake on the tree $1, with the environment after it: its commit and
# its time, on one line.
stamp() {
  local tree=$1 stamp=$work/stamp
  shift
  rm -rf "$stamp" && mkdir "$stamp"
  echo 'set(stamped "")' >"$stamp/files.cmake"
  env "$@" cmake -DSOURCE_DIR="$tree" -DSTAMP_DIR="$stamp" \
    -P "$cmake_dir/Stamp.cmake"
  echo "$(cat "$stamp/commit") @ $(cat "$stamp/epoch")"
}

wrong=0
row() {
  local name=$1 want=$2 got=$3
  if [ "$got" = "$want" ]; then
    echo "$name: $got"
  else
    echo "$name: $got, not $want" >&2
    wrong=1
  fi
}

row "git" "$head @ $ct" "$(stamp "$repo")"
row "the environment over git" "feedface @ 42" \
  "$(stamp "$repo" BIN2DEC_COMMIT=feedface SOURCE_DATE_EPOCH=42)"
echo two >"$repo/file"
row "an edit" "$head with changes not committed @ $ct" "$(stamp "$repo")"
git -C "$repo" add file
row "a staged edit" "$head with changes not committed @ $ct" "$(stamp "$repo")"
git -C "$repo" reset -q --hard
# A worktree, whose .git is a file.
git -C "$repo" worktree add -q "$work/worktree"
row "a worktree" "$head @ $ct" "$(stamp "$work/worktree")"

mkdir "$work/archive"
git -C "$repo" archive HEAD | tar x -C "$work/archive"
row "an archive" "$head @ $ct" "$(stamp "$work/archive")"
row "the environment over an archive" "feedface @ 42" \
  "$(stamp "$work/archive" BIN2DEC_COMMIT=feedface SOURCE_DATE_EPOCH=42)"

# Inside another repository, whose commit is not the archive's.
other=$work/other
mkdir "$other" && git -C "$other" init -q -b main
git -C "$other" commit -q --allow-empty -m other
mkdir "$other/archive"
git -C "$repo" archive HEAD | tar x -C "$other/archive"
row "an archive in another repository" "$head @ $ct" "$(stamp "$other/archive")"

mkdir "$work/copy"
git -C "$repo" ls-files -z | (cd "$repo" && xargs -0 cp --parents -t "$work/copy")
row "a plain copy" "an unknown commit @ " "$(stamp "$work/copy")"
exit $wrong
