#!/usr/bin/env bash
# The closing window: a program that is the only process of its console (as
# after a double click) holds its last screen with one more row, " Hit any
# key to close this window", and one key; from a command window, or from a
# Unix terminal under Wine, it ends as before. A fatal error's own key wait
# is the only wait after it.
#   console_window.sh WORK_FOLDER WINDOWS_BUILD HAND_OVER_EXE
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

work=$1
campnext_exe=$2/campnext/campnext.exe
hand_over=$3
hold=" Hit any key to close this window"
campnext_dos="$(dos_folder "$(dirname "$campnext_exe")")campnext.exe"

if ! command -v tmux >/dev/null; then
  echo "-- (no tmux, so the console window runs are left out: they need a terminal for Wine's console)"
  exit 0
fi
# One tmux server per case, so that a case never meets the server of the
# one before it while that server shuts down.
socket=''
trap '[[ -z $socket ]] || tmux -L "$socket" kill-server 2>/dev/null || true' EXIT

# on_console CASE COMMAND: lays out the fixture in WORK/CASE (then runs
# $prepare on it) and runs COMMAND on an 80x40 terminal, Wine's console, from
# the add-on folder; "exit status N" follows when it ends.
on_console() {
  local name=$1 command=$2
  bash "$wine_tests_dir/fixture.sh" "$work/$name" EAW Korvale
  [[ -z ${prepare:-} ]] || "$prepare" "$work/$name/EAW" "$work/$name/Korvale"
  [[ -z $socket ]] || tmux -L "$socket" kill-server 2>/dev/null || true
  socket="korvale-window-$$-$name"
  tmux -L "$socket" new-session -d -x 80 -y 40 -c "$work/$name/Korvale" \
    "env -u COMSPEC $command; echo \"exit status \$?\"; sleep 600"
}
screen() { tmux -L "$socket" capture-pane -p; }
screen_shows() {  # screen_shows TEXT: waits up to 120 s for TEXT on the screen
  for _ in $(seq 1 240); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.5
  done
  screen >&2
  fail "no \"$1\" on the screen"
}
# still_waiting WHAT: the program has not ended two seconds later.
still_waiting() {
  sleep 2
  ! screen | grep -q '^exit status' || fail "$1: the program ended without a key: $(screen | tail -n 3)"
}
no_hold() { ! screen | grep -qF "$hold" || fail "$1: the window was held: $(screen | tail -n 5)"; }
ended_with() {  # ended_with STATUS WHAT
  screen_shows "exit status"
  screen | grep -qx "exit status $1" || fail "$2: $(screen | grep '^exit status')"
}

echo "-- campnext alone on its console (started as by a double click)"
on_console alone "wine '$hand_over' '$campnext_dos'"
screen_shows "$hold"
# The row right below the sign-off, in the sign-off's light grey.
[[ $(screen | grep -A 1 'Orvandel$' | tail -n 1) == "$hold" ]] ||
  fail "alone: the row below the sign-off is not the hold row: $(screen | tail -n 4)"
tmux -L "$socket" capture-pane -p -e | grep -A 1 'Orvandel' | tail -n 1 | grep -qxF "$hold" ||
  fail "alone: the hold row changes colour: $(tmux -L "$socket" capture-pane -p -e | grep -A 1 'Orvandel' | cat -v)"
still_waiting alone
tmux -L "$socket" send-keys x
ended_with 0 alone
cmp -s "$work/alone/EAW/HURR.TPC" "$work/alone/Korvale/HURR/2/HURR.TPC" || fail "alone: the skins were not installed"

echo "-- campnext from a command window (a second process on the console)"
on_console command-window "wine '$hand_over' --stay '$campnext_dos'"
ended_with 0 "command window"
screen | grep -q 'Orvandel$' || fail "command window: no sign-off row"
no_hold "command window"

echo "-- campnext from a Unix terminal (alone on Wine's console, without a parent)"
on_console terminal "wine '$campnext_exe'"
ended_with 0 "Unix terminal"
no_hold "Unix terminal"

echo "-- campnext alone on its console, with a save folder that does not exist"
no_save_folder() {
  printf '%s\000' "$(dos_folder "$(dirname "$1")/No Save")" |
    dd of="$2/ListOR.fil" bs=1 seek=3072 conv=notrunc status=none
}
prepare=no_save_folder
on_console fatal "wine '$hand_over' '$campnext_dos'"
prepare=
screen_shows "Hit any key to return to system"
still_waiting fatal
tmux -L "$socket" send-keys x
ended_with 2 fatal
no_hold fatal

echo "-- campnext in a new console of Wine's (wine start /wait)"
state "a console that Wine opens without a display" \
  "Windows: a console window, which the program has alone, so it holds its last screen" \
  "Wine without a display: a console without a screen or keyboard; the program finds no" \
  "  console to read and write, so it holds nothing and ends"
bash "$wine_tests_dir/fixture.sh" "$work/start" EAW Korvale
start_rc=0
(cd "$work/start/Korvale" && env -u COMSPEC timeout 120 wine start /wait "$campnext_dos" </dev/null >/dev/null 2>&1) ||
  start_rc=$?
[[ $start_rc == 0 ]] || fail "wine start: exit status $start_rc"
cmp -s "$work/start/EAW/HURR.TPC" "$work/start/Korvale/HURR/2/HURR.TPC" || fail "wine start: the skins were not installed"
echo "console window: held alone, not from a command window or a Unix terminal, once after a fatal error"
