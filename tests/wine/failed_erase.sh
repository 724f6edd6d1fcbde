#!/usr/bin/env bash
# A failed erase under Wine. The built-in ERASE erases a read-only file as
# any other (tests/wine/keep.sh); one whose attribute cannot be cleared (made
# immutable, which not even root may change) stays, and the run lists the
# ERASE line as failed with that cause and ends with status 1. Through
# cmd.exe (KORVALE_USE_COMSPEC=1) a plain read-only file stays ("Access
# denied") while cmd.exe says 0: the run lists that ERASE line as failed too.
#   failed_erase.sh WORK_FOLDER WINDOWS_BUILD
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

work=$1 build=$2
sim=$work/EAW add=$work/Korvale
trap 'chattr -i "$sim/Readonly.flt" 2>/dev/null || true' EXIT

# run_daysetup [SETTING]: the typical run, its screen in $work/screen.
run_daysetup() {
  status=0
  (cd "$add" && printf '12/05/40\nF\nC\nD\n' | env -u COMSPEC "$@" timeout 300 wine "$build/daysetup/daysetup.exe" \
    >"$work/out" 2>&1) || status=$?
  tr -d '\r' <"$work/out" >"$work/screen"
}

# The failed lines the closing screen lists, with their reasons.
failed_rows() { sed -n '/^ Warning : these commands failed, so some old files are still there :$/,/^$/p' "$work/screen"; }

fresh() {
  rm -rf "$work"
  bash "$wine_tests_dir/fixture.sh" "$work" EAW Korvale
  printf 'the player'\''s own flight model\r\n' >"$sim/Readonly.flt"
  chmod 0444 "$sim/Readonly.flt"
}

fresh
if chattr +i "$sim/Readonly.flt" 2>/dev/null; then
  run_daysetup
  chattr -i "$sim/Readonly.flt"
  [[ $status == 1 ]] || { cat "$work/screen" >&2; fail "built-in: exit status $status, not 1"; }
  [[ -e $sim/Readonly.flt ]] || fail "built-in: the immutable Readonly.flt was erased"
  failed_rows | grep -qxF "  ERASE $(dos_folder "$sim")*.flt" ||
    { cat "$work/screen" >&2; fail "built-in: the ERASE line of *.flt is not listed as failed"; }
  # The rows joined: the screen breaks a row after its 80th column.
  failed_rows | tr -d '\n' | grep -qF "Readonly.flt: The file is read-only, and its attribute could not be cleared" ||
    { cat "$work/screen" >&2; fail "built-in: the reason does not name the read-only file"; }
  echo "a read-only file the built-in ERASE cannot erase under Wine: ok"
else
  echo "(no immutable files here: the built-in's failed erase is left out)"
fi

fresh
run_daysetup KORVALE_USE_COMSPEC=1
[[ $status == 1 ]] || { cat "$work/screen" >&2; fail "cmd.exe: exit status $status, not 1"; }
[[ -e $sim/Readonly.flt ]] || fail "cmd.exe: Readonly.flt was erased: this Wine erases read-only files"
failed_rows | grep -qxF "  ERASE $(dos_folder "$sim")*.flt" ||
  { cat "$work/screen" >&2; fail "cmd.exe: the ERASE line of *.flt is not listed as failed"; }
echo "a read-only file that cmd.exe's ERASE leaves under Wine: ok"
