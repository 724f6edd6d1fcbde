#!/usr/bin/env bash
# What the Windows build costs under Wine, next to the native build, on the
# fixture of the Wine tests (tests/wine/fixture.sh): the program's own start
# (--version), the first daysetup run on a folder the add-on never touched
# (the typical run: 12/05/40, French side, default skins), a later daysetup
# run (the same run again, the store made), and a later campnext run (after
# that daysetup). Prints the median of RUNS runs (default 5) of each, the time
# per command line, and how many times its own start a later run of the
# Windows build takes. A measurement: it exits 0 whatever the figures.
#
#   bench-wine.sh [RUNS]
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/bench-wine.sh [RUNS]

Times the Windows build under Wine next to the native build on the fixture of
the Wine tests: the start (--version), a first daysetup run, a later daysetup
run and a later campnext run, the median of RUNS runs (default 5) of each,
and a later run of the Windows build as a multiple of its own start.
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

# The lines of the typical run, counted by an interpreter that only notes them.
cat >"$work/count-lines" <<'EOF'
#!/bin/sh
echo "$2" >>"$(dirname "$0")/lines.txt"
EOF
chmod +x "$work/count-lines"
fresh
# Its erases erase nothing, so the run ends with status 1.
(cd "$work/b/Korvale" && printf '%b' "$keys_daysetup" |
  COMSPEC="$work/count-lines" "$native_build/daysetup/daysetup" >/dev/null 2>&1) || true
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

echo "== timing, median of $runs runs each${KORVALE_USE_COMSPEC:+ (KORVALE_USE_COMSPEC=$KORVALE_USE_COMSPEC)}"
declare -A figure
for kind in version first later campnext; do
  figure[wine.$kind]=$(median_of "$kind" "${wine_programs[@]}")
  figure[native.$kind]=$(median_of "$kind" "${native_programs[@]}")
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
printf '%-28s %10s %10s %10s %10s\n' "Wine, times its --version" "1.00" \
  "$(times_start "${figure[wine.first]}" "${figure[wine.version]}")" \
  "$(times_start "${figure[wine.later]}" "${figure[wine.version]}")" \
  "$(times_start "${figure[wine.campnext]}" "${figure[wine.version]}")"
echo "(first: a folder the add-on never touched; later: the same run again; campnext: after that daysetup)"
