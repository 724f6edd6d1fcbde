#!/usr/bin/env bash
# The failure screens on a real terminal of 80x25, whole: campnext with two
# skin folders missing from the add-on keeps its headline and the pilot's
# rank on the screen and says nothing of running EAW; daysetup with many
# failed lines keeps its headline and counts the lines that have no room;
# folders too long for the lines get the advice that works natively (move
# the folders), not a short name.
#   failure_screens.sh DAYSETUP CAMPNEXT
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
daysetup=$1 campnext=$2

# on_terminal PROGRAM: PROGRAM on a fresh 80x25 terminal in the add-on folder.
on_terminal() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -f "$scratch/status"
  tmux -L "$socket" -f /dev/null new-session -d -s run -x 80 -y 25 \
    "cd '$scratch/KORVALE' && env -u COMSPEC TERM=xterm '$1'; echo \$? >'$scratch/status'; sleep 60"
}

# shows TEXT: the screen shows a row that holds TEXT.
shows() { screen_text | grep -qF -- "$1" || { screen_text >&2; fail "the screen does not show: $1"; }; }

lay_out --player-type 16 --template CareerGA
rm -r "$scratch/KORVALE/HURR" "$scratch/KORVALE/190A"
on_terminal "$campnext"
wait_for "Orvandel"
[ "$(exit_status)" = 1 ] || fail "campnext: exit status $(cat "$scratch/status"), not 1"
shows "The set-up of the next mission is incomplete: see the failed lines below."
shows "RANK & NAME"
shows "COPY .\\HURR\\"
shows "COPY .\\190A\\"
! screen_text | grep -q "run EAW" || fail "campnext advises to run EAW on an incomplete set-up"

lay_out
for f in HURR 190A 109E 109G P38H P38J P47C P47D; do rm -r "$scratch/KORVALE/$f"; done
on_terminal "$daysetup"
wait_for "press the Enter key"
type_keys "12/05/40" Enter
wait_for "side ?"
type_keys F
wait_for "continue <C>"
type_keys C
wait_for "careers <D>"
type_keys D
wait_for "Orvandel"
[ "$(exit_status)" = 1 ] || fail "daysetup: exit status $(cat "$scratch/status"), not 1"
shows "The set-up of single missions on May 12th 1940 is incomplete:"
screen_text | grep -qE '^  \.\.\. and [0-9]+ more lines: runs.log in Korvale originals tells every line\.$' ||
  { screen_text >&2; fail "the lines that have no room are not counted"; }

# Folders too long for the lines: both written in full, through links.
long=$(printf 'S%.0s' $(seq 1 35))
lay_out --simulator "$scratch/$long/" --addon "$scratch/A$long/"
ln -s EAW "$scratch/$long"
ln -s KORVALE "$scratch/A$long"
on_terminal "$daysetup"
wait_for "Hit any key to return to system"
shows "The folders in ListOR.fil are too long for a command line:"
shows "Move the simulator and add-on folders to a shorter path, and write it in"
! screen_text | grep -q "8.3 short name (such" || fail "the advice names a short name"
type_keys Space
[ "$(exit_status)" = 2 ] || fail "too long: exit status $(cat "$scratch/status"), not 2"
echo "failure screens at 80x25: ok"
