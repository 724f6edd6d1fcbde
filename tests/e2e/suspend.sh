#!/usr/bin/env bash
# Ctrl-Z and fg on a real terminal, from an interactive shell: stopped at the
# date, daysetup gives the terminal its own mode (the shell's line shows
# what is typed once); continued, it takes its own mode again and draws the
# prompt again with what was typed so far; the typed line is not echoed
# twice and a hot key needs no Enter, after a stop at a question too.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
program=$1
lay_out

tmux -L "$socket" -f /dev/null new-session -d -s run -x 80 -y 50 \
  "cd '$scratch/KORVALE' && env -u COMSPEC TERM=xterm PS1='shell> ' bash --norc --noprofile -i"
wait_for "shell>"
type_keys "'$program'" Enter
wait_for "press the Enter key ?"
type_keys "12/0"
wait_for "press the Enter key ? 12/0"
type_keys C-z
wait_for "Stopped"
# The shell has the terminal in its own mode: what is typed shows once.
type_keys "echo back in the shell" Enter
wait_for "back in the shell"
[ "$(screen_text | grep -c 'echo back in the shell')" = 1 ] || fail "the shell's line shows twice"
type_keys fg Enter
# The prompt drawn again with what was typed so far, on a row of its own.
for _ in $(seq 1 100); do
  [ "$(screen_text | grep -c 'press the Enter key ? 12/0$')" = 2 ] && break
  sleep 0.1
done
[ "$(screen_text | grep -c 'press the Enter key ? 12/0$')" = 2 ] || { screen_text >&2; fail "no prompt drawn again"; }
type_keys "5/40" Enter
wait_for "side ?"
screen_text | grep -q 'press the Enter key ? 12/05/40$' || { screen_text >&2; fail "the typed line is not whole"; }
! screen_text | grep -q '5/405/40' || fail "the typed line was echoed twice"

type_keys C-z
wait_for "shell>"
type_keys fg Enter
for _ in $(seq 1 100); do
  [ "$(screen_text | grep -c 'side ?$')" = 2 ] && break
  sleep 0.1
done
[ "$(screen_text | grep -c 'side ?$')" = 2 ] || { screen_text >&2; fail "the question was not drawn again"; }
# A hot key without Enter: the program's own mode is back.
type_keys F
wait_for "or continue <C> ?"
type_keys C
wait_for "default in careers <D> ?"
type_keys D
wait_for "can now be played"
wait_for "shell>"
# fg gives the status of the job it went on with.
type_keys 'echo "status $?"' Enter
wait_for "status 0"
echo "Ctrl-Z and fg: ok"
