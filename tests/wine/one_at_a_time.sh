#!/usr/bin/env bash
# One program at a time on a simulator folder, the Windows build under Wine:
# while a first program holds the folder (paused by the test hook
# KORVALE_TEST_PAUSE right after it locked the folder), a second one stops at
# once, whether its ListOR.fil writes the folder as the first's does, in
# other letter case or through a link: the fatal screen, status 2, the folder
# unchanged. Then the first runs to its end. Last, a native program and a
# Windows one under Wine, and Windows ones of two Wine prefixes, on one
# folder at once.
#   one_at_a_time.sh WORK_FOLDER WINDOWS_BUILD NATIVE_BUILD
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=../e2e/keep_lib.sh
. "$wine_tests_dir/../e2e/keep_lib.sh"

work=$1 build=$2 native=$3
bash "$wine_tests_dir/fixture.sh" "$work" EAW Korvale
sim=$work/EAW add=$work/Korvale
ln -s EAW "$work/link"
# Add-on folders whose ListOR.fil names the same simulator folder otherwise.
for other in lower link; do
  bash "$wine_tests_dir/fixture.sh" "$work/$other" EAW Korvale
done
lower_text=$(dos_folder "$sim" | tr '[:upper:]' '[:lower:]')
write_list_file "$work/lower/Korvale/ListOR.fil" CareerGA "$lower_text" "$(dos_folder "$work/Save")" \
  "$(dos_folder "$work/lower/Korvale")"
write_list_file "$work/link/Korvale/ListOR.fil" CareerGA "$(dos_folder "$work/link")" "$(dos_folder "$work/Save")" \
  "$(dos_folder "$work/link/Korvale")"
pause=$work/pause
mkdir "$pause"
locked=" Another set-up or restore is running on this simulator folder: let it end, then
 run this program again."

first=
trap '[ -z "$first" ] || kill -KILL "$first" 2>/dev/null || true' EXIT
# start_paused COMMAND KEYS: the first program (a Windows one through wine, or
# a native one), from the add-on folder in the background, paused once it
# holds the lock.
start_paused() {
  local at=$pause
  [[ $1 != wine\ * ]] || at=$(dos_folder "$pause")
  rm -f "$pause/paused" "$pause/go"
  printf '%b' "$2" >"$work/first-keys"
  # shellcheck disable=SC2086 # COMMAND is "wine PROGRAM" or "PROGRAM"
  (cd "$add" && KORVALE_TEST_PAUSE="locked:$at" exec env -u COMSPEC $1 <"$work/first-keys" \
    >"$work/first-out" 2>&1) &
  first=$!
  for _ in $(seq 1 300); do
    [[ -e $pause/paused ]] && return 0
    sleep 0.1
  done
  cat "$work/first-out" >&2
  fail "$1 never reached the pause"
}

finish_first() {  # finish_first STATUS...: lets the first program go on to its end
  local status=0 wanted
  touch "$pause/go"
  wait "$first" || status=$?
  first=
  for wanted in "$@"; do [[ $status == "$wanted" ]] && return 0; done
  cat "$work/first-out" >&2
  fail "the first program: exit status $status"
}

second() {  # second ADDON PROGRAM: stops at once and changes nothing
  local before status=0
  before=$(state_of "$sim")
  (cd "$1" && printf ' ' | env -u COMSPEC timeout 120 wine "$build/$2/$2.exe" >"$work/out" 2>&1) || status=$?
  [[ $status == 2 ]] || { cat "$work/out" >&2; fail "$2.exe from $1: exit status $status, not 2"; }
  [[ $(tr -d '\r' <"$work/out" | head -n 2) == "$locked" ]] ||
    { cat "$work/out" >&2; fail "$2.exe from $1: not the message of a locked folder"; }
  [[ $(state_of "$sim") == "$before" ]] || fail "$2.exe from $1 changed the simulator folder"
}

start_paused "wine $build/daysetup/daysetup.exe" '12/05/40\nF\nC\nD\n'
second "$add" daysetup
second "$work/lower/Korvale" restore
second "$work/link/Korvale" campnext
finish_first 0
[[ -f $(store_of "$sim")/manifest.txt ]] || fail "the first daysetup.exe kept nothing"

start_paused "wine $build/restore/restore.exe" 'Y'
second "$work/link/Korvale" daysetup
second "$add" restore
finish_first 0
[[ ! -e $(store_of "$sim") ]] || fail "the first restore.exe left the store"

# Across builds and Wine prefixes: every build also locks one byte of the
# simulator's EAW.EXE (Wine makes a Windows program's lock of it a POSIX
# record lock), so a native program and a Windows one under Wine, and the
# programs of two Wine prefixes (two wineservers, whose mutexes do not meet),
# exclude each other.
# second_native ADDON PROGRAM: as second, the native build.
second_native() {
  local before status=0
  before=$(state_of "$sim")
  (cd "$1" && printf ' ' | env -u COMSPEC timeout 120 "$native/$2/$2" >"$work/out" 2>&1) || status=$?
  [[ $status == 2 ]] || { cat "$work/out" >&2; fail "native $2 from $1: exit status $status, not 2"; }
  [[ $(head -n 2 "$work/out") == "$locked" ]] || { cat "$work/out" >&2; fail "native $2: not the message of a locked folder"; }
  [[ $(state_of "$sim") == "$before" ]] || fail "native $2 from $1 changed the simulator folder"
}
other_prefix=$work/prefix2
trap '[ -z "$first" ] || kill -KILL "$first" 2>/dev/null || true; WINEPREFIX=$other_prefix wineserver -k 2>/dev/null || true' EXIT
WINEPREFIX=$other_prefix wineboot -i >/dev/null 2>&1
WINEPREFIX=$other_prefix wineserver -w
echo "-- a native program holds the folder: the Windows ones under Wine wait their turn"
start_paused "$native/restore/restore" 'N'
second "$add" restore
second "$work/link/Korvale" daysetup
finish_first 0
echo "-- a Windows program under Wine holds it: the native ones wait their turn"
start_paused "wine $build/daysetup/daysetup.exe" '12/05/40\nF\nC\nD\n'
second_native "$add" restore
second_native "$work/lower/Korvale" campnext
echo "-- and so do the Windows programs of another Wine prefix"
WINEPREFIX=$other_prefix second "$add" daysetup
finish_first 0
WINEPREFIX=$other_prefix wineserver -k 2>/dev/null || true
# The lock leaves no trace: EAW.EXE as the fixture made it, no new name.
[[ $(tr -d '\r' <"$sim/EAW.exe" | head -n 1) == "old EAW.exe" ]] || fail "EAW.exe changed"
echo "one program at a time under Wine: ok"
