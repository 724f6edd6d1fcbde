#!/usr/bin/env bash
# Whole runs of the Windows programs under Wine, each compared with the run
# of the native build (no COMSPEC) on the same fixture: both carry out the
# lines with the built-in COPY and ERASE, and leave the same folder. With
# KORVALE_USE_COMSPEC=1 the Windows build hands the lines to Wine's cmd.exe
# instead, whose differences are stated:
#   e2e.sh WORK_FOLDER WINDOWS_BUILD NATIVE_BUILD
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

work=$1
daysetup_exe=$2/daysetup/daysetup.exe
campnext_exe=$2/campnext/campnext.exe
daysetup_native=$3/daysetup/daysetup
campnext_native=$3/campnext/campnext
warning=" Warning : these commands failed, so some files were not installed :"

# run_pair CASE SIM ADDON PROGRAM KEYS: lays out the fixture twice, runs the
# Windows program under Wine in CASE.w and the native one in CASE.n, from the
# add-on folder, with KEYS on standard input. Leaves the exit statuses in
# wine_rc and native_rc, the output in CASE.w.out and CASE.n.out.
run_pair() {
  local name=$1 sim=$2 addon=$3 program=$4 keys=$5
  local w="$work/$name.w" n="$work/$name.n"
  bash "$wine_tests_dir/fixture.sh" "$w" "$sim" "$addon"
  bash "$wine_tests_dir/fixture.sh" "$n" "$sim" "$addon"
  [[ -z ${prepare:-} ]] || { "$prepare" "$w/$sim" "$w/$addon" && "$prepare" "$n/$sim" "$n/$addon"; }
  local exe native
  if [[ $program == daysetup ]]; then exe=$daysetup_exe native=$daysetup_native; else exe=$campnext_exe native=$campnext_native; fi
  # COPYCMD=/-Y makes Wine's COPY ask before overwriting, as Windows' COPY
  # does under "/C"; the Windows build must still overwrite without a question.
  wine_rc=0
  # shellcheck disable=SC2086 # wine_env is empty or one setting
  (cd "$w/$addon" && printf '%b' "$keys" | env -u COMSPEC COPYCMD=/-Y ${wine_env:-} timeout 300 wine "$exe" \
    >"$w.out" 2>&1) || wine_rc=$?
  native_rc=0
  (cd "$n/$addon" && printf '%b' "$keys" | env -u COMSPEC timeout 60 "$native" >"$n.out" 2>&1) || native_rc=$?
  grep -q 'Overwrite' "$w.out" && fail "$name: COPY asked before overwriting"
  # Statuses that differ are checked by the caller; the output tells why.
  if [[ $wine_rc != "$native_rc" ]]; then
    echo "$name: exit status $wine_rc under Wine, $native_rc native; the end of Wine's output:" >&2
    tr -d '\r' <"$w.out" | tail -n 8 >&2
  fi
  return 0
}

same() { cmp -s "$1" "$2" || fail "$3"; }
# The rows of the output joined, so that a text the screen broke after its
# 80th column is found whole.
shows() {
  tr -d '\r\n' <"$1" | grep -qF -- "$2" && return 0
  echo "the end of $(basename "$1"):" >&2
  tail -n 25 "$1" >&2
  fail "$(basename "$1"): no \"$2\" in the output"
}

