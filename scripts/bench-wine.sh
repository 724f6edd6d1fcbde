#!/usr/bin/env bash
# What the Windows build costs under Wine, next to the native build, on the
# fixture of the Wine tests (tests/wine/fixture.sh): the program's own start
# (--version), the first daysetup run on a folder the add-on never touched
# (the typical run: 12/05/40, French side, default skins), a later daysetup
# run (the same run again, the store made), and a later campnext run (after
# that daysetup). Prints the median of RUNS runs (default 5) of each, the time
# per command line, and how many times its own start a later run of the
# Windows build takes; and the floor of each run under Wine: the same file
# work alone (tools/floor), the least any Windows program doing it takes
# there. A measurement: it exits 0 whatever the figures.
#
#   bench-wine.sh [RUNS]
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/bench-wine.sh [RUNS]

Times the Windows build under Wine next to the native build on the fixture of
the Wine tests: the start (--version), a first daysetup run, a later daysetup
run and a later campnext run, the median of RUNS runs (default 5) of each,
and a later run of the Windows build as a multiple of its own start; then the
floor of each run under Wine: the same file work alone, each copy written
under a temporary name and renamed (tools/floor).
KORVALE_USE_COMSPEC=1 in the environment times the Windows build with cmd.exe
carrying out the lines.
EOF
}
case "${1:-}" in -h | --help) usage; exit 0 ;; esac
cd "$(dirname "$0")/.."
export LC_ALL=C
runs=${1:-5}
[[ $# -le 1 && $runs =~ ^[1-9][0-9]*$ ]] || {
  usage >&2
  exit 2
}
# The setting is the player's, for the Windows build: setup.sh must not drop it.
use_comspec=${KORVALE_USE_COMSPEC:-}
# shellcheck source=../tests/wine/setup.sh
. tests/wine/setup.sh
[[ -z $use_comspec ]] || export KORVALE_USE_COMSPEC=$use_comspec

keys_daysetup='12/05/40\nF\nC\nD\n'

# One fresh installation per run, so that every run finds the same files.
fresh() {
  rm -rf "$work/b"
  bash tests/wine/fixture.sh "$work/b" EAW Korvale
}

# in_addon KEYS PROGRAM...: one run from the add-on folder, its output dropped.
in_addon() {
  local keys=$1
  shift
  (cd "$work/b/Korvale" && printf '%b' "$keys" | "$@" >/dev/null 2>&1) || true
}

# timed KEYS PROGRAM...: the seconds one run takes.
timed() {
  local start end
  start=$EPOCHREALTIME
  in_addon "$@"
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

# One measurement of each kind: KIND DAYSETUP CAMPNEXT, the programs as
# commands (a Windows one through "wine").
one() {
  local kind=$1 daysetup=$2 campnext=$3
  fresh
  case $kind in
    version) timed '' "$daysetup" --version ;;
    first) timed "$keys_daysetup" "$daysetup" ;;
    later)
      in_addon "$keys_daysetup" "$daysetup"
      timed "$keys_daysetup" "$daysetup"
      ;;
    campnext)
      in_addon "$keys_daysetup" "$daysetup"
      timed '' "$campnext"
      ;;
  esac
}

# shellcheck source=lib/median.sh
. scripts/lib/median.sh

# median_of KIND DAYSETUP CAMPNEXT: the median of RUNS measurements, after
# one that is not counted (it warms the file cache and Wine's server).
median_of() {
  one "$@" >/dev/null
  printf '%.3f' "$(for _ in $(seq 1 "$runs"); do one "$@"; done | median)"
}

# An interpreter that only notes the lines it is given, in $KORVALE_BENCH_LOG.
cat >"$work/record-lines" <<'EOF'
#!/bin/sh
printf '%s\n' "$2" >>"$KORVALE_BENCH_LOG"
EOF
chmod +x "$work/record-lines"

# record KEYS PROGRAM FILE: the lines of a native run from the add-on folder,
# in FILE. Its erases erase nothing, so the run may end with status 1.
record() {
  : >"$3"
  (cd "$work/b/Korvale" && printf '%b' "$1" |
    KORVALE_BENCH_LOG=$3 COMSPEC="$work/record-lines" "$2" >/dev/null 2>&1) || true
}

# The lines of the typical run.
fresh
record "$keys_daysetup" "$native_build/daysetup/daysetup" "$work/lines.txt"
lines=$(wc -l <"$work/lines.txt")
[[ $lines -gt 0 ]] || {
  echo "bench-wine.sh: the typical run ran no command line" >&2
  exit 1
}

# The Windows programs through Wine, as the tests start them.
cat >"$work/w-daysetup" <<EOF
#!/bin/sh
exec wine '$windows_build/daysetup/daysetup.exe' "\$@"
EOF
cat >"$work/w-campnext" <<EOF
#!/bin/sh
exec wine '$windows_build/campnext/campnext.exe' "\$@"
EOF
chmod +x "$work/w-daysetup" "$work/w-campnext"
wine_programs=("$work/w-daysetup" "$work/w-campnext")
native_programs=("$native_build/daysetup/daysetup" "$native_build/campnext/campnext")

