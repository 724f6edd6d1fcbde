#!/usr/bin/env bash
# A failed erase under Wine: a read-only file of the simulator's that an
# ERASE line takes stays ("Access denied"), and cmd.exe says 0; the run lists
# that ERASE line as failed and ends with status 1.
#   failed_erase.sh WORK_FOLDER WINDOWS_BUILD
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

work=$1 build=$2
bash "$wine_tests_dir/fixture.sh" "$work" EAW Korvale
sim=$work/EAW add=$work/Korvale
printf 'the player'\''s own flight model\r\n' >"$sim/Readonly.flt"
chmod 0444 "$sim/Readonly.flt"
status=0
(cd "$add" && printf '12/05/40\nF\nC\nD\n' | env -u COMSPEC timeout 300 wine "$build/daysetup/daysetup.exe" \
  >"$work/out" 2>&1) || status=$?
tr -d '\r' <"$work/out" >"$work/screen"
[[ $status == 1 ]] || { cat "$work/screen" >&2; fail "exit status $status, not 1"; }
[[ -e $sim/Readonly.flt ]] || fail "Readonly.flt was erased: this Wine erases read-only files"
sed -n '/^ Warning : these commands failed, so some old files are still there :$/,/^$/p' "$work/screen" |
  grep -qxF "  ERASE $(dos_folder "$sim")*.flt" ||
  { cat "$work/screen" >&2; fail "the ERASE line of *.flt is not listed as failed"; }
echo "a read-only file that ERASE leaves under Wine: ok"