# --- the typical run: 12/05/40, French side, default skins -----------------
echo "-- daysetup: 12/05/40, F, C, D"
old_skin() { printf 'a renamed skin\n' >"$1/P51D.TPC_OLD"; }
prepare=old_skin
run_pair ty EAW Korvale daysetup '12/05/40\nF\nC\nD\n'
[[ $wine_rc == 0 && $native_rc == 0 ]] || fail "typical: exit status $wine_rc under Wine, $native_rc native"
# Long names only, on both builds: P51D.TPC_OLD stays.
bash "$wine_tests_dir/compare.sh" "$work/ty.w/EAW" "$work/ty.n/EAW"
[[ -f $work/ty.w/EAW/P51D.TPC_OLD ]] || fail "typical: P51D.TPC_OLD was erased under Wine"
echo "-- daysetup with KORVALE_USE_COMSPEC=1: Wine's cmd.exe carries out the lines"
wine_env=KORVALE_USE_COMSPEC=1
run_pair tc EAW Korvale daysetup '12/05/40\nF\nC\nD\n'
wine_env='' prepare=''
[[ $wine_rc == 0 && $native_rc == 0 ]] || fail "typical with cmd.exe: exit status $wine_rc under Wine, $native_rc native"
state "typical run through cmd.exe: ERASE Z:\\...\\EAW\\P*.TPC and P51D.TPC_OLD" \
  "Windows: erased where the volume keeps short names (P51D~1.TPC matches), kept where it keeps none" \
  "Wine: erased (it matches its generated short name P51D~XYZ.TPC)" \
  "the built-in commands (native build, Windows build by default): kept (long names only)"
bash "$wine_tests_dir/compare.sh" "$work/tc.w/EAW" "$work/tc.n/EAW" only-native:p51d.tpc_old
s=$work/ty.w/EAW a=$work/ty.w/Korvale
same "$s/Frntline.dat" "$a/Frntli03.dat" "typical: Frntline.dat is not Frntli03.dat"
same "$s/Main2.pic" "$a/Common/MainF.pic" "typical: Main2.pic is not MainF.pic"
same "$s/DNAMES.STR" "$a/Dnames.str" "typical: Dnames.str not installed over DNAMES.STR"
same "$s/Tarnames.str" "$a/Tarnames.str" "typical: Tarnames.str is not the add-on folder's"
same "$s/Targets.dat" "$a/Common/Targets.dat" "typical: Targets.dat is not Common's"
same "$s/PCommon.TPC" "$a/Common/PCommon.TPC" "typical: Common installed before the erases"
for folder in "${type_folders[@]}"; do
  same "$s/$folder.TPC" "$a/$folder/1/$folder.TPC" "typical: $folder has not set 1"
done
for gone in MainG.pic MainB.pic TargDunk.dat GridDunk.dat TarnDunk.str Dunk PSpare.TPC POld.3DZ \
  Hngr02.mpc Vcg_Old.dat Mission.flt Outsid1.mpc; do
  [[ ! -e $s/$gone ]] || fail "typical: $gone is still in the simulator folder"
done
shows "$work/ty.w.out" " Single missions on May 12th 1940 can now be played"

# --- Dunkirk: 30/05/40, British side, Gladiator replaced; blanks in folders --
echo "-- daysetup: 30/05/40, B, C, Y, D (folders \"EAW sim\" and \"Korvale add\")"
run_pair dk "EAW sim" "Korvale add" daysetup '30/05/40\nB\nC\nY\nD\n'
[[ $wine_rc == 0 && $native_rc == 0 ]] || fail "dunkirk: exit status $wine_rc under Wine, $native_rc native"
bash "$wine_tests_dir/compare.sh" "$work/dk.w/EAW sim" "$work/dk.n/EAW sim"
same "$work/dk.w/EAW sim/SP09.TPC" "$work/dk.w/Korvale add/SP09/4/SP09.TPC" "dunkirk: SP09 has not set 4"
shows "$work/dk.w.out" " Single missions on May 30th 1940 can now be played"
echo "-- the same through cmd.exe (KORVALE_USE_COMSPEC=1)"
wine_env=KORVALE_USE_COMSPEC=1
run_pair dc "EAW sim" "Korvale add" daysetup '30/05/40\nB\nC\nY\nD\n'
wine_env=''
s=$work/dc.w/EAW\ sim a=$work/dc.w/Korvale\ add
if wine_refuses_wildcard_destination; then
  state "Dunkirk run: COPY \"...\\Korvale add\\SP09\\4\\*.*\" \"...\\EAW sim\\*.*\" (the Gladiator set)" \
    "Windows: copies set 4 of SP09 under its own names; the run ends with status 0" \
    "Wine: \"Invalid name\", nothing copied: SP09.TPC and SP09_Nose.TPC keep set 1; the run shows" \
    "  the warning with this line and cmd.exe's last line as its reason, says the set-up is" \
    "  incomplete and ends with status 1" \
    "native build: as Windows"
  [[ $wine_rc == 1 && $native_rc == 0 ]] || fail "dunkirk through cmd.exe: exit status $wine_rc under Wine, $native_rc native"
  shows "$work/dc.w.out" "$warning"
  shows "$work/dc.w.out" "SP09\\4\\*.*\" \"Z:"
  shows "$work/dc.w.out" " The set-up of single missions on May 30th 1940 is incomplete:"
  # The reason row: cmd.exe's last line, indented below the failed line
  # (which the screen breaks, so the rows are joined).
  tr -d '\r\n' <"$work/dc.w.out" | grep -qE 'EAW sim\\\*\.\*"      [^ ]' ||
    fail "dunkirk through cmd.exe: no reason below the failed line"
  bash "$wine_tests_dir/compare.sh" "$work/dc.w/EAW sim" "$work/dc.n/EAW sim" \
    "differs:sp09.tpc" "differs:sp09_nose.tpc"
  same "$s/SP09.TPC" "$a/SP09/1/SP09.TPC" "dunkirk through cmd.exe: SP09 has not set 1 under Wine"
  same "$work/dc.n/EAW sim/SP09.TPC" "$work/dc.n/Korvale add/SP09/4/SP09.TPC" \
    "dunkirk through cmd.exe: the native build did not install SP09 set 4"
