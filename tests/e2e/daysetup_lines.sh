#!/usr/bin/env bash
# The exact lines of the typical run, as an interpreter named by COMSPEC gets
# them, with a simulator folder whose name holds a blank.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
program=$1
lay_out --simulator "C:\\Program Files\\EAW\\" --addon "C:\\EAW\\KORVALE\\"
# The folders must exist: drive C: of a Wine prefix of the scratch folder.
export WINEPREFIX=$scratch/wine
mkdir -p "$WINEPREFIX/dosdevices" "$scratch/c/Program Files/EAW" "$scratch/c/EAW/KORVALE"
ln -s "$scratch/c" "$WINEPREFIX/dosdevices/c:"
write_simulator_program "$scratch/c/Program Files/EAW"
export KORVALE_RECORD=$scratch/lines
status=0
printf '12/05/40\nF\nC\nD\n' | (cd "$scratch/KORVALE" && COMSPEC="$here/record.sh" "$program" >"$scratch/out") ||
  status=$?
[ $status = 0 ] || fail "exit status $status"
diff -u "$here/expected/daysetup-typical.lines" "$scratch/lines" || fail "the lines differ"
echo "daysetup lines: ok"
