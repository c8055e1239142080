#!/usr/bin/env bash
# The coverage build's report, for one system: each file of src/ with its
# branches and how many were taken, then every branch of src/ that no run
# took one way. Each of those must be on the system's list in
# docs/testing.md ("Branches that no test takes"), and each on that list must
# be untaken still: it fails otherwise. A branch counts as taken where any
# program took it: on Linux, any instantiation of its function; on Windows,
# any instantiation's edge of the same number (gcov numbers the edges of
# code inlined in several places along the line, one place's each). The
# counts go once read, so that the next run starts afresh.
#   coverage_report.sh llvm LLVM-PROFDATA LLVM-COV PROFILES SOURCE PROGRAM...
#     Linux: clang's profiles, one a run, in PROFILES; a branch is
#     "FILE:LINE:COLUMN true|false", as llvm-cov places it. And each
#     condition of each decision, shown deciding alone (MC/DC) where some two
#     runs differ in it alone and in the decision's outcome: one that no
#     runs show is "FILE:LINE:COLUMN condition", on the same list. A profile
#     that a run killed as it wrote left as a part (NAME.part) is set aside
#     in PROFILES/torn, named and counted.
#   coverage_report.sh gcov GCOV BUILD SOURCE
#     Windows: gcc's .gcda files under BUILD, of programs built without
#     exceptions; a branch is "FILE:LINE branch N", as gcov numbers them.
set -euo pipefail
mode=$1
shopt -s nullglob globstar

