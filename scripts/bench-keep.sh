#!/usr/bin/env bash
# What the keep costs: times daysetup and campnext on a realistic add-on and a
# simulator folder that holds, as the simulator's own, a file of every name
# the add-on writes (so a first run keeps them all), in four cases, with the
# runs of each case interleaved:
#   first  - no store yet: the run keeps every file it changes;
#   later  - the store knows every name already: the run keeps nothing; its
#            folder is a fresh copy, so every file is new to it (as after the
#            folder was copied to another disk) and is read for its digest;
#   after a later run - the same, once a run has left the folder: the files
#            it knows by their identity are not read again;
#   none   - (with --baseline) the same run by a build without the keep.
# With --flush, instead: a later campnext that keeps one changed skin against
# one that keeps nothing, each run after 6,000 files were freshly written
# elsewhere on the same file system and not yet flushed, so that a keep that
# flushed more than it wrote would wait for them.
# It prints the medians, the first run's extra time and the later run's, and
# the store's size. It is a measurement: it exits 0 whatever the figures.
#
#   bench-keep.sh [--runs N] [--own-files N] [--baseline REF | --flush]
#     --runs N         timed runs of each case (default 7)
#     --own-files N    further files of the simulator's own that no line touches (default 0)
#     --baseline REF   also build the git revision REF (without the keep) and time it
#     --flush          instead, what a keep's flush costs while other writes wait
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/bench-keep.sh [--runs N] [--own-files N] [--baseline REF | --flush]

Times daysetup and campnext on a simulator folder that holds a file of the
simulator's own for every name the add-on writes: a first run (it keeps them
all), a later run (the store knows every name) and, with --baseline, the
same run by a build of the git revision REF without the keep.
  --runs N         timed runs of each case (default 7)
  --own-files N    further files of the simulator's own that no line touches (default 0)
  --baseline REF   also build the git revision REF and time it
  --flush          instead, a later campnext that keeps one changed skin against one that
                   keeps nothing, each after 6,000 files were freshly written elsewhere on
                   the same file system
EOF
}
runs=7 own_files=0 baseline='' flush=''
while [ $# -gt 0 ]; do
  case "$1" in
    --runs | --own-files | --baseline)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      case $1 in --runs) runs=$2 ;; --own-files) own_files=$2 ;; --baseline) baseline=$2 ;; esac
      shift ;;
    --flush) flush=1 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
