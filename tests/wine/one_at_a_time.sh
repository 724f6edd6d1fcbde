#!/usr/bin/env bash
# One program at a time on a simulator folder, the Windows build under Wine:
# while a first program holds the folder (paused by the test hook
# KORVALE_TEST_PAUSE right after it locked the folder), a second one stops at
# once, whether its ListOR.fil writes the folder as the first's does, in
# other letter case or through a link: the fatal screen, status 2, the folder
# unchanged. Then the first runs to its end. Last, what a native program and
# a Windows one under Wine see of each other's lock, stated.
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

# A native restore holds the folder by flock(2), which no Windows program
# under Wine can see: Wine's lock is a mutex of its wineserver.
start_paused "$native/restore/restore" 'N'
status=0
(cd "$add" && printf 'N' | env -u COMSPEC timeout 120 wine "$build/restore/restore.exe" >"$work/out" 2>&1) ||
  status=$?
finish_first 0
if [[ $status == 2 ]] && [[ $(tr -d '\r' <"$work/out" | head -n 2) == "$locked" ]]; then
  echo "  a native program and a Windows one under Wine exclude each other"
else
  state "a native program's lock is not seen under Wine" "restore.exe ran while a native restore held the folder"
fi
echo "one program at a time under Wine: ok"
