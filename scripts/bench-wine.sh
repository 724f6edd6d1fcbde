#!/usr/bin/env bash
# What a command interpreter per line costs: times the typical daysetup run
# (12/05/40, French side, default skins) of the Windows build under Wine,
# where Wine's cmd.exe runs every line, next to the native build, whose
# built-in COPY and ERASE run in the process. Prints the median whole-run
# time of RUNS runs (default 5), the time per command line (whole run / lines)
# and, for Wine, the run that quits before installing, which is what the
# start and the dialogue cost. A measurement: it exits 0 whatever the figures.
#
#   bench-wine.sh [RUNS]
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/bench-wine.sh [RUNS]

Times the typical daysetup run of the Windows build under Wine, where cmd.exe
runs every command line, next to the native build: the median of RUNS runs
(default 5), whole run and per line.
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
# shellcheck source=../tests/wine/setup.sh
. tests/wine/setup.sh

keys_typical='12/05/40\nF\nC\nD\n'
keys_quit='12/05/40\nF\nQ\n'

# One fresh installation per run, so that every run finds the same files.
fresh() {
  rm -rf "$work/b"
  bash tests/wine/fixture.sh "$work/b" EAW Korvale
}

# Prints the seconds one run takes: run KEYS PROGRAM...
timed_run() {
  local keys=$1
  shift
  fresh
  local start end
  start=$EPOCHREALTIME
  (cd "$work/b/Korvale" && printf '%b' "$keys" | "$@" >/dev/null 2>&1) || true
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

# shellcheck source=lib/median.sh
. scripts/lib/median.sh

# median_of KEYS PROGRAM...: the median of RUNS timed runs, after one run
# that is not counted (it warms the file cache and Wine's server).
median_of() {
  timed_run "$@" >/dev/null
  printf '%.3f' "$(for _ in $(seq 1 "$runs"); do timed_run "$@"; done | median)"
}

# The lines of the typical run, counted by an interpreter that only notes them.
cat >"$work/count-lines" <<'EOF'
#!/bin/sh
echo "$2" >>"$(dirname "$0")/lines.txt"
EOF
chmod +x "$work/count-lines"
fresh
(cd "$work/b/Korvale" && printf '%b' "$keys_typical" |
  COMSPEC="$work/count-lines" "$native_build/daysetup/daysetup" >/dev/null 2>&1)
lines=$(wc -l <"$work/lines.txt")
[[ $lines -gt 0 ]] || {
  echo "bench-wine.sh: the typical run ran no command line" >&2
  exit 1
}

echo "== timing, median of $runs runs each"
wine_run=$(median_of "$keys_typical" env COPYCMD=/-Y wine "$windows_build/daysetup/daysetup.exe")
wine_quit=$(median_of "$keys_quit" wine "$windows_build/daysetup/daysetup.exe")
native_run=$(median_of "$keys_typical" env -u COMSPEC "$native_build/daysetup/daysetup")
native_quit=$(median_of "$keys_quit" env -u COMSPEC "$native_build/daysetup/daysetup")

per_line() { awk -v t="$1" -v n="$lines" 'BEGIN { printf "%.2f", t * 1000 / n }'; }
extra_per_line() { awk -v t="$1" -v q="$2" -v n="$lines" 'BEGIN { printf "%.2f", (t - q) * 1000 / n }'; }

echo
echo "typical daysetup run: $lines command lines"
printf '%-42s %12s %14s %20s\n' "" "whole run s" "per line ms" "per line ms, net"
printf '%-42s %12s %14s %20s\n' "Windows build under Wine (cmd.exe per line)" "$wine_run" \
  "$(per_line "$wine_run")" "$(extra_per_line "$wine_run" "$wine_quit")"
printf '%-42s %12s %14s %20s\n' "native build (built-in COPY and ERASE)" "$native_run" \
  "$(per_line "$native_run")" "$(extra_per_line "$native_run" "$native_quit")"
printf '%-42s %12s\n' "Windows build under Wine, quit at Q" "$wine_quit"
printf '%-42s %12s\n' "native build, quit at Q" "$native_quit"
echo "(per line = whole run / lines; net = (whole run - run quit at Q) / lines)"