cd "$(dirname "$0")/.."
export LC_ALL=C
# shellcheck source=need.sh
. scripts/need.sh
# shellcheck disable=SC2119 # no tool beyond what every build needs
need_packages
[[ $runs =~ ^[1-9][0-9]*$ && $own_files =~ ^[0-9]+$ ]] || { usage >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/korvale-bench-keep.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== Building"
[ -f build/default/build.ninja ] || cmake --preset default >/dev/null
cmake --build --preset default --target daysetup campnext restore >/dev/null
build=$PWD/build/default
if [ -n "$baseline" ]; then
  mkdir "$work/baseline"
  git archive "$baseline" | tar -x -C "$work/baseline"
  cmake -S "$work/baseline" -B "$work/baseline/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVALE_TESTS=OFF >/dev/null
  cmake --build "$work/baseline/build" --target daysetup campnext >/dev/null
fi

echo "== Laying out in $work ($(findmnt -no FSTYPE -T "$work" 2>/dev/null || stat -f -c %T "$work") file system)"
bash scripts/lay-out.sh --sets 3 --files-per-set 12 --set-file-size 71680 \
  --common-files 40 --common-size 51200 "$work" >/dev/null
sim=$work/EAW add=$work/KORVALE
# The simulator's own files: one of every name the add-on writes, of the
# same size, and what the erase patterns take.
for file in "$add"/*/1/* "$add"/Common/*; do
  head -c "$(stat -c %s "$file")" /dev/urandom >"$sim/$(basename "$file")"
done
for file in "$add"/Dnames.str "$add"/Tarnames.str; do cp "$file" "$sim/"; done
for i in $(seq 1 60); do head -c 10240 /dev/urandom >"$sim/Model$i.flt"; done
for i in $(seq 1 10); do
  for name in "Hngr$i.mpc" "Vcg_$i.dat" "Outsid$i.mpc"; do head -c 20480 /dev/urandom >"$sim/$name"; done
done
for i in $(seq 1 "$own_files"); do echo "own file $i" >"$sim/Own$i.dat"; done
echo "  simulator folder: $(find "$sim" -maxdepth 1 -type f | wc -l) files, $(du -sh "$sim" | cut -f1)"

printf '28/05/40\nGCYR' >"$work/daysetup.keys" # German side, Dunkirk, Gladiator replacement, random skins
: >"$work/campnext.keys"
cp -a "$sim" "$work/fresh"
(cd "$add" && env -u COMSPEC "$build/daysetup/daysetup" <"$work/daysetup.keys" >/dev/null) || true
store_kb=$(du -sk "$sim/Korvale originals" | cut -f1)
# What the store keeps and what the add-on brought, as restore --status counts them.
counts=$( (cd "$add" && env -u COMSPEC "$build/restore/restore" --status </dev/null) |
  sed -n "s/^ The store keeps \([0-9]*\) of the simulator's own files; the add-on brought \([0-9]*\) files\{0,1\}\.\$/\1 \2/p")
[ -n "$counts" ] || { echo "restore --status does not count the store's files" >&2; exit 1; }
kept=${counts% *} brought=${counts#* }
# "later": the fresh folder with the store that first run left.
cp -a "$work/fresh" "$work/later"
cp -a "$sim/Korvale originals" "$work/later/"
# campnext runs where daysetup has set up the simulator folder, as a player runs it.
cp -a "$sim" "$work/campaign-later"
rm -rf "$sim/Korvale originals"
cp -a "$sim" "$work/campaign-first"

# seconds PROGRAM KEYS START [warm]: the wall time of one run from a copy of
# START. A copy is a new file for every name, so the run reads every file it
# must tell by its bytes; "warm" first runs the program once untimed, so the
# timed run finds the files as a run before it left them, as a player's next
# run does.
seconds() {
  rm -rf "$sim"
  cp -a "$work/$3" "$sim"
  [ "${4:-}" != warm ] || (cd "$add" && env -u COMSPEC "$1" <"$2" >/dev/null) || true
  sync
  local start end
  start=$(date +%s%N)
  (cd "$add" && env -u COMSPEC "$1" <"$2" >/dev/null) || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bench() {  # bench NAME KEYS FIRST_START LATER_START
  local name=$1 keys=$2 i
  : >"$work/$name.first"
  : >"$work/$name.later"
  : >"$work/$name.none"
  : >"$work/$name.warm"
  for i in $(seq 1 "$runs"); do
    seconds "$build/$name/$name" "$keys" "$3" >>"$work/$name.first"
    seconds "$build/$name/$name" "$keys" "$4" >>"$work/$name.later"
    seconds "$build/$name/$name" "$keys" "$4" warm >>"$work/$name.warm"
    [ -z "$baseline" ] || seconds "$work/baseline/build/$name/$name" "$keys" "$3" >>"$work/$name.none"
  done
  local first later none warm
  first=$(median <"$work/$name.first") later=$(median <"$work/$name.later") warm=$(median <"$work/$name.warm")
  echo
  echo "== $name, median of $runs runs"
  printf '  first run (keeps what it changes): %6.1f ms\n' "$(echo "$first / 1000" | bc -l)"
  printf '  later run (store knows every name): %6.1f ms\n' "$(echo "$later / 1000" | bc -l)"
  printf '  later run after a later run:        %6.1f ms\n' "$(echo "$warm / 1000" | bc -l)"
  if [ -n "$baseline" ]; then
    none=$(median <"$work/$name.none")
    printf '  without the keep (%s): %6.1f ms\n' "$baseline" "$(echo "$none / 1000" | bc -l)"
    printf '  extra time: first run %+.1f ms, later run %+.1f ms\n' "$(echo "($first - $none) / 1000" | bc -l)" \
      "$(echo "($later - $none) / 1000" | bc -l)"
  else
    printf '  first run extra over a later run: %+.1f ms\n' "$(echo "($first - $later) / 1000" | bc -l)"
  fi
}

# flush_seconds CHANGE: the wall time of a later campnext from a copy of
# "campaign-later", warmed as above, after 6,000 files of 4 KB were written
# elsewhere on the same file system and left unflushed; with CHANGE "one",
# one skin the run erases holds bytes of the simulator's own, so the run
# keeps it.
flush_seconds() {
  local program=$build/campnext/campnext start end skin
  rm -rf "$sim" "$work/elsewhere"
  cp -a "$work/campaign-later" "$sim"
  (cd "$add" && env -u COMSPEC "$program" </dev/null >/dev/null) || true
  if [ "$1" = one ]; then
    skin=$(find "$sim" -maxdepth 1 -iname 'P*.TPC' | head -n 1)
    head -c 71680 /dev/urandom >"$skin"
  fi
  sync
  mkdir "$work/elsewhere"
  head -c $((6000 * 4096)) /dev/urandom | split -b 4096 -a 4 - "$work/elsewhere/f"
  start=$(date +%s%N)
  (cd "$add" && env -u COMSPEC "$program" </dev/null >/dev/null) || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

if [ -n "$flush" ]; then
  : >"$work/flush.none"
  : >"$work/flush.one"
  for i in $(seq 1 "$runs"); do
    flush_seconds none >>"$work/flush.none"
    flush_seconds one >>"$work/flush.one"
  done
  none=$(median <"$work/flush.none") one=$(median <"$work/flush.one")
  echo
  echo "== a later campnext while 6,000 files freshly written elsewhere wait, median of $runs runs"
  printf '  keeps nothing:          %6.1f ms\n' "$(echo "$none / 1000" | bc -l)"
  printf '  keeps one changed skin: %6.1f ms\n' "$(echo "$one / 1000" | bc -l)"
  awk -v a="$one" -v b="$none" 'BEGIN { printf "  ratio %.2f (target at most 1.10): %s\n", a / b, (a / b <= 1.10) ? "met" : "NOT met" }'
  exit 0
fi

echo "  daysetup's first run kept $kept files, and the add-on brought $brought (restore --status): store of $((store_kb / 1024)) MB"
bench daysetup "$work/daysetup.keys" fresh later
bench campnext "$work/campnext.keys" campaign-first campaign-later
exit 0
