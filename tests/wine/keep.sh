#!/usr/bin/env bash
# The keep and restore of the Windows build under Wine, its built-in COPY and
# ERASE running the lines: a simulator folder of the simulator's own files
# (every erase pattern, the player's own flight models, names in other letter
# case, a hidden file and a read-only file, which ERASE *.flt takes like any
# other, "P51D.TPC_OLD", which ERASE P*.TPC leaves, as it matches long names
# only, and "pcommon.tpc", which ERASE P*.TPC
# takes and the add-on then brings back as "PCommon.TPC": on Wine's drives,
# which ignore letter case, one file), several daysetup runs and campnext;
# the run log, runs.log in the store, written through the Win32 file work, and
# --status, which changes nothing;
# then restore.exe: N changes nothing but the log, Y brings back the start, name for
# name, byte for byte, modification times, permission bits and the hidden
# attribute, and the store goes.
# The store's list is read with the native tools/write_list.
#   keep.sh WORK_FOLDER WINDOWS_BUILD NATIVE_BUILD
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=../e2e/keep_lib.sh
. "$wine_tests_dir/../e2e/keep_lib.sh"

work=$1
build=$2
list_tool=$3/tools/write_list
bash "$wine_tests_dir/fixture.sh" "$work" EAW Korvale
sim=$work/EAW add=$work/Korvale
store=$(store_of "$sim")

i=0
for name in MyModel.flt "My Model.flt" Modèle.flt Hidden.flt Readonly.flt PSTUKA.TPC P51D.TPC_OLD Hngr03.MPC \
  VCG_X.DAT Outsid02.mpc PHURR.3DZ pcommon.tpc; do
  printf 'the simulator'\''s own %s\r\n\000\032\377\n' "$name" >"$sim/$name"
done
wine_hide "$sim/Hidden.flt"
chmod 0444 "$sim/Readonly.flt"
# Times to the 100 nanoseconds that Windows keeps.
for name in "$sim"/*; do
  [[ -f $name ]] || continue
  i=$((i + 1))
  touch -d "@$((1500000000 + i * 3600)).$(printf '%07d' $((i * 1234567 % 10000000)))" "$name"
done
state_of "$sim" >"$work/start"

wine_run() {  # wine_run PROGRAM KEYS [STATUS...]: from the add-on folder, under Wine
  local program=$1 keys=$2 status=0
  shift 2
  (cd "$add" && printf '%b' "$keys" | env -u COMSPEC timeout 300 wine "$build/$program/$program.exe" \
    >"$work/out" 2>&1) || status=$?
  local wanted
  for wanted in "${@:-0}"; do [[ $status == "$wanted" ]] && return 0; done
  cat "$work/out" >&2
  fail "$program.exe '$keys': exit status $status"
}

echo "-- daysetup.exe and campnext.exe, several runs"
wine_run daysetup '12/05/40\nF\nC\nD\n'
[[ -f $store/manifest.txt ]] || fail "no store after the first run"
for gone in Readonly.flt Hidden.flt; do
  [[ ! -e $sim/$gone ]] || fail "ERASE *.flt left $gone"
done
[[ -f $sim/P51D.TPC_OLD ]] || fail "ERASE P*.TPC took P51D.TPC_OLD"
wine_run daysetup '20/05/40\nG\nC\nR\n'
wine_run daysetup '28/05/40\nB\nC\nY\nR\n'
wine_run campnext ''
wine_run campnext ''
wine_run daysetup '01/06/40\nF\nC\nN\nD\n'
expect_consistent_store "$sim" "$work/start" "after the runs under Wine"
for name in MyModel.flt "My Model.flt" Modèle.flt Readonly.flt Hidden.flt PSTUKA.TPC FRNTLINE.DAT pcommon.tpc; do
  listed -i "kept $name" "$store/manifest.txt" || fail "$name was not kept"
done
[[ -e $sim/PCommon.TPC && ! -e $sim/pcommon.tpc ]] || fail "the add-on's PCommon.TPC is not in place of pcommon.tpc"
listed "kept P51D.TPC_OLD" "$store/manifest.txt" && fail "P51D.TPC_OLD was kept, as if a line changed it"

echo "-- the run log and --status"
log=$store/runs.log
[[ $(grep -c ': started, version ' "$log") == 6 ]] || fail "the run log does not hold the six runs: $(cat "$log")"
[[ $(grep -cE ' (daysetup|campnext): finished' "$log") == 6 ]] || fail "the run log does not end the six runs"
grep -q $'\r' "$log" && fail "the run log has Windows line ends"
grep -qF 'campnext: sets up: The campaign mission of ' "$log" || fail "the run log lacks what campnext set up"
before=$(state_of "$sim")
(cd "$add" && timeout 60 wine "$build/daysetup/daysetup.exe" --status </dev/null >"$work/out" 2>&1) ||
  fail "daysetup.exe --status: exit status $?"
[[ $(state_of "$sim") == "$before" ]] || fail "--status changed the simulator folder or its store"
tr -d '\r' <"$work/out" | grep -qx ' Set up now: Single missions on June 1st 1940, French side, Gladiator 1 kept,' ||
  fail "--status: $(cat "$work/out")"
tr -d '\r' <"$work/out" | grep -qx ' by daysetup on .*, which finished' || fail "--status: $(cat "$work/out")"

echo "-- restore.exe"
without_log() { state_of "$sim" | grep -v '^Korvale originals/runs\.log|'; }
before=$(without_log)
wine_run restore 'xN'
[[ $(without_log) == "$before" ]] || fail "N changed the simulator folder"
tail -n 1 "$log" | grep -q ' restore: finished' || fail "the run log does not say restore finished"
kept=$( (cd "$add" && timeout 60 wine "$build/restore/restore.exe" --status </dev/null 2>&1) | count_in_status kept)
wine_run restore 'Y'
tr -d '\r' <"$work/out" | grep -q " The simulator's own files are back: $kept files put back, " ||
  fail "no closing line: $(tr -d '\r' <"$work/out" | tail -n 5)"
# expect_state compares names exactly: pcommon.tpc is back under its own
# spelling, and not erased as "the other spelling" PCommon.TPC after it.
expect_state "$sim" "$work/start" "after restore.exe"
wine_hidden "$sim/Hidden.flt" || fail "Hidden.flt is no longer hidden"
[[ $(stat -c %a "$sim/Readonly.flt") == 444 ]] || fail "Readonly.flt is no longer read-only"
wine_run restore ''
tr -d '\r' <"$work/out" | grep -q ' There is nothing to restore' || fail "a second restore found something"
echo "keep and restore under Wine: ok ($kept files kept and put back)"
