#!/usr/bin/env bash
# A Dunkirk run on the German side with keys from a pipe: the Gladiator
# replacement and random skins. No escape sequence reaches the output.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
program=$1
lay_out
eaw=$scratch/EAW add=$scratch/KORVALE
status=0
printf '28/05/40\nG\nC\nY\nR\n' | (cd "$add" && env -u COMSPEC "$program" >"$scratch/out") || status=$?
[ $status = 0 ] || fail "exit status $status"
! grep -q $'\e' "$scratch/out" || fail "escape sequences in piped output"
grep -qx ' Single missions on May 28th 1940 can now be played' "$scratch/out" || fail "no closing line"

same_file "$add/Frntli13.dat" "$eaw/FRNTLINE.DAT"
same_file "$add/Common/TargDunk.dat" "$eaw/Targets.dat"
same_file "$add/Common/GridDunk.dat" "$eaw/Griddata.dat"
same_file "$add/Common/TarnDunk.str" "$eaw/Tarnames.str"
same_file "$add/Common/MainG.pic" "$eaw/Main2.pic"
same_file "$add/SP09/4/PSP09.TPC" "$eaw/PSP09.TPC"
[ -z "$(find "$eaw" -maxdepth 1 -iname '*dunk.*')" ] || fail "a Dunkirk file is left"
for picture in MainF.pic MainB.pic; do
  [ ! -e "$eaw/$picture" ] || fail "another side's picture $picture is left"
done
# The German list randomises the allied types; the German flyable ones keep
# set 1 (SP09 has the Gladiator's set, above).
for f in "${type_folders[@]}"; do
  case $f in
    SP09) ;;
    P47C | 109E | 109G | 109K | 110C | 110G | 190A | 190D) same_file "$add/$f/1/P$f.TPC" "$eaw/P$f.TPC" ;;
    *) case $(head -n 1 "$eaw/P$f.TPC") in "Korvale stand-in: $f skin set "[123]) ;; *) fail "P$f.TPC" ;; esac ;;
  esac
done
echo "daysetup piped Dunkirk run: ok"
