#!/usr/bin/env bash
# Times full runs of daysetup and campnext on a realistic add-on against the
# same file work done with one cp or rm process per command line, and prints
# the median ratio program/reference and the programs' peak memory. It is a
# measurement: it exits 0 whether the targets are met or not.
#
#   bench.sh [--runs N] [--build-dir DIR] [--keep] [--scaling | --syscalls | --floor]
#     --runs N         timed runs of each program and of each reference (default 7, 3 with --scaling)
#     --build-dir DIR  build the programs in DIR (RelWithDebInfo) instead of the default preset
#     --keep           leave the work folder in place and print where it is
#     --scaling        instead, a table of the programs' times with 0 to 100,000 more entries
#                      in the simulator folder, and in the add-on folder
#     --syscalls       instead, the system calls of each run (strace -c -f) per file it copies
#     --floor          instead, the CPU time of later runs (the store made by a run before) on
#                      tmpfs against tools/floor, the same file work expanded to single files
#                      with nothing else, and the system calls per copied file of both
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/bench.sh [--runs N] [--build-dir DIR] [--keep] [--scaling | --syscalls | --floor]

Times full runs of daysetup and campnext on a realistic add-on, each on a
simulator folder laid out afresh (the add-on's stale files only, and with
6,000 files of the simulator's own besides), against the same file work done
with one cp or rm process per command line, and prints the median ratio and
the programs' peak memory.
  --runs N         timed runs of each program and of each reference (default 7, 3 with --scaling)
  --build-dir DIR  build the programs in DIR instead of the default preset
  --keep           leave the work folder in place and print where it is
  --scaling        instead, the programs' times with 0, 6,000, 20,000 and 100,000 more
                   files in the simulator folder, and in the add-on folder
  --syscalls       instead, the system calls of each run (strace -c -f) per file it copies
  --floor          instead, later runs (a run before made the store) on tmpfs against the
                   floor: the same file work expanded to single files, each written under a
                   temporary name and renamed, nothing else (tools/floor). The CPU time of the
                   whole process, median of RUNS alternating pairs, and the system calls per
                   copied file of both
EOF
}
runs='' build_dir='' keep='' mode=ratio
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) [ $# -ge 2 ] || { usage >&2; exit 2; }; runs=$2; shift ;;
    --build-dir) [ $# -ge 2 ] || { usage >&2; exit 2; }; build_dir=$2; shift ;;
    --keep) keep=1 ;;
    --scaling) mode=scaling ;;
    --syscalls) mode=syscalls ;;
    --floor) mode=floor ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
cd "$(dirname "$0")/.."
export LC_ALL=C
# shellcheck source=need.sh
. scripts/need.sh
need_packages
if [ -z "$runs" ]; then
  runs=7
  [ "$mode" != scaling ] || runs=3
fi
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "bench.sh: --runs needs a number of 1 or more" >&2; exit 2; }
case $mode in syscalls | floor) need_packages strace ;; esac
# shellcheck source=lib/median.sh
. scripts/lib/median.sh

# The targets: a run costs at most this share of a process per line, the
# large simulator folder at most this much more time than the small one, and
# the peak memory stays under this; at most this many system calls per
# copied file.
ratio_target=0.3 growth_target=1.2 memory_target_kb=8192 syscalls_target=10
# Against the floor: at most this share of its CPU time, and at most this
# many system calls per copied file more than it.
floor_target=1.10 floor_calls_target=2

echo "== Building"
if [ -n "$build_dir" ]; then
  [ -f "$build_dir/CMakeCache.txt" ] || cmake --preset default -B "$build_dir" >/dev/null
  cmake --build "$build_dir" --target daysetup campnext measure floor >/dev/null
else
  build_dir=build/default
  [ -f "$build_dir/CMakeCache.txt" ] || cmake --preset default >/dev/null
  cmake --build --preset default --target daysetup campnext measure floor >/dev/null
fi
build_dir=$(cd "$build_dir" && pwd)
daysetup=$build_dir/daysetup/daysetup
campnext=$build_dir/campnext/campnext
measure=$build_dir/tools/measure
floor=$build_dir/tools/floor

