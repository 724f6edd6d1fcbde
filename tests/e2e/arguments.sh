#!/usr/bin/env bash
# The arguments a program answers without running: --help, -h and /? print the
# usage, --version the name and version, anything else the usage on standard
# error with status 2. No answer reads ListOR.fil, draws on the terminal or
# changes a file of a laid-out installation.
#   arguments.sh PROGRAM VERSION
. "$(dirname "$0")/lib.sh"
program=$1 version=$2
name=$(basename "$program")
lay_out
add=$scratch/KORVALE

# Every entry of the installation with its size, time, mode and checksum.
snapshot() {
  (cd "$scratch" && find EAW KORVALE -printf '%p %s %T@ %m\n' | LC_ALL=C sort &&
    find EAW KORVALE -type f -exec md5sum {} + | LC_ALL=C sort)
}
before=$(snapshot)

# run ARGUMENT...: runs the program from the add-on folder with no input and
# leaves its output in $scratch/out and $scratch/err, its status in $status.
run() {
  status=0
  (cd "$add" && env -u COMSPEC timeout 10 "$program" "$@" </dev/null >"$scratch/out" 2>"$scratch/err") || status=$?
}

for argument in --help -h /?; do
  run "$argument"
  [ $status = 0 ] || fail "$argument: exit status $status"
  [ ! -s "$scratch/err" ] || fail "$argument: on standard error: $(cat "$scratch/err")"
  [ "$(head -n 1 "$scratch/out")" = "Usage: $name [--help | --version]" ] || fail "$argument: $(head -n 1 "$scratch/out")"
  for text in ListOR.fil "In the EAW folder it erases P*.TPC" "Exit status:" "Korvale originals" README.md; do
    grep -qF -- "$text" "$scratch/out" || fail "$argument: the usage does not say \"$text\""
  done
  ! grep -q '.\{81\}' "$scratch/out" || fail "$argument: a row of the usage is wider than 80 columns"
done
cp "$scratch/out" "$scratch/usage"

run --version
[ $status = 0 ] || fail "--version: exit status $status"
[ "$(cat "$scratch/out")" = "$name $version" ] || fail "--version printed: $(cat "$scratch/out")"
[ ! -s "$scratch/err" ] || fail "--version: on standard error: $(cat "$scratch/err")"

for arguments in --bogus -v help "" "--help --version" "--version x"; do
  # shellcheck disable=SC2086 # an empty word stands for an empty argument
  if [ -z "$arguments" ]; then run ""; else run $arguments; fi
  [ $status = 2 ] || fail "\"$arguments\": exit status $status, not 2"
  [ ! -s "$scratch/out" ] || fail "\"$arguments\": on standard output: $(cat "$scratch/out")"
  tail -n +3 "$scratch/err" | diff -u "$scratch/usage" - || fail "\"$arguments\": no usage on standard error"
  head -n 1 "$scratch/err" | grep -q "^$name: " || fail "\"$arguments\": $(head -n 1 "$scratch/err")"
done
rm -f "$scratch/usage"

# On a terminal: the screen is not cleared (the line before stays), nothing
# is coloured, and no key is waited for.
tmux -L "$socket" -f /dev/null new-session -d -s run -x 80 -y 50 \
  "cd '$add' && echo 'the line before'; env -u COMSPEC TERM=xterm '$program' --help; echo \"status \$?\"; sleep 60"
wait_for "status 0"
screen_text | grep -qx 'the line before' || fail "the screen was cleared"
screen_text | grep -qx "Usage: $name \[--help | --version\]" || fail "no usage on the terminal"
! screen_with_colours | grep -q $'\e\\[' || fail "the usage was drawn with colours"

[ "$(snapshot)" = "$before" ] || {
  diff <(echo "$before") <(snapshot) >&2 || true
  fail "the installation changed"
}
echo "$name arguments: ok"
