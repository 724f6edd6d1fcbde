#!/usr/bin/env bash
# Times full runs of daysetup and campnext on a realistic add-on against the
# same file work done with one cp or rm process per command line, and prints
# the median ratio program/reference and the programs' peak memory. It is a
# measurement: it exits 0 whether the targets are met or not.
#
#   bench.sh [--runs N] [--build-dir DIR] [--keep]
#     --runs N         timed runs of each program and of each reference (default 7)
#     --build-dir DIR  build the programs in DIR (RelWithDebInfo) instead of the default preset
#     --keep           leave the work folder in place and print where it is
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/bench.sh [--runs N] [--build-dir DIR] [--keep]

Times full runs of daysetup and campnext on a realistic add-on against the
same file work done with one cp or rm process per command line, and prints
the median ratio and the programs' peak memory.
  --runs N         timed runs of each program and of each reference (default 7)
  --build-dir DIR  build the programs in DIR instead of the default preset
  --keep           leave the work folder in place and print where it is
EOF
}
runs=7 build_dir='' keep=''
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) [ $# -ge 2 ] || { usage >&2; exit 2; }; runs=$2; shift ;;
    --build-dir) [ $# -ge 2 ] || { usage >&2; exit 2; }; build_dir=$2; shift ;;
    --keep) keep=1 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
cd "$(dirname "$0")/.."
export LC_ALL=C
. scripts/need.sh
need_packages
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "bench.sh: --runs needs a number of 1 or more" >&2; exit 2; }

ratio_target=0.5 memory_target_kb=8192

echo "== Building"
if [ -n "$build_dir" ]; then
  [ -f "$build_dir/CMakeCache.txt" ] || cmake --preset default -B "$build_dir" >/dev/null
  cmake --build "$build_dir" --target daysetup campnext measure >/dev/null
else
  build_dir=build/default
  [ -f "$build_dir/CMakeCache.txt" ] || cmake --preset default >/dev/null
  cmake --build --preset default --target daysetup campnext measure >/dev/null
fi
build_dir=$(cd "$build_dir" && pwd)
daysetup=$build_dir/daysetup/daysetup
campnext=$build_dir/campnext/campnext
measure=$build_dir/tools/measure

work=$(mktemp -d "${TMPDIR:-/tmp}/korvale-bench.XXXXXX")
if [ -n "$keep" ]; then trap 'echo "Work folder: $work"' EXIT; else trap 'rm -rf "$work"' EXIT; fi

echo "== Laying out the add-on in $work ($(findmnt -no FSTYPE -T "$work" 2>/dev/null || stat -f -c %T "$work") file system)"
bash scripts/lay-out.sh --sets 3 --files-per-set 12 --set-file-size 71680 \
  --common-files 40 --common-size 51200 "$work" >/dev/null
sim=$work/EAW add=$work/KORVALE
cp -a "$sim" "$work/EAW.fresh"
printf '28/05/40\nGCYR' >"$work/daysetup.keys" # German side, Dunkirk, Gladiator replacement, random skins
: >"$work/campnext.keys"

# COMSPEC for recording: writes each command line to $KORVALE_BENCH_LOG and changes nothing.
cat >"$work/record.sh" <<'EOF'
#!/bin/sh
printf '%s\n' "$2" >>"$KORVALE_BENCH_LOG"
EOF
chmod +x "$work/record.sh"

# The state a program starts from: "fresh" as laid out, "campaign" as daysetup left it.
reset_simulator() {
  rm -rf "$sim"
  cp -a "$work/EAW.$1" "$sim"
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
      source=${source//\\//} destination=${destination//\\//}
      [ "${source##*/}" != '*.*' ] || source="${source%'*.*'}*"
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

. scripts/lib/median.sh

# bench NAME PROGRAM START: records one run's lines, builds the reference,
# then times RUNS interleaved runs of each from the START state.
bench() {
  local name=$1 program=$2 start=$3 keys=$work/$1.keys i result reference
  reset_simulator "$start"
  : >"$work/$name.lines"
  (cd "$add" && KORVALE_BENCH_LOG=$work/$name.lines COMSPEC=$work/record.sh "$program" <"$keys" >/dev/null) ||
    echo "warning: $name exited with status $? while its lines were recorded" >&2
  reference_script "$work/$name.lines" "$work/$name.ref.sh"
  : >"$work/$name.times"
  for i in $(seq 1 "$runs"); do
    reset_simulator "$start"
    sync
    result=$(cd "$add" && env -u COMSPEC "$measure" "$keys" "$work/$name.out" "$program")
    [ "${result##* }" = 0 ] || echo "warning: $name exited with status ${result##* } (see its output below)" >&2
    [ "$i" -gt 1 ] || contents >"$work/$name.program.contents"
    reset_simulator "$start"
    sync
    reference=$(cd "$add" && "$measure" /dev/null "$work/$name.ref.out" bash "$work/$name.ref.sh")
    [ "$i" -gt 1 ] || contents >"$work/$name.reference.contents"
    echo "${result% *} ${reference%% *}" >>"$work/$name.times"
  done
  if [ "${result##* }" != 0 ]; then tail -n 20 "$work/$name.out" >&2; fi
  if ! cmp -s "$work/$name.program.contents" "$work/$name.reference.contents"; then
    echo "warning: the reference left other files than $name did:" >&2
    diff "$work/$name.program.contents" "$work/$name.reference.contents" | head -n 10 >&2 || true
  fi

  local lines copies erases program_s program_cpu_s reference_s ratio peak_kb
  lines=$(wc -l <"$work/$name.lines")
  copies=$(grep -c '^COPY ' "$work/$name.lines" || true)
  erases=$(grep -c '^ERASE ' "$work/$name.lines" || true)
  program_s=$(awk '{ print $1 }' "$work/$name.times" | median)
  program_cpu_s=$(awk '{ print $2 }' "$work/$name.times" | median)
  reference_s=$(awk '{ print $4 }' "$work/$name.times" | median)
  ratio=$(awk '{ print $1 / $4 }' "$work/$name.times" | median)
  peak_kb=$(awk '$3 > m { m = $3 } END { print m }' "$work/$name.times")
  echo
  echo "== $name: $lines lines ($copies COPY, $erases ERASE), $runs runs"
  awk '{ printf "  run %d: program %.3f s (CPU %.3f s), reference %.3f s, ratio %.2f, peak %d KB\n",
         NR, $1, $2, $4, $1 / $4, $3 }' \
    "$work/$name.times"
  printf '  median time: program %.3f s (CPU %.3f s), reference %.3f s\n' "$program_s" "$program_cpu_s" "$reference_s"
  awk -v r="$ratio" -v t="$ratio_target" \
    'BEGIN { printf "  median ratio program/reference: %.2f (target at most %s): %s\n", r, t, r <= t ? "met" : "NOT met" }'
  awk -v m="$peak_kb" -v t="$memory_target_kb" \
    'BEGIN { printf "  peak memory (max RSS): %.1f MB (target under %d MB): %s\n", m / 1024, t / 1024, m < t ? "met" : "NOT met" }'
}

bench daysetup "$daysetup" fresh
# campnext runs where daysetup has set up the simulator folder.
reset_simulator fresh
(cd "$add" && env -u COMSPEC "$daysetup" <"$work/daysetup.keys" >/dev/null) || true
cp -a "$sim" "$work/EAW.campaign"
bench campnext "$campnext" campaign
exit 0
