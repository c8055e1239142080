#!/usr/bin/env bash
# The coverage build's report: merges the profiles that the suite's runs
# left, prints each file's coverage of src/, and lists every branch of src/
# that no run took one way, as FILE:LINE:COLUMN and the way (true, false).
# Each must be on the list in docs/testing.md's "Branches that no test
# takes", and each on that list must be untaken still: it fails otherwise.
# The profiles go once merged, so that the next run starts afresh.
#   coverage_report.sh LLVM-PROFDATA LLVM-COV PROFILES SOURCE PROGRAM...
set -euo pipefail
profdata=$1 cov=$2 profiles=$3 source=$4
shift 4
objects=("$1")
for p in "${@:2}"; do objects+=(-object "$p"); done

merged=$profiles/../coverage.profdata
shopt -s nullglob
raw=("$profiles"/*.profraw)
[ ${#raw[@]} -gt 0 ] || {
  echo "coverage_report.sh: no profiles in $profiles: run the suite first" >&2
  exit 1
}
"$profdata" merge --failure-mode=all -o "$merged" "$profiles"
rm -f "${raw[@]}"
echo "${#raw[@]} runs' profiles"

"$cov" report "${objects[@]}" -instr-profile "$merged" \
  -show-region-summary=false "$source/src"

# A branch's line is "  |  Branch (LINE:COLUMN): [True: N, False: M]", once
# for each instantiation of its function: the counts are summed.
untaken=$("$cov" show "${objects[@]}" -instr-profile "$merged" \
  -show-branches=count -show-instantiations=false -use-color=false \
  "$source/src" | awk -v root="$source/" '
  /^\// { file = substr($0, length(root) + 1); sub(/:$/, "", file); next }
  /Branch \(/ {
    match($0, /\([0-9]+:[0-9]+\)/)
    at = file ":" substr($0, RSTART + 1, RLENGTH - 2)
    match($0, /True: [0-9.]+[kMG]?/); t = substr($0, RSTART + 6, RLENGTH - 6)
    match($0, /False: [0-9.]+[kMG]?/); f = substr($0, RSTART + 7, RLENGTH - 7)
    if (!(at in seen)) { seen[at] = 1; order[n++] = at }
    if (t != "0") taken[at, "true"] = 1
    if (f != "0") taken[at, "false"] = 1
  }
  END {
    for (i = 0; i < n; i++)
      for (w = 0; w < 2; w++) {
        way = w ? "false" : "true"
        if (!taken[order[i], way]) print order[i] " " way
      }
  }')

# The list: lines "- `FILE:LINE:COLUMN WAY`: reason" in that section.
listed=$(sed -n '/^## Branches that no test takes/,/^## /s/^- `\([^`]*\)`.*/\1/p' \
  "$source/docs/testing.md")

echo
echo "Branches of src/ that no run took:"
rval=0
while read -r b; do
  [ -n "$b" ] || continue
  if grep -qxF -- "$b" <<<"$listed"; then
    echo "  $b (listed)"
  else
    echo "  $b  <- not on docs/testing.md's list"
    rval=1
  fi
done <<<"$untaken"
while read -r b; do
  [ -n "$b" ] || continue
  grep -qxF -- "$b" <<<"$untaken" || {
    echo "  $b  <- on docs/testing.md's list, but taken"
    rval=1
  }
done <<<"$listed"
exit $rval
