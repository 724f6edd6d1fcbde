#!/usr/bin/env bash
# The typical run on a real terminal: 12/05/40, French side, continue,
# default skins; then the simulator folder holds exactly what the lines imply.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
program=$1
lay_out
eaw=$scratch/EAW add=$scratch/KORVALE

start_on_terminal "$program"
wait_for "press the Enter key ?"
type_keys "12/05/40" Enter
wait_for "side ?"
type_keys x Up 7 F
wait_for "or continue <C> ?"
type_keys r d C
wait_for "default in careers <D> ?"
type_keys q a c D
[ "$(exit_status)" = 0 ] || fail "exit status $(cat "$scratch/status")"
expect_screen daysetup-typical.screen
screen_with_colours | grep -qF $'\e[31m                    SINGLE MISSIONS SETUP' || fail "the subtitle is not red"

# The stale files of the six erase patterns are gone, the pictures of the two
# other sides and every Dunkirk file too; the stale front line, written in
# capitals, was overwritten in place.
diff -u "$here/expected/daysetup-typical.files" <(names_in "$eaw") || fail "the simulator folder differs"
same_file "$add/Frntli03.dat" "$eaw/FRNTLINE.DAT"
same_file "$add/Common/MainF.pic" "$eaw/Main2.pic"
same_file "$add/Common/MainF.pic" "$eaw/MainF.pic"
same_file "$add/Tarnames.str" "$eaw/Tarnames.str"
same_file "$add/Dnames.str" "$eaw/Dnames.str"
for f in "${type_folders[@]}"; do
  same_file "$add/$f/1/P$f.TPC" "$eaw/P$f.TPC"
  same_file "$add/$f/1/P$f.3DZ" "$eaw/P$f.3DZ"
done
echo "daysetup typical run: ok"
