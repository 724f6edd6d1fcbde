#!/usr/bin/env bash
# A front-line file missing from the add-on: the copy fails, the rest is
# installed, the closing screen names the line and why it failed, says the
# set-up is incomplete, and the status is 1; the screen fits 80x25.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
program=$1
lay_out
rm "$scratch/KORVALE/Frntli03.dat"
status=0
printf '12/05/40\nF\nC\nD\n' | (cd "$scratch/KORVALE" && env -u COMSPEC "$program" >"$scratch/out") || status=$?
[ $status = 1 ] || fail "exit status $status, not 1"
grep -qx 'File not found - .\\Frntli03.dat' "$scratch/out" || fail "no message for the missing file"
tail -n 10 "$scratch/out" | diff -u - <(cat <<'END'
 The set-up of single missions on May 12th 1940 is incomplete:
 some lines failed, see them below.


 Warning : these commands failed, so some files were not installed :
  COPY .\Frntli03.dat ..\EAW\Frntline.dat
      File not found - .\Frntli03.dat
 Check that the add-on folder holds all its files, then run daysetup again.

  Check your six !     _________________________       Orvandel
END
) || fail "the closing screen differs"
[ -e "$scratch/EAW/PH111.TPC" ] || fail "the lines after the failed one did not run"
echo "daysetup failed copy: ok"