else
  [[ $wine_rc == 0 && $native_rc == 0 ]] || fail "dunkirk through cmd.exe: exit status $wine_rc under Wine, $native_rc native"
  bash "$wine_tests_dir/compare.sh" "$work/dc.w/EAW sim" "$work/dc.n/EAW sim"
  same "$s/SP09.TPC" "$a/SP09/4/SP09.TPC" "dunkirk through cmd.exe: SP09 has not set 4"
  shows "$work/dc.w.out" " Single missions on May 30th 1940 can now be played"
fi
same "$s/Targets.dat" "$a/Common/TargDunk.dat" "dunkirk: Targets.dat is not TargDunk.dat"
same "$s/Griddata.dat" "$a/Common/GridDunk.dat" "dunkirk: Griddata.dat is not GridDunk.dat"
same "$s/Tarnames.str" "$a/Common/TarnDunk.str" "dunkirk: Tarnames.str is not TarnDunk.str"
same "$s/Frntline.dat" "$a/Frntli15.dat" "dunkirk: Frntline.dat is not Frntli15.dat"
same "$s/Main2.pic" "$a/Common/MainB.pic" "dunkirk: Main2.pic is not MainB.pic"

# --- campnext: every set count 1, the player flies HURR, template CareerGA --
echo "-- campnext: set counts of 1"
run_pair cn EAW Korvale campnext ''
[[ $wine_rc == 0 && $native_rc == 0 ]] || fail "campaign: exit status $wine_rc under Wine, $native_rc native"
bash "$wine_tests_dir/compare.sh" "$work/cn.w/EAW" "$work/cn.n/EAW"
s=$work/cn.w/EAW a=$work/cn.w/Korvale
# CareerGA gives the player's own type set 2; every other type draws from 1.
same "$s/HURR.TPC" "$a/HURR/2/HURR.TPC" "campaign: HURR has not set 2"
for folder in P38H P47C SP09 109E H111; do
  same "$s/$folder.TPC" "$a/$folder/1/$folder.TPC" "campaign: $folder has not set 1"
done
for gone in PSpare.TPC POld.3DZ; do
  [[ ! -e $s/$gone ]] || fail "campaign: $gone is still in the simulator folder"
done
[[ -e $s/Hngr02.mpc && -e $s/Frntline.dat ]] || fail "campaign: erased more than P*.TPC and P*.3DZ"
shows "$work/cn.w.out" "Flying Officer Jan Kowal"
shows "$work/cn.w.out" "May 20th 1940"

