#!/usr/bin/env bash
# Changes made between runs are kept, not lost: after a first daysetup a patch
# installs a new Targets.dat, the player puts a new MyModel.flt (which every
# set-up erases) and a file of their own under a name the add-on brought;
# then more runs, and restore. The folder is as it would be without the
# add-on: the start, with the patch's Targets.dat, the new MyModel.flt and
# the player's own file in place.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
daysetup=$1 campnext=$2 restore=$3
lay_out
eaw=$scratch/EAW add=$scratch/KORVALE
own_files "$eaw"
state_of "$eaw" >"$scratch/start"
store=$(store_of "$eaw")

run() {  # run PROGRAM KEYS: from the add-on folder, keys piped, without COMSPEC
  local status=0
  printf '%b' "$2" | (cd "$add" && env -u COMSPEC "$1" >"$scratch/out") || status=$?
  [ "$status" = 0 ] || { cat "$scratch/out" >&2; fail "$(basename "$1") '$2': exit status $status"; }
}

run "$daysetup" '12/05/40\nF\nC\nD\n'
brought=''
while IFS= read -r name; do
  [ -f "$eaw/$name" ] && { brought=$name; break; }
done < <(sed -n 's/^brought //p' "$store/manifest.txt")
[ -n "$brought" ] || fail "the first run brought no file"
# The changes, each with its own bytes and time.
mkdir "$scratch/changes"
printf 'a patch'\''s Targets.dat\n' >"$scratch/changes/Targets.dat"
printf 'a new flight model\n' >"$scratch/changes/MyModel.flt"
printf 'the player'\''s own %s\n' "$brought" >"$scratch/changes/$brought"
touch -d @1600000000.5 "$scratch/changes"/*
cp -p "$scratch/changes"/* "$eaw/"
# The start as it would be without the add-on, changes included.
{
  grep -v -e '^Targets.dat|' -e '^MyModel.flt|' "$scratch/start"
  state_of "$scratch/changes"
} | LC_ALL=C sort >"$scratch/expected"

run "$daysetup" '20/05/40\nG\nC\nR\n'
run "$campnext" ''
run "$daysetup" '28/05/40\nB\nC\nY\nR\n'
run "$restore" 'Y'
grep -q " The simulator's own files are back: " "$scratch/out" || fail "no closing line: $(tail -n 3 "$scratch/out")"
expect_state "$eaw" "$scratch/expected" "after restore"
echo "changes between runs: ok (the player's own $brought kept in place)"