# The floor is timed on tmpfs, where the figures are CPU and not the disk.
where=${TMPDIR:-/tmp}
if [ "$mode" = floor ] && [ -z "${TMPDIR:-}" ] && [ "$(findmnt -no FSTYPE -T /dev/shm 2>/dev/null | head -n 1)" = tmpfs ]; then
  where=/dev/shm
fi
work=$(mktemp -d "$where/korvale-bench.XXXXXX")
if [ -n "$keep" ]; then trap 'echo "Work folder: $work"' EXIT; else trap 'rm -rf "$work"' EXIT; fi

# The add-on: 26 types of 3 skin sets of 12 files of 70 KB, 40 common files
# of 50 KB, 44 front lines. Its simulator folder holds what an earlier
# set-up left, as a first set-up meets it.
echo "== Laying out the add-on in $work ($({ findmnt -no FSTYPE -T "$work" 2>/dev/null || stat -f -c %T "$work"; } | head -n 1) file system)"
bash scripts/lay-out.sh --sets 3 --files-per-set 12 --set-file-size 71680 \
  --common-files 40 --common-size 51200 "$work" >/dev/null
sim=$work/EAW add=$work/KORVALE
# The Dunkirk run on the German side with the Gladiator replacement and random skins.
printf '28/05/40\nG\nC\nY\nR\n' >"$work/daysetup.keys"
: >"$work/campnext.keys"

# fill FOLDER COUNT [matching]: COUNT files of a simulator's own beside the
# add-on's ("Obj00001.dat"...), which no pattern of the programs matches;
# with "matching", one in 500 matches an ERASE pattern instead (12 of 6,000,
# two for each of daysetup's six patterns before the copies), which both the
# program and the reference erase.
fill() {
  local folder=$1 count=$2 matching=${3:-} i name
  local patterns=(P%05d.TPC P%05d.3DZ Hngr%05d.mpc Vcg_%05d.dat Mis%05d.flt Outsid%05d.mpc)
  for ((i = 1; i <= count; i++)); do
    if [ -n "$matching" ] && ((i % 500 == 0)); then
      # shellcheck disable=SC2059
      printf -v name "${patterns[i / 500 % ${#patterns[@]}]}" "$i"
    else
      printf -v name 'Obj%05d.dat' "$i"
    fi
    printf 'a file of the simulator: %s\n' "$name" >"$folder/$name"
  done
}

# The simulator folders a run starts from, kept aside: "small" as laid out,
# "large" with 6,000 files of the simulator's own besides.
cp -a "$sim" "$work/EAW.small"
cp -a "$sim" "$work/EAW.large"
fill "$work/EAW.large" 6000 matching

# A simulator folder laid out afresh: reset_simulator STATE.
reset_simulator() {
  rm -rf "$sim"
  cp -a "$work/EAW.$1" "$sim"
}

# later_simulator PROGRAM STATE: a simulator folder laid out afresh from
# STATE and set up once by PROGRAM (untimed), as a player's next run finds it:
# the store made, every file where a run left it.
later_simulator() {
  reset_simulator "$2"
  (cd "$add" && env -u COMSPEC "$1" <"$work/${1##*/}.keys" >/dev/null) ||
    echo "warning: ${1##*/} exited with status $? on its first run" >&2
}

# COMSPEC for recording: writes each command line to $KORVALE_BENCH_LOG and changes nothing.
cat >"$work/record.sh" <<'EOF'
#!/bin/sh
printf '%s\n' "$2" >>"$KORVALE_BENCH_LOG"
EOF
chmod +x "$work/record.sh"

# record NAME PROGRAM STATE [later]: the command lines of one run from STATE
# (with "later", from STATE set up once by PROGRAM), in $work/NAME.lines.
record() {
  local name=$1 program=$2
  if [ "${4:-}" = later ]; then later_simulator "$program" "$3"; else reset_simulator "$3"; fi
  : >"$work/$name.lines"
  # A later run sees that the recorded lines changed nothing (status 1);
  # its lines are recorded all the same.
  (cd "$add" && KORVALE_BENCH_LOG=$work/$name.lines COMSPEC=$work/record.sh "$program" <"$work/${program##*/}.keys" \
    >/dev/null) || [ "${4:-}" = later ] || echo "warning: $name exited with status $? while its lines were recorded" >&2
}

