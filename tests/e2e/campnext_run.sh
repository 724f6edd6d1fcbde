#!/usr/bin/env bash
# A campnext run on a real terminal, from the add-on folder, whose ListOR.fil
# is also the LISTOR.fil that names the career template. The player flies the
# 109E (type 16) in the template CareerGA, so the 109E gets set 2 every time.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
program=$1
lay_out --player-type 16 --template CareerGA
eaw=$scratch/EAW add=$scratch/KORVALE

start_on_terminal "$program"
wait_for "Orvandel"
[ "$(exit_status)" = 0 ] || fail "exit status $(cat "$scratch/status")"
expect_screen campnext-run.screen

[ ! -e "$eaw/PTEST.TPC" ] || fail "the stale PTEST.TPC is still there"
[ ! -e "$eaw/Ptest.3DZ" ] || fail "the stale Ptest.3DZ is still there"
for stale in Hngr01.mpc Vcg_01.dat mission1.flt Outsid01.mpc MainF.pic FRNTLINE.DAT; do
  [ -e "$eaw/$stale" ] || fail "campnext erased $stale, which is not its to erase"
done
same_file "$add/109E/2/P109E.TPC" "$eaw/P109E.TPC"
same_file "$add/109E/2/P109E.3DZ" "$eaw/P109E.3DZ"
for f in "${type_folders[@]}"; do
  [ "$f" != 109E ] || continue
  installed=$(head -n 1 "$eaw/P$f.TPC")
  case $installed in
    "Korvale stand-in: $f skin set "[123]) ;;
    *) fail "P$f.TPC holds '$installed'" ;;
  esac
  [ "$installed" = "$(head -n 1 "$eaw/P$f.3DZ")" ] || fail "the two files of $f come from different sets"
done
[ "$(names_in "$eaw/SAVE")" = CareerXX.sve ] || fail "the save folder changed"

# Again without the campaign files: the run stops before anything changes,
# and no campaign file is created.
rm "$add/CareerXX.sve" "$add/CareerXX.fil" "$eaw/SAVE/CareerXX.sve" "$scratch/status"
before=$(cd "$eaw" && find . -type f -exec cksum {} + | LC_ALL=C sort)
tmux -L "$socket" kill-server
socket=$socket-again
start_on_terminal "$program"
wait_for "Hit any key to return to system"
screen_text | grep -qx "There is no campaign of the add-on in .*: start one in EAW first\." ||
  fail "no message for the missing campaign"
type_keys Space
[ "$(exit_status)" = 2 ] || fail "exit status $(cat "$scratch/status") without campaign files"
[ "$(cd "$eaw" && find . -type f -exec cksum {} + | LC_ALL=C sort)" = "$before" ] ||
  fail "the simulator folder changed without a campaign"
! names_in "$add" | grep -qi '^career' || fail "a campaign file was created in the add-on folder"
echo "campnext run: ok"
