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
keep_scripts_start "$@"

run "$daysetup" '12/05/40\nF\nC\nD\n'
brought=''
while IFS= read -r name; do
  [ -f "$eaw/$name" ] && { brought=$name; break; }
done < <(list_names "$store/manifest.txt" | sed -n 's/^brought //p')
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

# What the add-on wrote is told by its bytes: the folder copied to a new disk
# (every file new, dated by the copy) and one file touched, after a set-up
# and again after another; restore still brings back every file of the start
# (bytes, names, permission bits), and leaves none of the add-on's.
rm -rf "$eaw"
mkdir "$eaw"
own_files "$eaw"
bytes_of() { state_of "$1" | awk -F'|' '$2 == "f" { print $1 "|" $3 "|" $6 } $2 == "d" { print $1 "|d" }'; }
bytes_of "$eaw" >"$scratch/start-bytes"
copy_to_new_disk() { cp -r "$eaw" "$eaw.new" && rm -rf "$eaw" && mv "$eaw.new" "$eaw"; }
run "$daysetup" '12/05/40\nF\nC\nD\n'
copy_to_new_disk
front=$(find "$eaw" -maxdepth 1 -iname frntline.dat)
[ -n "$front" ] || fail "no front line after a set-up"
touch "$front"
run "$daysetup" '20/05/40\nG\nC\nR\n'
copy_to_new_disk
run "$restore" 'Y'
grep -q " The simulator's own files are back: " "$scratch/out" || fail "no closing line: $(tail -n 3 "$scratch/out")"
[ ! -e "$store" ] || fail "the store is still there after a copied folder's restore"
diff -u "$scratch/start-bytes" <(bytes_of "$eaw") || fail "a copied folder's restore did not bring back the start"
echo "a folder copied to a new disk and a touched file: ok"
