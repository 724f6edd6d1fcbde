#!/usr/bin/env bash
# The keep and restore on real folders: a simulator folder of the simulator's
# own files, several daysetup runs (each side, a Dunkirk day with the
# replacement, random skins), campnext several times, daysetup again; runs
# on names the store knows leave it as it is; then restore: N changes
# nothing, Y brings the folder back to its start, name for name, byte for
# byte, with its modification times and permission bits, and the store goes.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
keep_scripts_start "$@"

run "$daysetup" '12/05/40\nF\nC\nD\n'
[ -f "$store/manifest.txt" ] || fail "no store after the first run"
listed "kept MyModel.flt" "$store/manifest.txt" || fail "the player's MyModel.flt was not kept"
! listed -i "brought Frntline.dat" "$store/manifest.txt" || fail "FRNTLINE.DAT noted as brought"
expect_consistent_store "$eaw" "$scratch/start" "after the first run"
run "$daysetup" '20/05/40\nG\nC\nR\n'
run "$daysetup" '28/05/40\nB\nC\nY\nR\n'
for _ in 1 2 3; do run "$campnext" ''; done
run "$daysetup" '01/06/40\nF\nC\nN\nD\n'
expect_consistent_store "$eaw" "$scratch/start" "after the runs"
# Every file of the start that the runs changed or erased is kept.
changed=$(diff <(grep -v '^Korvale originals' "$scratch/start") <(state_of "$eaw" | grep -v '^Korvale originals') |
  sed -n 's/^< \([^|]*\)|.*/\1/p' || true)
[ -n "$changed" ] || fail "the runs changed nothing"
while IFS= read -r name; do
  listed "kept $name" "$store/manifest.txt" || fail "$name changed but was not kept"
done <<<"$changed"

# Runs whose names the store knows keep nothing more: the kept files and the
# names stay as they are (a version of an add-on file not written before is
# noted, and the digests of what was read are kept).
keeps_of() { state_of "$store/files"; list_names "$store/manifest.txt"; }
keeps_of >"$scratch/store"
runs=$(grep -c ': started, version ' "$store/runs.log")
run "$daysetup" '12/05/40\nF\nC\nD\n'
run "$campnext" ''
diff -u "$scratch/store" <(keeps_of) || fail "a run on known names kept something more"
[ "$(grep -c ': started, version ' "$store/runs.log")" -eq $((runs + 2)) ] || fail "the run log lacks the two runs"
tail -n 1 "$store/runs.log" | grep -qE ' campnext: finished' || fail "the run log does not say campnext finished"

state_of "$eaw" | grep -v '^Korvale originals/runs\.log|' >"$scratch/set-up"
run "$restore" 'xqN'
grep -q ' Restore <Y> or leave everything as it is <N> ? ' "$scratch/out" || fail "no question"
diff -u "$scratch/set-up" <(state_of "$eaw" | grep -v '^Korvale originals/runs\.log|') ||
  fail "N changed the simulator folder"
tail -n 1 "$store/runs.log" | grep -q ' restore: finished' || fail "the run log does not say restore finished"

kept=$(store_count kept)
run "$restore" 'Y'
grep -q " Restore will put back $kept of the simulator's own files" "$scratch/out" || fail "no count of $kept files"
grep -q " The simulator's own files are back: $kept files put back, " "$scratch/out" || fail "no closing line"
expect_state "$eaw" "$scratch/start" "after restore"

run "$restore" ''
grep -qx " There is nothing to restore: this simulator folder holds no files" "$scratch/out" ||
  fail "a second restore found something"
expect_state "$eaw" "$scratch/start" "after a second restore"
echo "keep and restore round trip: ok ($kept files kept, $(wc -l <<<"$changed") changed by the runs)"