if [ "$mode" = llvm ]; then
  profdata=$2 cov=$3 profiles=$4 source=$5
  shift 5
  system=Linux
  objects=("$1")
  for p in "${@:2}"; do objects+=(-object "$p"); done
  work=$profiles/..
  merged=$work/coverage.profdata
  counts=("$profiles"/*.profraw)
  [ ${#counts[@]} -gt 0 ] || {
    echo "coverage_report.sh: no profiles in $profiles: run the suite first" >&2
    exit 1
  }
  torn=("$profiles"/*.part)
  if [ ${#torn[@]} -gt 0 ]; then
    mkdir -p "$profiles/torn"
    mv "${torn[@]}" "$profiles/torn/"
    echo "${#torn[@]} torn profiles, of runs killed as they wrote, set aside:"
    printf '  %s\n' "${torn[@]##*/}"
  fi
  "$profdata" merge --failure-mode=all -o "$merged" "${counts[@]}"
  echo "${#counts[@]} runs' profiles"
  # A branch's line is "  |  Branch (LINE:COLUMN): [True: N, False: M]",
  # once for each instantiation of its function; a decision's conditions
  # are "Condition CN --> (LINE:COLUMN)", and "CN-Pair: covered" or "not
  # covered" says whether two runs showed it deciding alone.
  "$cov" show "${objects[@]}" -instr-profile "$merged" -show-branches=count \
    -show-mcdc -show-instantiations=false -use-color=false "$source/src" \
    2>/dev/null |
    awk -v root="$source/" -v conditions="$work/conditions" '
      /^\// { file = substr($0, length(root) + 1); sub(/:$/, "", file); next }
      /Branch \(/ {
        match($0, /\([0-9]+:[0-9]+\)/)
        at = file ":" substr($0, RSTART + 1, RLENGTH - 2)
        match($0, /True: [0-9.]+[kMG]?/); t = substr($0, RSTART + 6, RLENGTH - 6)
        match($0, /False: [0-9.]+[kMG]?/); f = substr($0, RSTART + 7, RLENGTH - 7)
        print at " true " (t != "0")
        print at " false " (f != "0")
      }
      /Condition C[0-9]+ --> \(/ {
        match($0, /C[0-9]+/); c = substr($0, RSTART, RLENGTH)
        match($0, /\([0-9]+:[0-9]+\)/)
        place[c] = file ":" substr($0, RSTART + 1, RLENGTH - 2)
      }
      /C[0-9]+-Pair: / {
        match($0, /C[0-9]+/); c = substr($0, RSTART, RLENGTH)
        if (index($0, "not covered")) print place[c] " condition 0" >conditions
        else if (index($0, "covered")) print place[c] " condition 1" >conditions
      }' >"$work/branches"
else
  gcov=$2 work=$3 source=$4
  system=Windows
  counts=("$work"/**/*.gcda)
  [ ${#counts[@]} -gt 0 ] || {
    echo "coverage_report.sh: no .gcda files under $work: run the suite first" >&2
    exit 1
  }
  echo "${#counts[@]} programs' counts"
  for f in "${counts[@]}"; do
    (cd "${f%/*}" && "$gcov" -b -c -t "${f##*/}" 2>/dev/null)
  done | awk -v root="$source/" '
    /^ *-: *0:Source:/ {
      file = substr($0, index($0, "Source:") + 7)
      keep = index(file, root "src/") == 1
      file = substr(file, length(root) + 1)
      next
    }
    !keep { next }
    /^ *[-#=*0-9]+: *[0-9]+:/ { split($0, f, ":"); line = f[2] + 0; next }
    /^branch / {
      print file ":" line " branch " $2 " " ($3 == "taken" && $4 != "0")
    }' >"$work/branches"
fi
rm -f "${counts[@]}"

# Each branch "AT WAY TAKEN" once for each instantiation and program: taken
# where any took it.
summary=$(awk '
  { key = $1 " " $2 (NF == 4 ? " " $3 : ""); t = $NF
    if (!(key in seen)) { seen[key] = 1; order[n++] = key }
    if (t) taken[key] = 1 }
  END { for (i = 0; i < n; i++) print order[i], (order[i] in taken) }' \
  "$work/branches")

echo
echo "$system: branches of src/ taken, by file:"
awk '{ split($1, a, ":"); f = a[1]; if (!(f in all)) order[n++] = f
       all[f]++; took[f] += $NF }
     END { for (i = 0; i < n; i++)
             printf "  %-28s %4d of %4d\n", order[i], took[order[i]], all[order[i]] }' \
  <<<"$summary"
awk '{ all++; took += $NF }
     END { printf "  %-28s %4d of %4d\n", "all", took, all }' <<<"$summary"
untaken=$(awk '!$NF { $NF = ""; sub(/ $/, ""); print }' <<<"$summary")

# The conditions, each shown where any instantiation showed it.
if [ "$mode" = llvm ]; then
  touch "$work/conditions"
  shown=$(awk '
    { key = $1 " " $2; if (!(key in seen)) { seen[key] = 1; order[n++] = key }
      if ($3) yes[key] = 1 }
    END { for (i = 0; i < n; i++) print order[i], (order[i] in yes) }' \
    "$work/conditions")
  rm -f "$work/conditions"
  echo
  echo "$system: conditions of src/ shown deciding alone (MC/DC), by file:"
  awk 'NF { split($1, a, ":"); f = a[1]; if (!(f in all)) order[n++] = f
            all[f]++; took[f] += $NF }
       END { for (i = 0; i < n; i++)
               printf "  %-28s %4d of %4d\n", order[i], took[order[i]], all[order[i]] }' \
    <<<"$shown"
  awk 'NF { all++; took += $NF }
       END { printf "  %-28s %4d of %4d\n", "all", took, all }' <<<"$shown"
  untaken+=$'\n'$(awk 'NF && !$NF { $NF = ""; sub(/ $/, ""); print }' <<<"$shown")
fi

# The list: lines "- `BRANCH`: reason" in that section, under the heading
# that is the system's name. Where this machine forbids a mount namespace of
# the suite's own (a container or a chroot), the cases that need one were
# skipped, and the branches that only they take may go untaken too: those
# under "### SYSTEM, without a mount namespace", which otherwise must be
# taken as any other.
namespaces=1
if [ "$mode" = llvm ] && ! unshare -rm true 2>/dev/null; then
  namespaces=0
  echo
  echo "$system: this machine forbids a mount namespace, so the cases that"
  echo "need one were skipped; the branches that only they take are excused."
fi
list() {
  awk -v head="### $1" '
    /^## / { section = $0 == "## Branches that no test takes"; on = 0; next }
    /^### / { on = section && $0 == head; next }
    on && /^- `/ { split($0, a, "`"); print a[2] }' "$source/docs/testing.md"
}
listed=$(list "$system")
excused=""
[ "$namespaces" = 1 ] || excused=$(list "$system, without a mount namespace")

echo
if [ "$mode" = llvm ]; then
  echo "$system: branches of src/ that no run took, and conditions that no runs showed:"
else
  echo "$system: branches of src/ that no run took:"
fi
rval=0
while read -r b; do
  [ -n "$b" ] || continue
  if grep -qxF -- "$b" <<<"$listed"; then
    echo "  $b (listed)"
  elif [ -n "$excused" ] && grep -qxF -- "$b" <<<"$excused"; then
    echo "  $b (excused: no mount namespace here)"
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
