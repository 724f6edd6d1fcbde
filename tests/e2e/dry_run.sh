#!/usr/bin/env bash
# --dry-run after a set-up: the same questions, a summary of what the lines
# would change (the totals, the files now there that they would erase),
# status 0, and the simulator folder and its store of originals byte for byte
# as they were, with their times and permission bits; with --dry-run=FILE the
# lines with what each would change in FILE, never inside the folders; the
# summary fits an 80x25 terminal with its headline.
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
# A file of the player's put in since, which the lines would erase.
own=Photos.flt
[ "$name" = daysetup ] || own=Passport.tpc
echo "the player's own" >"$eaw/$own"
state_of "$eaw" >"$scratch/eaw-before"
state_of "$add" >"$scratch/add-before"

# unchanged WHEN: the folders are as they were.
unchanged() {
  diff -u "$scratch/eaw-before" <(state_of "$eaw") || fail "$1: the simulator folder or its store changed"
  diff -u "$scratch/add-before" <(state_of "$add") || fail "$1: the add-on folder changed"
}

for flag in --dry-run -n "--dry-run=$scratch/listing.txt"; do
  status=0
  (cd "$add" && printf '%b' "$keys" | env -u COMSPEC "$program" "$flag" >"$scratch/out") || status=$?
  [ $status = 0 ] || fail "$flag: exit status $status"
  grep -qE '^ In all: [0-9]+ files? added, [0-9]+ overwritten, [1-9][0-9]* erased' "$scratch/out" ||
    fail "$flag: no totals"
  # The player's own files that the lines erase are named.
  grep -qx ' Files now in the EAW folder that it would erase (the store keeps them):' "$scratch/out" ||
    fail "$flag: no files of the folder named"
  grep -q "^   .*$own" "$scratch/out" || fail "$flag: $own is not named among the files it would erase"
  grep -qx ' The skin sets were drawn at random: the real run draws them again.' "$scratch/out" ||
    [ "$name" = daysetup ] || fail "$flag: no word of the random draws"
  grep -qx ' This was a dry run: nothing was changed or kept.' "$scratch/out" || fail "$flag: no word of the dry run"
  ! grep -q 'can now be played\|is now ready to be played' "$scratch/out" || fail "$flag: it claims a set-up"
  unchanged "$flag"
done
# The full listing: every line with what it would change.
grep -qx ' Every line and what it would change is in '"$scratch"'/listing.txt.' "$scratch/out" ||
  fail "the screen does not say where the listing is"
grep -qx '  ERASE .*P\*\.TPC' "$scratch/listing.txt" || fail "no ERASE of the skins listed"
# The skins the ERASE removed come back as added, not overwritten.
grep -q '^      adds .*P.*\.TPC' "$scratch/listing.txt" || fail "the skins copied back are not listed as added"
grep -qE '^ In all: ' "$scratch/listing.txt" || fail "no totals in the listing"

# Never inside the folders a dry run leaves untouched: refused before the
# first question, nothing written.
for inside in "$add/listing.txt" "$eaw/listing.txt" "$eaw/SAVE/listing.txt"; do
  status=0
  (cd "$add" && printf ' ' | env -u COMSPEC "$program" "--dry-run=$inside" >"$scratch/out") || status=$?
  [ $status = 2 ] || fail "--dry-run=$inside: exit status $status, not 2"
  grep -qx "The listing cannot be written to $inside" "$scratch/out" || { cat "$scratch/out" >&2; fail "$inside: no refusal"; }
  ! grep -q 'Enter the date' "$scratch/out" || fail "$inside: refused after the first question"
  unchanged "--dry-run=$inside"
done

# On a terminal of 80x25 the summary stands whole, its headline on top.
tmux -L "$socket" -f /dev/null new-session -d -s run -x 80 -y 25 \
  "cd '$add' && env -u COMSPEC TERM=xterm '$program' -n; echo \$? >'$scratch/status'; sleep 60"
if [ "$name" = daysetup ]; then
  wait_for "press the Enter key"
  type_keys "12/05/40" Enter
  wait_for "side ?"
  type_keys F
  wait_for "continue <C>"
  type_keys C
  wait_for "careers <D>"
  type_keys D
fi
wait_for "Check your six"
screen_text | grep -q '^ *A dry run of the ' || { screen_text >&2; fail "the headline scrolled off the screen"; }
screen_text | grep -qx ' This was a dry run: nothing was changed or kept.' || fail "the summary is not whole"
echo "$name dry run: ok"
