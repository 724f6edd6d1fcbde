#!/usr/bin/env bash
# The console of the Windows programs under Wine, on a terminal (tmux), as
# natively: Ctrl-C while restore.exe puts files back (held by the test hook
# KORVALE_TEST_PAUSE at "restoring") says "The restore was interrupted ...",
# is recorded in the run log, and ends with a status that is not 0; so does a
# terminal that closes then ends it (Wine sends no console event: the log
# records no end, stated). Ctrl-Z at daysetup.exe's question and then fg:
# the program takes the keys that follow and runs to its end, or, where
# Wine's console leaves the terminal in its line mode (stated), Ctrl-C ends
# it with nothing changed.
#   interrupt.sh WORK_FOLDER WINDOWS_BUILD
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

work=$1 build=$2
command -v tmux >/dev/null || { echo "(no tmux: the console's interrupts are left out)"; exit 0; }
socket="korvale-wine-interrupt-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true' EXIT
sim=$work/EAW add=$work/Korvale pause=$work/pause
log="$sim/Korvale originals/runs.log"

screen_shows() {  # screen_shows TEXT: waits up to 60 s for TEXT on the screen
  for _ in $(seq 1 120); do
    tmux -L "$socket" capture-pane -p | tr -d '\n' | grep -qF -- "$1" && return 0
    sleep 0.5
  done
  tmux -L "$socket" capture-pane -p >&2
  fail "no \"$1\" on the screen"
}

# set_up_and_pause: a set-up, then restore.exe in a pane, held once it has
# put back its first file.
set_up_and_pause() {
  rm -rf "$work"
  bash "$wine_tests_dir/fixture.sh" "$work" EAW Korvale
  mkdir "$pause"
  (cd "$add" && printf '12/05/40\nF\nC\nD\n' | env -u COMSPEC timeout 120 wine "$build/daysetup/daysetup.exe" \
    >/dev/null 2>&1) || fail "the set-up before the restore failed"
  tmux -L "$socket" kill-server 2>/dev/null || true
  tmux -L "$socket" new-session -d -x 80 -y 40 -c "$add" \
    "KORVALE_TEST_PAUSE='restoring:$(dos_folder "$pause")' wine '$build/restore/restore.exe'; echo \"exit status \$?\" >'$work/status'; sleep 600"
  screen_shows "Restore <Y> or leave everything as it is <N> ?"
  tmux -L "$socket" send-keys Y
  for _ in $(seq 1 120); do
    [[ -e $pause/paused ]] && return 0
    sleep 0.5
  done
  fail "restore.exe never reached the pause"
}

echo "-- Ctrl-C while restore.exe puts files back"
set_up_and_pause
tmux -L "$socket" send-keys C-c
screen_shows "The restore was interrupted: some of the simulator's own files are back, the"
for _ in $(seq 1 60); do [[ -s $work/status ]] && break; sleep 0.5; done
status=$(cat "$work/status")
[[ $status != "exit status 0" && $status == exit\ status\ * ]] || fail "Ctrl-C: $status"
tail -n 1 "$log" | grep -qE '^[0-9-]+ [0-9:]+ restore: interrupted by Ctrl-C$' ||
  fail "Ctrl-C is not in the run log: $(tail -n 2 "$log")"

echo "-- the terminal closes while restore.exe puts files back"
set_up_and_pause
wine_pid=$(pgrep -f -n "$build/restore/restore.exe") || fail "no restore.exe running"
tmux -L "$socket" kill-server
for _ in $(seq 1 60); do kill -0 "$wine_pid" 2>/dev/null || break; sleep 0.5; done
kill -0 "$wine_pid" 2>/dev/null && fail "restore.exe runs on after its terminal closed"
if tail -n 1 "$log" | grep -qE ' restore: interrupted by '; then
  echo "  recorded: $(tail -n 1 "$log")"
else
  state "a closed terminal under Wine" "Wine ends the program without a console event: the log records no end" \
    "(natively: \"interrupted by SIGHUP\")"
fi

echo "-- Ctrl-Z at daysetup.exe's question, then fg"
rm -rf "$work"
bash "$wine_tests_dir/fixture.sh" "$work" EAW Korvale
tmux -L "$socket" kill-server 2>/dev/null || true
tmux -L "$socket" new-session -d -x 80 -y 40 -c "$add" "bash --norc -i"
tmux -L "$socket" send-keys "env -u COMSPEC wine '$build/daysetup/daysetup.exe'; echo \"exit status \$?\"" Enter
screen_shows "and press the Enter key ?"
tmux -L "$socket" send-keys '12/05'
sleep 1
tmux -L "$socket" send-keys C-z
screen_shows "Stopped"
tmux -L "$socket" send-keys "fg" Enter
sleep 2
tmux -L "$socket" send-keys '/40' Enter
taken=0
for _ in $(seq 1 20); do
  tmux -L "$socket" capture-pane -p | grep -qF "side ?" && { taken=1; break; }
  sleep 0.5
done
if [[ $taken == 1 ]]; then
  tmux -L "$socket" send-keys f c d
  screen_shows "exit status 0"
  screen_shows " Single missions on May 12th 1940 can now be played"
else
  # What Wine's console does: its own process keeps the terminal, and puts it
  # back in raw mode only when it starts; the program cannot ask it to.
  state "Ctrl-Z and fg under Wine" \
    "Wine's console leaves the terminal in its line mode after fg: the keys echo and the program" \
    "  sees none of them; Ctrl-C still ends it, having changed nothing (natively: the prompt again)"
  tmux -L "$socket" send-keys C-c
  screen_shows "exit status"
  [[ ! -d "$sim/Korvale originals" ]] || fail "Ctrl-Z: the stopped daysetup.exe changed the folder"
fi
echo "console interrupts under Wine: ok"
