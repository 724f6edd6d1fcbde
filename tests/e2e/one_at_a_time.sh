#!/usr/bin/env bash
# One program at a time on a simulator folder: while a first program holds
# the folder (paused by the test hook KORVALE_TEST_PAUSE right after it
# locked the folder), a second one, whatever its folder text ("..\EAW\", a
# link, the full path), stops at once: the fatal screen, status 2, the folder
# and the store unchanged. The first then runs to its end; a killed first
# leaves no lock behind; the round trip stays byte-exact (no lock file).
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
keep_scripts_start "$@"
# Two more add-on folders that name the same simulator folder otherwise.
ln -s EAW "$scratch/link"
bash "$root/scripts/lay-out.sh" --simulator "..\\..\\link\\" "$scratch/b" >/dev/null
by_link=$scratch/b/KORVALE
by_path=$add
if [ ${#eaw} -lt 59 ]; then
  bash "$root/scripts/lay-out.sh" --simulator "$eaw/" "$scratch/c" >/dev/null
  by_path=$scratch/c/KORVALE
fi
locked=" Another set-up or restore is running on this simulator folder: let it end, then
 run this program again."
pause=$scratch/pause
mkdir "$pause"

# run FOLDER PROGRAM KEYS WANTED_STATUS: keep_lib.sh's, from one of the
# add-on folders.
run() {
  local status=0
  printf '%b' "$3" | (cd "$1" && env -u COMSPEC "$2" >"$scratch/out" 2>&1) || status=$?
  [ "$status" = "$4" ] || { cat "$scratch/out" >&2; fail "$(basename "$2") '$3': exit status $status, not $4"; }
}

# start_paused PROGRAM KEYS: the first program, in the background, paused
# once it holds the lock.
first=
trap '[ -z "$first" ] || kill -KILL "$first" 2>/dev/null; rm -rf "$scratch"' EXIT
start_paused() {
  rm -f "$pause/paused" "$pause/go"
  printf '%b' "$2" >"$scratch/first-keys"
  (cd "$add" && KORVALE_TEST_PAUSE="locked:$pause" exec env -u COMSPEC "$1" <"$scratch/first-keys" \
    >"$scratch/first-out" 2>&1) &
  first=$!
  for _ in $(seq 1 100); do
    [ -e "$pause/paused" ] && return 0
    sleep 0.1
  done
  cat "$scratch/first-out" >&2
  fail "$(basename "$1") never reached the pause"
}

# finish_first WANTED_STATUS: lets the first program go on to its end.
finish_first() {
  local status=0
  touch "$pause/go"
  wait "$first" || status=$?
  first=
  [ "$status" = "$1" ] || { cat "$scratch/first-out" >&2; fail "the first program: exit status $status, not $1"; }
}

# second FOLDER PROGRAM: stops at once, and changes nothing.
second() {
  local before
  before=$(state_of "$eaw")
  run "$1" "$2" ' ' 2
  # The stream terminal wraps at 80 columns as the console does.
  [ "$(head -n 2 "$scratch/out")" = "$locked" ] || { cat "$scratch/out" >&2; fail "$(basename "$2") from $1: not the message of a locked folder"; }
  grep -qx 'Hit any key to return to system' "$scratch/out" || fail "$(basename "$2"): no key wait"
  [ "$(state_of "$eaw")" = "$before" ] || fail "$(basename "$2") from $1 changed the simulator folder"
}

start_paused "$daysetup" '12/05/40\nF\nC\nD\n'
second "$add" "$daysetup"
second "$by_link" "$daysetup"
second "$by_path" "$campnext"
second "$add" "$restore"
finish_first 0
grep -q ' can now be played' "$scratch/first-out" || fail "the first daysetup did not end its set-up"

start_paused "$campnext" ''
second "$by_link" "$daysetup"
second "$add" "$restore"
finish_first 0

start_paused "$restore" 'Y'
second "$add" "$restore"
second "$by_path" "$daysetup"
finish_first 0
expect_state "$eaw" "$scratch/start" "after the restore"

# A run killed while it holds the folder leaves no lock behind.
start_paused "$daysetup" '12/05/40\nF\nC\nD\n'
kill -KILL "$first" 2>/dev/null
wait "$first" 2>/dev/null || true
first=
run "$by_link" "$daysetup" '12/05/40\nF\nC\nD\n' 0
run "$add" "$restore" 'Y' 0
expect_state "$eaw" "$scratch/start" "after a killed run and a restore"
echo "one program at a time: ok"