# --- a copy that fails: the front line of 12/05/40 is missing ---------------
echo "-- daysetup: a missing front-line file"
no_front_line() { rm "$2/Frntli03.dat"; }
prepare=no_front_line
run_pair fc EAW Korvale daysetup '12/05/40\nF\nC\nD\n'
prepare=
[[ $wine_rc == 1 && $native_rc == 1 ]] || fail "failing: exit status $wine_rc under Wine, $native_rc native"
shows "$work/fc.w.out" "$warning"
shows "$work/fc.w.out" "  COPY $(dos_folder "$work/fc.w/Korvale")Frntli03.dat"
bash "$wine_tests_dir/compare.sh" "$work/fc.w/EAW" "$work/fc.n/EAW"
same "$work/fc.w/EAW/Frntline.dat" "$work/fc.n/EAW/Frntline.dat" "failing: Frntline.dat changed"
shows "$work/fc.w/EAW/Frntline.dat" "old Frntline.dat"

# --- --dry-run after a set-up: nothing changes, the store included ---------
echo "-- daysetup.exe --dry-run and campnext.exe -n after a set-up"
# Every entry with its size, modification time and bytes.
tree_state() { (cd "$1" && find . -printf '%P|%y|%s|%T@\n' -type f -exec md5sum {} + | LC_ALL=C sort); }
d=$work/dr
bash "$wine_tests_dir/fixture.sh" "$d" EAW Korvale
(cd "$d/Korvale" && printf '12/05/40\nF\nC\nD\n' | env -u COMSPEC timeout 300 wine "$daysetup_exe" >"$d.out" 2>&1) ||
  fail "dry run: the set-up before it failed"
[[ -d "$d/EAW/Korvale originals" ]] || fail "dry run: the set-up kept nothing"
before=$(tree_state "$d")
# The full listing goes to a file outside the folders, named as Windows names it.
listing=$(dos_folder "$work")dr-listing.txt
for run in "daysetup_exe --dry-run=$listing 12/05/40\nG\nC\nR\n" "campnext_exe -n "; do
  read -r exe flag keys <<<"$run"
  rc=0
  (cd "$d/Korvale" && printf '%b' "$keys" | env -u COMSPEC timeout 300 wine "${!exe}" "$flag" >"$d.out" 2>&1) ||
    rc=$?
  [[ $rc == 0 ]] || fail "dry run: $exe $flag: exit status $rc"
  shows "$d.out" " This was a dry run: nothing was changed or kept."
  shows "$d.out" " Every line and what it would change"
  tr -d '\r' <"$d.out" | grep -qE '^ In all: [0-9]+ files? added' || fail "dry run: $exe $flag: no totals"
  [[ "$(tree_state "$d")" == "$before" ]] || fail "dry run: $exe $flag changed the folders or the store"
done
shows "$work/dr-listing.txt" "P*.TPC"
shows "$work/dr-listing.txt" " In all: "

# --- campnext with a save folder that does not exist ------------------------
echo "-- campnext: a save folder that does not exist"
no_save_folder() { write_folder_text "$2/ListOR.fil" save "$(dos_folder "$(dirname "$1")/No Save")"; }
prepare=no_save_folder
run_pair ns EAW Korvale campnext ''
prepare=
[[ $wine_rc == 2 && $native_rc == 2 ]] || fail "no save folder: exit status $wine_rc under Wine, $native_rc native"
shows "$work/ns.w.out" "Path not found"
shows "$work/ns.w.out" "Hit any key to return to system"
bash "$wine_tests_dir/compare.sh" "$work/ns.w/EAW" "$work/ns.n/EAW"
[[ -e $work/ns.w/EAW/PSpare.TPC ]] || fail "no save folder: something was erased"