# The host path of a DOS operand of the recorded lines, from the add-on folder.
host_path() {
  local path=${1//\\//}
  [ "${path##*/}" != '*.*' ] || path="${path%'*.*'}*"
  echo "$path"
}

# The number of files the COPY lines of a recorded run copy.
copied_files() {
  (
    cd "$add"
    shopt -s nocaseglob nullglob
    count=0
    while read -r verb source rest; do
      [ "$verb" = COPY ] || continue
      pattern=$(host_path "$source")
      for file in $pattern; do [ ! -f "$file" ] || count=$((count + 1)); done
    done <"$1"
    echo "$count"
  )
}

# The path of the entry that a file name stands for in its folder: the one
# of the same name, else one that differs only in letter case (the programs
# replace that one), else the name itself.
existing_name() {
  local folder=${1%/*} name=${1##*/} entry
  [ "$folder" != "$1" ] || folder=.
  if [ ! -e "$1" ]; then
    for entry in "$folder"/*; do
      entry=${entry##*/}
      [ "${entry,,}" != "${name,,}" ] || { echo "$folder/$entry"; return; }
    done
  fi
  echo "$1"
}

# Turns recorded COPY and ERASE lines into a bash script with one cp or rm
# process per line, on the same folders (run from the add-on folder). Names
# match regardless of case, as the programs' do, and "*.*" stands for every file.
reference_script() {
  local lines=$1 script=$2 verb source destination rest
  {
    echo 'shopt -s nocaseglob nullglob'
    while read -r verb source destination rest; do
      [ -z "$rest" ] || { echo "bench.sh: unexpected line: $verb $source $destination $rest" >&2; exit 1; }
      source=$(host_path "$source") destination=${destination//\\//}
      case $verb in
        ERASE) echo "rm -f $source" ;;
        COPY)
          [ "${destination##*/}" != '*.*' ] || destination=${destination%'*.*'}
          if (cd "$add" && [ -d "$destination" ]); then
            echo "cp $source ${destination%/}/"
          else
            echo "cp $source $(cd "$add" && existing_name "$destination")"
          fi ;;
        *) echo "bench.sh: unexpected line: $verb $source" >&2; exit 1 ;;
      esac
    done <"$lines"
  } >"$script"
}

# What a simulator folder holds, names folded to lower case, with sizes.
contents() { (cd "$sim" && find . -maxdepth 1 -type f -printf '%f %s\n' | tr '[:upper:]' '[:lower:]' | sort -u); }

# timed PROGRAM STATE: one measured run from STATE: "wall CPU peak_KB status".
timed() {
  local program=$1
  reset_simulator "$2"
  sync
  (cd "$add" && env -u COMSPEC "$measure" "$work/${program##*/}.keys" "$work/${program##*/}.out" "$program")
}

# pairs NAME PROGRAM STATE: RUNS interleaved runs of the program and of its
# reference from STATE, one line each in $work/NAME.times: the program's
# wall time, CPU time, peak memory and status, and the reference's wall time.
pairs() {
  local name=$1 program=$2 state=$3 i result reference
  record "$name" "$program" "$state"
  reference_script "$work/$name.lines" "$work/$name.ref.sh"
  : >"$work/$name.times"
  for i in $(seq 1 "$runs"); do
    result=$(timed "$program" "$state")
    [ "${result##* }" = 0 ] || echo "warning: $name exited with status ${result##* }" >&2
    [ "$i" -gt 1 ] || contents >"$work/$name.program.contents"
    reset_simulator "$state"
    sync
    reference=$(cd "$add" && "$measure" /dev/null "$work/$name.ref.out" bash "$work/$name.ref.sh")
    [ "$i" -gt 1 ] || contents >"$work/$name.reference.contents"
    echo "$result ${reference%% *}" >>"$work/$name.times"
  done
  if [ "${result##* }" != 0 ]; then tail -n 20 "$work/${program##*/}.out" >&2; fi
  if ! cmp -s "$work/$name.program.contents" "$work/$name.reference.contents"; then
    echo "warning: the reference left other files than $name did:" >&2
    diff "$work/$name.program.contents" "$work/$name.reference.contents" | head -n 10 >&2 || true
  fi
}

# column NAME N: the median of column N of $work/NAME.times.
column() { awk -v n="$2" '{ print $n }' "$work/$1.times" | median; }
met() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "met" : "NOT met" }'; }

