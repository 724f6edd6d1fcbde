#!/usr/bin/env bash
# A run interrupted on a real terminal. Ctrl-C at the first question changes
# nothing, says nothing more and leaves the run log as it was. Ctrl-C or
# SIGTERM while daysetup changes files: it ends by the signal and, once the
# terminal has its own mode back, says that the set-up was interrupted; the
# run log's last record says so too, and --status that it did not finish.
# restore interrupted says so in its own words.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
keep_scripts_start "$@"
ulimit -c 0

# As start_on_terminal, but the shell that waits for PROGRAM outlives a
# Ctrl-C meant for it (a trapped signal is the default again in the program).
# Each run gets a server of its own: one just told to go may still be there.
terminals=0
# A second argument is a test pause (KORVALE_TEST_PAUSE) for the program.
on_terminal() {
  rm -f "$scratch/status"
  tmux -L "$socket" kill-server 2>/dev/null || true
  terminals=$((terminals + 1))
  socket=korvale-e2e-$$-$terminals
  tmux -L "$socket" -f /dev/null new-session -d -s run -x 80 -y 50 \
    "trap : INT; cd '$scratch/KORVALE' && env -u COMSPEC TERM=xterm KORVALE_TEST_PAUSE='${2:-}' '$1'; echo \$? >'$scratch/status'; sleep 60"
}

run "$daysetup" '12/05/40\nF\nC\nD\n'
cp "$store/runs.log" "$scratch/log.before"

on_terminal "$daysetup"
wait_for "press the Enter key ?"
type_keys 1 2 C-c
[ "$(exit_status)" = 130 ] || fail "Ctrl-C at the question: exit status $(cat "$scratch/status")"
! screen_text | grep -q "interrupted" || fail "Ctrl-C at the question said more"
cmp -s "$scratch/log.before" "$store/runs.log" || fail "Ctrl-C at the question changed the run log"

# A hundred big flight models of the player's, which the next set-up keeps.
for i in $(seq 1 100); do head -c 1048576 /dev/urandom >"$eaw/Model$i.flt"; done
cp -a "$eaw" "$scratch/EAW.ready"

for how in C-c TERM; do
  for attempt in 1 2 3 4 5; do
    rm -rf "$eaw" && cp -a "$scratch/EAW.ready" "$eaw"
    on_terminal "$daysetup"
    wait_for "press the Enter key ?"
    type_keys "20/05/40" Enter
    wait_for "side ?"
    type_keys G
    wait_for "or continue <C> ?"
    type_keys C
    wait_for "default in careers <D> ?"
    type_keys R
    for _ in $(seq 1 2000); do
      find "$store/files" -maxdepth 1 -name 'Model*' -print -quit | grep -q . && break
      sleep 0.005
    done
    if [ "$how" = C-c ]; then
      type_keys C-c
    else
      kill -TERM "$(pgrep -P "$(tmux -L "$socket" list-panes -t run -F '#{pane_pid}')")" 2>/dev/null || true
    fi
    status=$(exit_status)
    # A run that ended before the signal came is tried again.
    [ "$status" = 0 ] || break
    [ "$attempt" != 5 ] || fail "$how came after the set-up every time"
  done
  signal=INT
  [ "$how" = C-c ] || signal=$how
  [ "$status" = $((128 + $(kill -l "$signal"))) ] || fail "$how: exit status $status"
  screen_text | grep -qx "The set-up was interrupted: the simulator folder is only partly set up." ||
    { screen_text >&2; fail "$how: no line that the set-up was interrupted"; }
  screen_text | grep -qx "Run daysetup again, or restore." || fail "$how: no line on what to do"
  tail -n 1 "$store/runs.log" | grep -qE "^[0-9-]{10} [0-9:]{8} daysetup: interrupted by SIG$signal\$" ||
    fail "$how: the run log's last record is $(tail -n 1 "$store/runs.log")"
  grep -qF 'daysetup: sets up: Single missions on May 20th 1940, German side, random skins' "$store/runs.log" ||
    fail "$how: the run log does not say what the run set up"
  (cd "$add" && "$daysetup" --status >"$scratch/out") || fail "$how: --status: exit status $?"
  grep -q '^ by daysetup on .*, which did not finish$' "$scratch/out" ||
    fail "$how: --status does not say the set-up did not finish: $(cat "$scratch/out")"
done
# restore interrupted while it puts the models back, after a set-up that
# kept them all: it waits, with the first model back, for the Ctrl-C.
rm -rf "$eaw" && cp -a "$scratch/EAW.ready" "$eaw"
run "$daysetup" '20/05/40\nG\nC\nD\n'
[ ! -e "$eaw/Model1.flt" ] || fail "the set-up did not erase the models"
pause=$scratch/pause
mkdir "$pause"
on_terminal "$restore" "restoring:$pause"
wait_for "or leave everything as it is <N> ?"
question=$(screen_text)
type_keys Y
for _ in $(seq 1 1000); do
  [ ! -e "$pause/paused" ] || break
  sleep 0.01
done
[ -e "$pause/paused" ] || fail "restore never put a file back"
type_keys C-c
status=$(exit_status)
[ "$status" = 130 ] || fail "restore: exit status $status"
screen_text | grep -qx "The restore was interrupted: some of the simulator's own files are back, the" ||
  { screen_text >&2; fail "restore: no line that it was interrupted"; }
[ -n "$(find "$store/files" -maxdepth 1 -name 'Model*' -print -quit)" ] || fail "restore: every model was back"
screen_text | grep -qx "others are still kept. Run restore again to finish." || fail "restore: no line on what to do"
grep -q "^ Set up now: Single missions on May 20th 1940, German side, default skins$" <<<"$question" ||
  fail "restore: the question does not say what is set up"
# Run again, restore finishes what it began: the folder is as one whole
# restore leaves it.
run "$restore" 'Y'
state_of "$eaw" >"$scratch/finished"
rm -rf "$eaw" && cp -a "$scratch/EAW.ready" "$eaw"
run "$restore" 'Y'
expect_state "$eaw" "$scratch/finished" "restore after an interrupted restore"
echo "interrupted runs: ok"