# The floor under Wine: the least file work of a run's lines (tools/floor),
# planned by the native floor against the folder as the run finds it, done
# by the Windows floor in a process of its own under Wine, as a program
# runs. floor_state KIND lays that folder out in $work/state.KIND and the
# plan in $work/KIND.plan; floor_once KIND times the work from it once.
cmake --build "$windows_build" --target floor >/dev/null
cmake --build "$native_build" --target floor >/dev/null
floor_state() {
  local kind=$1 program=$native_build/daysetup/daysetup keys=$keys_daysetup
  fresh
  [[ $kind == first ]] || in_addon "$keys_daysetup" "${wine_programs[0]}"
  [[ $kind != campnext ]] || program=$native_build/campnext/campnext keys=''
  rm -rf "$work/state.$kind"
  cp -a "$work/b" "$work/state.$kind"
  record "$keys" "$program" "$work/$kind.lines"
  rm -rf "$work/b"
  cp -a "$work/state.$kind" "$work/b"
  # The lines name the folders from drive Z:, which is / under Wine; the
  # native floor takes them from the add-on folder.
  local prefix="Z:${work//\//\\}\\b\\" line
  while IFS= read -r line; do printf '%s\n' "${line//"$prefix"/..\\}"; done <"$work/$kind.lines" >"$work/$kind.from-addon"
  (cd "$work/b/Korvale" && "$native_build/tools/floor" plan "$work/$kind.from-addon" >"$work/$kind.plan")
}
floor_once() {
  rm -rf "$work/b"
  cp -a "$work/state.$1" "$work/b"
  timed '' wine "$windows_build/tools/floor.exe" run "$work/$1.plan"
}

echo "== timing, median of $runs runs each${KORVALE_USE_COMSPEC:+ (KORVALE_USE_COMSPEC=$KORVALE_USE_COMSPEC)}"
declare -A figure copies
for kind in version first later campnext; do
  figure[wine.$kind]=$(median_of "$kind" "${wine_programs[@]}")
  figure[native.$kind]=$(median_of "$kind" "${native_programs[@]}")
done
for kind in first later campnext; do
  floor_state "$kind"
  # The work is checked once; a floor that fails is no floor.
  (cd "$work/b/Korvale" && wine "$windows_build/tools/floor.exe" run "$work/$kind.plan") || {
    echo "bench-wine.sh: the floor of the $kind run failed" >&2
    exit 1
  }
  floor_once "$kind" >/dev/null
  figure[floor.$kind]=$(printf '%.3f' "$(for _ in $(seq 1 "$runs"); do floor_once "$kind"; done | median)")
  copies[$kind]=$(grep -c '^C' "$work/$kind.plan" || true)
done

per_line() { awk -v t="$1" -v n="$lines" 'BEGIN { printf "%.2f", t * 1000 / n }'; }
times_start() { awk -v t="$1" -v s="$2" 'BEGIN { printf "%.2f", t / s }'; }

echo
echo "typical daysetup run: $lines command lines; seconds"
printf '%-28s %10s %10s %10s %10s\n' "" "--version" "first" "later" "campnext"
for build in wine native; do
  label="native build"
  [[ $build == wine ]] && label="Windows build under Wine"
  printf '%-28s %10s %10s %10s %10s\n' "$label" "${figure[$build.version]}" "${figure[$build.first]}" \
    "${figure[$build.later]}" "${figure[$build.campnext]}"
done
printf '%-28s %10s %10s %10s %10s\n' "Wine, ms per line" "" "$(per_line "${figure[wine.first]}")" \
  "$(per_line "${figure[wine.later]}")" ""
# times_version_row LABEL KIND FIRST: a row of KIND's runs as a multiple of the
# Windows build's own start, FIRST in its --version column.
times_version_row() {
  printf '%-28s %10s %10s %10s %10s\n' "$1" "$3" \
    "$(times_start "${figure[$2.first]}" "${figure[wine.version]}")" \
    "$(times_start "${figure[$2.later]}" "${figure[wine.version]}")" \
    "$(times_start "${figure[$2.campnext]}" "${figure[wine.version]}")"
}
times_version_row "Wine, times its --version" wine "1.00"
printf '%-28s %10s %10s %10s %10s\n' "floor under Wine" "" "${figure[floor.first]}" "${figure[floor.later]}" \
  "${figure[floor.campnext]}"
times_version_row "floor, times --version" floor ""
printf '%-28s %10s %10s %10s %10s\n' "files the floor copies" "" "${copies[first]}" "${copies[later]}" \
  "${copies[campnext]}"
echo "(first: a folder the add-on never touched; later: the same run again; campnext: after that daysetup)"
echo "(floor: the same file work alone, each copy written under a temporary name and renamed: tools/floor)"