# bench PROGRAM TITLE: both cases for one program, and what they show.
bench() {
  local program=$1 name=${1##*/} state
  for state in small large; do pairs "$name.$state" "$program" "$state"; done
  local lines copies erases
  lines=$(wc -l <"$work/$name.small.lines")
  copies=$(grep -c '^COPY ' "$work/$name.small.lines" || true)
  erases=$(grep -c '^ERASE ' "$work/$name.small.lines" || true)
  echo
  echo "== $name, $2: $lines lines ($copies COPY, $erases ERASE), $(copied_files "$work/$name.small.lines") files copied, $runs runs"
  for state in small large; do
    local times=$work/$name.$state.times ratio peak_kb
    if [ "$state" = small ]; then echo "  the add-on's stale files only:"; else echo "  with 6,000 files of the simulator's own besides:"; fi
    awk '{ printf "    run %d: program %.3f s (CPU %.3f s), reference %.3f s, ratio %.2f, peak %d KB\n",
           NR, $1, $2, $5, $1 / $5, $3 }' "$times"
    ratio=$(awk '{ print $1 / $5 }' "$times" | median)
    peak_kb=$(awk '$3 > m { m = $3 } END { print m }' "$times")
    printf '    median: program %.3f s (CPU %.3f s), reference %.3f s; ratio %.2f (target at most %s): %s\n' \
      "$(column "$name.$state" 1)" "$(column "$name.$state" 2)" "$(column "$name.$state" 5)" \
      "$ratio" "$ratio_target" "$(met "$ratio" "$ratio_target")"
    awk -v m="$peak_kb" -v t="$memory_target_kb" \
      'BEGIN { printf "    peak memory (max RSS): %.1f MB (target under %d MB): %s\n", m / 1024, t / 1024, m < t ? "met" : "NOT met" }'
  done
  local growth
  growth=$(awk -v a="$(column "$name.large" 1)" -v b="$(column "$name.small" 1)" 'BEGIN { print a / b }')
  printf '  time with 6,000 files besides / stale files only: %.2f x (target at most %s): %s\n' \
    "$growth" "$growth_target" "$(met "$growth" "$growth_target")"
}

