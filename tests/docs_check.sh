#!/usr/bin/env bash
# The maintainers' and the users' documents against the tree: every name in
# backticks in README.md, HACKING.md, docs/, fuzz/README.md and
# bench/README.md is a path that exists, or a name that the code, the build or
# the presets hold, or a file's; and prose stays within 80 columns there and
# in the man page (tables, code blocks and the man page's requests aside).
# What is in backticks but names nothing in the tree (a value, a command, a
# system's path, a form with a placeholder in capitals, a file that a build
# or a release makes) is left out; the few words of that kind that look like
# names are in docs_words.txt, one a line, each a glob.
#
#   docs_check.sh SOURCE-DIR
set -uo pipefail
cd "${1:?usage: docs_check.sh SOURCE-DIR}" || exit 2
# What the tree is, git says: a source tree without its history (an
# archive's) skips the check.
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
  echo "docs_check: not a git checkout" >&2
  exit 77
}
words=tests/docs_words.txt
docs=(README.md HACKING.md fuzz/README.md bench/README.md docs/*.md)
man=man/bin2dec.1.in
fails=0
fail() {
  printf '%s\n' "$*" >&2
  fails=$((fails + 1))
}

# What names may be found in: every file that git tracks but the documents
# themselves and the fuzz seeds.
mapfile -t tree < <(git ls-files | grep -v -e '\.md$' -e '^fuzz/corpus/' \
  -e "^$man\$" -e '^LICENSE$')
known() { grep -qF -- "$1" "${tree[@]}"; }
known_word() { grep -qwF -- "$1" "${tree[@]}"; }
listed() {
  local w
  while IFS= read -r w; do
    # shellcheck disable=SC2053 # a glob
    [[ -n $w && $1 == $w ]] && return 0
  done <"$words"
  return 1
}
# A file that git tracks by this name, or by a name that it globs.
file_named() {
  local f
  while IFS= read -r f; do
    # shellcheck disable=SC2053 # a glob
    [[ ${f##*/} == $1 ]] && return 0
  done < <(git ls-files)
  return 1
}
# The words of a form: NAME, VERSION and the like stand for any.
placeholders='(^|[^A-Za-z])(VERSION|PREV|ARCH|RPMARCH|MACHINE|TRIPLE|PLATFORM|INODE|COMMIT|N)([^A-Za-z]|$)'

# A path relative to the tree, to the document's folder, or by its name alone
# under one of the tree's folders; a glob matches something.
path_exists() {
  local p=$1 dir=$2
  p=${p%%:[0-9]*} # file:line:column
  p=${p%/}
  compgen -G "$p" >/dev/null || compgen -G "$dir/$p" >/dev/null ||
    git ls-files | grep -q -e "/$p\$" -e "^$p/" -e "/$p/"
}

check_token() {
  local t=$1 where=$2 dir=$3
  case $t in
  '' | *' '* | -* | /* | \"* | \'* | '<'* | [0-9]* | *…* | build* | *'$'* | \
    *=* | *'['* | ./* | ../*) return ;;
  esac
  [[ $t =~ $placeholders ]] && return
  listed "${t%.}" && return
  file_named "$t" && return
  [[ $t =~ ^\.[a-z0-9]+$ ]] && return # a kind of file, by its ending
  if [[ $t == */* || $t == .* ||
    $t =~ \.(cpp|hpp|md|cmake|sh|json|txt|in|c|h|dict)$ ]]; then
    path_exists "$t" "$dir" || fail "$where: no such path: $t"
    return
  fi
  # A name: its chain of identifiers, without a call's arguments or a
  # template's.
  local name=${t%%[(<]*}
  name=${name%.}
  [ -n "$name" ] || return
  if [[ $name =~ ^([A-Za-z_][A-Za-z0-9_]*)\.([A-Za-z_][A-Za-z0-9_]*)$ ]] &&
    known_word "${BASH_REMATCH[1]}" && known_word "${BASH_REMATCH[2]}"; then
    return # a test, Suite.Name
  fi
  if [[ $name == *.* || $name == *-* ]]; then
    known "$name" || fail "$where: not in the tree: $t"
  else
    known_word "${name##*::}" || fail "$where: not in the tree: $t"
  fi
}

for doc in "${docs[@]}" "$man"; do
  dir=$(dirname "$doc")
  n=0
  code=0
  while IFS= read -r line; do
    n=$((n + 1))
    if [[ $line =~ ^\ *'```' ]]; then
      code=$((1 - code))
      continue
    fi
    [ "$code" = 1 ] && continue
    if [ "$doc" != "$man" ] && [ "${#line}" -gt 80 ] &&
      [[ $line != '|'* && $line != '    '* && $line != '['*']: '* ]]; then
      fail "$doc:$n: ${#line} columns"
    fi
    rest=$line
    while [[ $rest == *'`'*'`'* ]]; do
      rest=${rest#*\`}
      token=${rest%%\`*}
      rest=${rest#*\`}
      check_token "$token" "$doc:$n" "$dir"
    done
  done <"$doc"
done
# The man page's names are in \fB…\fR, its paths among them.
n=0
while IFS= read -r line; do
  n=$((n + 1))
  [[ $line == .* ]] && continue
  [ "${#line}" -gt 80 ] && fail "$man:$n: ${#line} columns"
done <"$man"

if [ "$fails" -gt 0 ]; then
  echo "docs_check: $fails untrue or overlong lines" >&2
  exit 1
fi
echo "docs_check: every name in backticks is in the tree"
