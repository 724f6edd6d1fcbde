#!/usr/bin/env bash
# What stops a run before its first question, on a real terminal of 80x25:
# a simulator folder without EAW.EXE (the set-ups stop, restore does not
# look for it), an interpreter named by COMSPEC that cannot start, a campaign
# file of the add-on that is missing; each with status 2 and the folder as it
# was. And the lock names its holder from the run log: a restore stopped
# (SIGSTOP, as Ctrl-Z stops it) in the middle of its work.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
keep_scripts_start "$@"

# on_terminal PROGRAM [VARIABLE=VALUE...]: PROGRAM on a fresh 80x25 terminal
# in the add-on folder, without COMSPEC unless one is given.
on_terminal() {
  local program=$1
  shift
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -f "$scratch/status"
  tmux -L "$socket" -f /dev/null new-session -d -s run -x 80 -y 25 \
    "cd '$add' && env -u COMSPEC TERM=xterm $* '$program'; echo \$? >'$scratch/status'; sleep 60"
}

# stops_with PROGRAM TEXT [VARIABLE=VALUE...]: the program stops before its
# first question with TEXT on the screen, status 2, the folder unchanged.
stops_with() {
  local program=$1 text=$2 before
  shift 2
  before=$(state_of "$eaw")
  on_terminal "$program" "$@"
  wait_for "Hit any key to return to system"
  screen_text | grep -qF -- "$text" || { screen_text >&2; fail "$(basename "$program"): no \"$text\""; }
  ! screen_text | grep -q "Enter the date" || fail "$(basename "$program") asked its first question"
  type_keys Space
  [ "$(exit_status)" = 2 ] || fail "$(basename "$program"): exit status $(cat "$scratch/status"), not 2"
  [ "$(state_of "$eaw")" = "$before" ] || fail "$(basename "$program") changed the simulator folder"
  [ ! -e "$store" ] || fail "$(basename "$program") made a store"
}

# No EAW.EXE in any letter case: the set-ups stop and name the folder;
# restore, which changes only what a store proves, says there is nothing.
mv "$eaw/EAW.EXE" "$scratch/EAW.EXE"
mv "$eaw/EAW.exe" "$scratch/EAW.exe.own"
for program in "$daysetup" "$campnext"; do
  stops_with "$program" "There is no EAW.EXE (in any letter case) in the simulator folder"
  screen_text | grep -qxF "  ..\\EAW\\" || fail "$(basename "$program"): the folder is not named"
done
on_terminal "$restore"
wait_for "There is nothing to restore"
[ "$(exit_status)" = 0 ] || fail "restore without EAW.EXE: exit status $(cat "$scratch/status")"
# In small letters it is the simulator's all the same.
cp "$scratch/EAW.EXE" "$eaw/eaw.exe"
on_terminal "$daysetup"
wait_for "press the Enter key"
rm "$eaw/eaw.exe"
mv "$scratch/EAW.EXE" "$eaw/EAW.EXE"
mv "$scratch/EAW.exe.own" "$eaw/EAW.exe"
state_of "$eaw" | cmp -s - "$scratch/start" || fail "the folder is not back as it started"

# An interpreter that cannot start: found before the date, no store made.
printf 'not a program\n' >"$scratch/plain"
for comspec in "$scratch/none" "$scratch/plain"; do
  stops_with "$daysetup" "COMSPEC names $comspec, which cannot be started" "COMSPEC='$comspec'"
done

# Only the add-on's CareerXX.fil missing: the screen names it.
mv "$add/CareerXX.fil" "$scratch/CareerXX.fil"
stops_with "$campnext" "The add-on's campaign file CareerXX.fil is missing from the add-on folder"
mv "$scratch/CareerXX.fil" "$add/CareerXX.fil"

# The holder of the lock, from the run log: a restore stopped half-way.
run "$daysetup" '12/05/40\nF\nC\nD\n' 0
pause=$scratch/pause
mkdir "$pause"
(cd "$add" && KORVALE_TEST_PAUSE="restoring:$pause" exec env -u COMSPEC "$restore" <<<'Y' >"$scratch/first" 2>&1) &
holder=$!
trap 'kill -KILL "$holder" 2>/dev/null || true; tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 1 100); do [ -e "$pause/paused" ] && break; sleep 0.1; done
[ -e "$pause/paused" ] || fail "restore never reached the pause"
kill -STOP "$holder"
started=$(grep ' restore: started' "$store/runs.log" | tail -n 1 | cut -c12-19)
run "$daysetup" ' ' 2
grep -qxF " A restore started at $started holds this simulator folder:" "$scratch/out" ||
  { cat "$scratch/out" >&2; fail "the stopped holder is not named"; }
# --status: the stopped restore is still running, not cut short.
(cd "$add" && "$restore" --status) >"$scratch/status" 2>&1 || fail "--status failed"
grep -q "^ A restore started .* is still running on this folder,\$" "$scratch/status" ||
  { cat "$scratch/status" >&2; fail "--status does not say the stopped restore is still running"; }
! grep -q "cut short" "$scratch/status" || fail "--status says the stopped restore was cut short"
kill -CONT "$holder"
touch "$pause/go"
wait "$holder" || fail "the restore did not finish"
expect_state "$eaw" "$scratch/start" "after the restore"
echo "checks before the first question, and the holder of the lock: ok"