# scaling: the median time of RUNS runs of each program with COUNT more
# files in one folder, for each COUNT.
scaling() {
  local counts=(0 6000 20000 100000) count program where results=()
  cp -a "$work/EAW.small" "$work/EAW.base"
  for where in simulator add-on; do
    for count in "${counts[@]}"; do
      echo "  $count more files in the $where folder ..." >&2
      rm -rf "$work/EAW.small" && cp -a "$work/EAW.base" "$work/EAW.small"
      find "$add" -maxdepth 1 -name 'Obj*.dat' -delete
      if [ "$where" = simulator ]; then fill "$work/EAW.small" "$count"; else fill "$add" "$count"; fi
      for program in "$daysetup" "$campnext"; do
        local i times=() result
        for i in $(seq 1 "$runs"); do
          result=$(timed "$program" small)
          [ "${result##* }" = 0 ] || echo "warning: ${program##*/} exited with status ${result##* }" >&2
          times+=("$result")
        done
        results+=("$(printf '%s\n' "${times[@]}" | awk '{ print $1 }' | median) $(printf '%s\n' "${times[@]}" |
          awk '$3 > m { m = $3 } END { print m }')")
      done
    done
  done
  find "$add" -maxdepth 1 -name 'Obj*.dat' -delete
  echo
  echo "== time of a run (median of $runs) and peak memory, with files added that no pattern matches"
  printf '%-14s %-34s %-34s\n' "files added" "to the simulator folder" "to the add-on folder"
  printf '%-14s %-17s %-16s %-17s %-16s\n' "" daysetup campnext daysetup campnext
  local row column_index cell
  for row in "${!counts[@]}"; do
    printf '%-14s' "${counts[$row]}"
    for column_index in 0 1 2 3; do
      # results: simulator (each count: daysetup, campnext), then add-on.
      cell=${results[$((column_index / 2 * 2 * ${#counts[@]} + row * 2 + column_index % 2))]}
      awk -v t="${cell% *}" -v m="${cell#* }" 'BEGIN { printf " %-16s", sprintf("%.3f s, %.1f MB", t, m / 1024) }'
    done
    echo
  done
}

# syscalls PROGRAM STATE: the system calls of one run from STATE (strace -c
# -f: the program and any process it starts) per file it copies.
syscalls() {
  local program=$1 state=$2 name=${1##*/}.$2 copied total
  record "$name" "$program" "$state"
  copied=$(copied_files "$work/$name.lines")
  reset_simulator "$state"
  (cd "$add" && env -u COMSPEC strace -c -f -o "$work/$name.strace" "$program" <"$work/${program##*/}.keys" \
    >/dev/null) || echo "warning: $name exited with status $?" >&2
  total=$(awk '$NF == "total" { print $4 }' "$work/$name.strace")
  echo
  if [ "$state" = small ]; then state="the add-on's stale files only"; else state="with 6,000 files of the simulator's own besides"; fi
  awk -v t="$total" -v c="$copied" -v target="$syscalls_target" -v n="${program##*/}, $state" 'BEGIN {
    printf "== %s: %d system calls, %d files copied: %.1f a file (target at most %d): %s\n",
      n, t, c, t / c, target, (t / c <= target) ? "met" : "NOT met" }'
  echo "  calls  a file  errors  system call"
  awk -v c="$copied" '$1 ~ /^[0-9.]+$/ && $NF != "total" {
      errors = (NF == 6) ? $5 : 0
      printf "  %5d  %6.2f  %6d  %s\n", $4, $4 / c, errors, $NF }' "$work/$name.strace" | sort -k1,1nr | head -n 14
}

# season NAME PROGRAM STATE: STATE after a player's runs of PROGRAM, in
# $work/EAW.NAME.seasoned: ten runs, so that the store has seen the files of
# nearly every skin set its random draws pick (a run reads the digest of an
# add-on file it copies once, the first time it copies it).
season() {
  local i
  reset_simulator "$3"
  for i in $(seq 1 10); do
    (cd "$add" && env -u COMSPEC "$2" <"$work/${2##*/}.keys" >/dev/null) || true
  done
  rm -rf "$work/EAW.$1.seasoned"
  cp -a "$sim" "$work/EAW.$1.seasoned"
}

# floor_pairs NAME PROGRAM STATE: RUNS alternating pairs of a later run of
# the program and of the floor from the same folder, one line each in
# $work/NAME.times: the program's wall time, CPU time, peak memory and
# status, then the floor's. Each starts from STATE after a player's runs
# (season), copied afresh and run once more untimed, so that the files are
# as a run left them. The floor's plan is made (untimed) against the
# folder it runs on, from the lines the program runs there.
floor_pairs() {
  local name=$1 program=$2 i result floor_result state
  season "$name" "$program" "$3"
  state=$name.seasoned
  record "$name" "$program" "$state" later
  : >"$work/$name.times"
  for i in $(seq 1 "$runs"); do
    later_simulator "$program" "$state"
    sync
    result=$(cd "$add" && env -u COMSPEC "$measure" "$work/${program##*/}.keys" "$work/${program##*/}.out" "$program")
    [ "${result##* }" = 0 ] || echo "warning: $name exited with status ${result##* }" >&2
    [ "$i" -gt 1 ] || contents >"$work/$name.program.contents"
    later_simulator "$program" "$state"
    (cd "$add" && "$floor" plan "$work/$name.lines" >"$work/$name.plan")
    sync
    floor_result=$(cd "$add" && "$measure" /dev/null "$work/$name.floor.out" "$floor" run "$work/$name.plan")
    [ "${floor_result##* }" = 0 ] || { echo "warning: the floor of $name failed:" >&2; cat "$work/$name.floor.out" >&2; }
    [ "$i" -gt 1 ] || contents >"$work/$name.floor.contents"
    echo "$result $floor_result" >>"$work/$name.times"
  done
  if ! cmp -s "$work/$name.program.contents" "$work/$name.floor.contents"; then
    echo "warning: the floor left other files than $name did:" >&2
    diff "$work/$name.program.contents" "$work/$name.floor.contents" | head -n 10 >&2 || true
  fi
}

# floor_calls NAME PROGRAM STATE: the system calls (strace -c -f) of one
# later run of the program and of the floor, per copied file, in
# $work/NAME.calls: "CALL PROGRAM FLOOR" a line, the totals first.
floor_calls() {
  local name=$1 program=$2 state=$1.seasoned copied
  later_simulator "$program" "$state"
  (cd "$add" && env -u COMSPEC strace -c -f -o "$work/$name.strace" "$program" <"$work/${program##*/}.keys" \
    >/dev/null) || echo "warning: $name exited with status $?" >&2
  later_simulator "$program" "$state"
  (cd "$add" && "$floor" plan "$work/$name.lines" >"$work/$name.plan")
  copied=$(grep -c '^C' "$work/$name.plan" || true)
  (cd "$add" && strace -c -f -o "$work/$name.floor.strace" "$floor" run "$work/$name.plan")
  # strace -c rows: % time, seconds, usecs/call, calls, [errors,] syscall.
  awk -v c="$copied" '
    FNR == 1 { side++ }
    $1 ~ /^[0-9.]+$/ { calls[$NF] += 0; n[side, $NF] = $4; if (!($NF in order)) order[$NF] = $4 }
    END {
      printf "total %.2f %.2f %d\n", n[1, "total"] / c, n[2, "total"] / c, c
      for (k in calls) if (k != "total") printf "%s %.2f %.2f\n", k, n[1, k] / c, n[2, k] / c
    }' "$work/$name.strace" "$work/$name.floor.strace" >"$work/$name.calls.unsorted"
  { head -n 1 "$work/$name.calls.unsorted"; tail -n +2 "$work/$name.calls.unsorted" | sort -k2,2gr -k1,1; } >"$work/$name.calls"
}

# floor: the four later runs against the floor, then the system calls.
floor_bench() {
  local program state name rows=()
  for program in "$daysetup" "$campnext"; do
    for state in small large; do
      name=${program##*/}.$state
      floor_pairs "$name" "$program" "$state"
      rows+=("$name")
    done
  done
  echo
  echo "== later runs on $({ findmnt -no FSTYPE -T "$work" 2>/dev/null || stat -f -c %T "$work"; } | head -n 1) against the floor," \
    "CPU time of the whole process, median of $runs alternating pairs"
  printf '  %-34s %12s %12s %9s %9s %9s\n' run "program CPU" "floor CPU" ratio "wall" "peak MB"
  for name in "${rows[@]}"; do
    local pairs_file=$work/$name.times ratio label
    ratio=$(awk '{ print $2 / $6 }' "$pairs_file" | median)
    label=${name%.*}
    [ "${name##*.}" = small ] || label="$label, + 6,000 files"
    awk -v l="$label" -v r="$ratio" -v t="$floor_target" -v p="$(column "$name" 2)" -v f="$(column "$name" 6)" \
      -v w="$(awk '{ print $1 / $5 }' "$pairs_file" | median)" \
      -v m="$(awk '$3 > m { m = $3 } END { print m }' "$pairs_file")" \
      'BEGIN { printf "  %-34s %10.1f ms %10.1f ms %9.2f %8.2fx %9.1f  %s\n", l, p * 1000, f * 1000, r, w, m / 1024,
               (r <= t) ? "met" : "NOT met" }'
  done
  echo "  (ratio: program CPU / floor CPU, target at most $floor_target; wall: program / floor; peak memory target under $((memory_target_kb / 1024)) MB)"
  for name in "${rows[@]}"; do
    floor_calls "$name" "$build_dir/${name%.*}/${name%.*}" "${name##*.}"
    echo
    awk -v n="$name" -v t="$floor_calls_target" 'NR == 1 {
        printf "== system calls per copied file, a later %s (%d files copied): program %.2f, floor %.2f, %+.2f (target at most %+d): %s\n",
          n, $4, $2, $3, $2 - $3, t, ($2 - $3 <= t) ? "met" : "NOT met"
        printf "  %-22s %8s %8s\n", "system call", "program", "floor"
        next }
      NR <= 15 { printf "  %-22s %8.2f %8.2f\n", $1, $2, $3 }' "$work/$name.calls"
  done
}

case $mode in
  floor) floor_bench ;;
  ratio)
    bench "$daysetup" "Dunkirk, German side, Gladiator replaced, random skins"
    bench "$campnext" "from the same fresh layout"
    ;;
  scaling) scaling ;;
  syscalls)
    syscalls "$campnext" small
    syscalls "$campnext" large
    syscalls "$daysetup" small
    ;;
esac
exit 0