# --- a "%" in a folder name: cmd.exe would expand %OS% inside the lines ------
echo "-- daysetup: a simulator folder named E%OS%W"
run_pair pp 'E%OS%W' Korvale daysetup '12/05/40\nF\nC\nD\n'
[[ $wine_rc == 0 && $native_rc == 0 ]] || fail "percent, built-in: exit status $wine_rc under Wine, $native_rc native"
bash "$wine_tests_dir/compare.sh" "$work/pp.w/E%OS%W" "$work/pp.n/E%OS%W"
echo "-- the same through cmd.exe (KORVALE_USE_COMSPEC=1)"
wine_env=KORVALE_USE_COMSPEC=1
run_pair pc 'E%OS%W' Korvale daysetup '12/05/40\nF\nC\nD\n'
wine_env=''
[[ $wine_rc == 2 && $native_rc == 0 ]] || fail "percent: exit status $wine_rc under Wine, $native_rc native"
shows "$work/pc.w.out" "The simulator folder in ListOR.fil holds \"%\""
shows "$work/pc.w.out" "The command interpreter would expand it in the command lines, even in quotes."
[[ ! -e $work/pc.w/EWindows_NTW ]] || fail "percent: the lines went to EWindows_NTW"
shows "$work/pc.w/E%OS%W/Frntline.dat" "old Frntline.dat"
shows "$work/pc.n/E%OS%W/Frntline.dat" "front line of day 03"

# --- the console: the typical run typed into Wine's console ----------------
if command -v tmux >/dev/null; then
  echo "-- daysetup on Wine's console: 12/05/40, arrow up, F1, x, f, c, d"
  socket="korvale-wine-$$"
  trap 'tmux -L "$socket" kill-server 2>/dev/null || true' EXIT
  w=$work/co.w
  bash "$wine_tests_dir/fixture.sh" "$w" EAW Korvale
  old_skin "$w/EAW"
  # The pane is the 80-column screen the programs are made for.
  tmux -L "$socket" new-session -d -x 80 -y 40 -c "$w/Korvale" \
    "env -u COMSPEC COPYCMD=/-Y wine '$daysetup_exe'; echo \"exit status \$?\"; sleep 600"
  screen_shows() {  # screen_shows TEXT: waits up to 60 s for TEXT on the screen
    for _ in $(seq 1 120); do
      tmux -L "$socket" capture-pane -p | grep -qF -- "$1" && return 0
      sleep 0.5
    done
    tmux -L "$socket" capture-pane -p >&2
    fail "console: no \"$1\" on the screen"
  }
  screen_shows "and press the Enter key ?"
  tmux -L "$socket" send-keys '12/05/40' Enter
  screen_shows "side ?"
  # Keys of the wrong kind are passed over; f answers in either case.
  tmux -L "$socket" send-keys Up F1 x f
  screen_shows "or continue <C> ?"
  tmux -L "$socket" send-keys c
  screen_shows "use the skins used as default in careers <D> ?"
  tmux -L "$socket" send-keys d
  screen_shows "exit status"
  tmux -L "$socket" capture-pane -p -e >"$w.screen"
  tmux -L "$socket" kill-server
  plain_screen=$(sed 's/\x1b\[[0-9;]*m//g' "$w.screen")
  grep -qx "exit status 0" <<<"$plain_screen" || fail "console: $(tail -n 3 <<<"$plain_screen")"
  # A row filled to the 80th column is followed directly by the next row.
  [[ $(sed -n 2p <<<"$plain_screen") == "  ******"* && $(sed -n 3p <<<"$plain_screen") == "  *****    K O R V A L E"* ]] ||
    fail "console: the banner rows are not where they belong: $(head -n 5 <<<"$plain_screen")"
  grep -qF " Single missions on May 12th 1940 can now be played" <<<"$plain_screen" ||
    fail "console: no closing line"
  # The stars in green, the subtitle in red, the title in light grey.
  grep -q $'\x1b\\[32m  \\*\\*\\*\\*\\*' "$w.screen" || fail "console: the stars are not green"
  grep -q $'\x1b\\[31m                    SINGLE MISSIONS SETUP' "$w.screen" || fail "console: the subtitle is not red"
  bash "$wine_tests_dir/compare.sh" "$w/EAW" "$work/ty.n/EAW"
else
  echo "-- (no tmux: the console run is left out)"
fi
