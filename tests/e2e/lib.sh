# shellcheck shell=bash
# Shared by the end-to-end tests: a stand-in installation in a scratch folder
# and a real terminal (tmux, 80 columns) to run a built program on.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../../scripts/lib/layout.sh
. "$root/scripts/lib/layout.sh"
scratch=$(mktemp -d)
socket=korvale-e2e-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# lay_out [OPTION...]: scripts/lay-out.sh in the scratch folder.
# shellcheck disable=SC2120 # every option is optional
lay_out() { bash "$root/scripts/lay-out.sh" "$@" "$scratch"; }

# Starts PROGRAM on a fresh 80x50 terminal in the add-on folder, without
# COMSPEC, so the built-in COPY and ERASE act on the folders.
start_on_terminal() {
  local program=$1
  tmux -L "$socket" -f /dev/null new-session -d -s run -x 80 -y 50 \
    "cd '$scratch/KORVALE' && env -u COMSPEC TERM=xterm '$program'; echo \$? >'$scratch/status'; sleep 60"
}

# Waits until the screen shows TEXT (at most 10 seconds).
wait_for() {
  local text=$1
  for _ in $(seq 1 100); do
    tmux -L "$socket" capture-pane -p -t run | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  tmux -L "$socket" capture-pane -p -t run >&2
  fail "the screen never showed: $text"
}

type_keys() { tmux -L "$socket" send-keys -t run "$@"; }

# Waits for the program to end and prints its exit status.
exit_status() {
  for _ in $(seq 1 100); do
    [ -s "$scratch/status" ] && { cat "$scratch/status"; return 0; }
    sleep 0.1
  done
  fail "the program did not end"
}

screen_text() { tmux -L "$socket" capture-pane -p -t run; }
screen_with_colours() { tmux -L "$socket" capture-pane -p -e -t run; }

# Compares the screen with an expected screen, row for row.
expect_screen() {
  local expected=$1
  diff -u "$here/expected/$expected" <(screen_text | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}') ||
    fail "the screen differs from expected/$expected"
}

# The names in a folder, one a line, sorted.
names_in() { (cd "$1" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort); }

same_file() { cmp -s "$1" "$2" || fail "$2 is not a copy of $1"; }
