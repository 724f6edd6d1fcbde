#!/usr/bin/env bash
# --dry-run after a set-up: the same questions, the lines with what each would
# change and the totals, status 0, and the simulator folder and its store of
# originals byte for byte as they were, with their times and permission bits.
#   dry_run.sh PROGRAM
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
program=$1
name=$(basename "$program")
lay_out --player-type 16 --template CareerGA
eaw=$scratch/EAW add=$scratch/KORVALE
own_files "$eaw"
keys='12/05/40\nF\nC\nD\n'
[ "$name" = daysetup ] || keys=''

# A real run first, so there is a store to leave alone.
(cd "$add" && printf '%b' "$keys" | env -u COMSPEC "$program" >"$scratch/out") || fail "the real run failed"
[ -d "$(store_of "$eaw")" ] || fail "the real run kept nothing"
state_of "$eaw" >"$scratch/eaw-before"
state_of "$add" >"$scratch/add-before"

for flag in --dry-run -n; do
  status=0
  (cd "$add" && printf '%b' "$keys" | env -u COMSPEC "$program" "$flag" >"$scratch/out") || status=$?
  [ $status = 0 ] || fail "$flag: exit status $status"
  grep -qx '  ERASE .*P\*\.TPC' "$scratch/out" || fail "$flag: no ERASE of the skins listed"
  # The skins the ERASE removed come back as added, not overwritten.
  grep -q '^      adds .*P.*\.TPC' "$scratch/out" || fail "$flag: the skins copied back are not listed as added"
  grep -qE '^ In all: [0-9]+ files? added, [0-9]+ overwritten, [1-9][0-9]* erased' "$scratch/out" ||
    fail "$flag: no totals"
  grep -qx ' This was a dry run: nothing was changed or kept.' "$scratch/out" || fail "$flag: no word of the dry run"
  ! grep -q 'can now be played\|is now ready to be played' "$scratch/out" || fail "$flag: it claims a set-up"
  diff -u "$scratch/eaw-before" <(state_of "$eaw") || fail "$flag: the simulator folder or its store changed"
  diff -u "$scratch/add-before" <(state_of "$add") || fail "$flag: the add-on folder changed"
done
echo "$name dry run: ok"
