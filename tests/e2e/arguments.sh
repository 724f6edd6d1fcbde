#!/usr/bin/env bash
# The arguments a program answers without running: --help, -h and /? print the
# usage, --version the name and version, --status what is set up, anything
# else the usage on standard error with status 2. No answer reads ListOR.fil, reads its input (a "Y"
# waits there, restore's answer to put everything back), draws on the
# terminal or changes a file of a laid-out installation whose simulator
# folder holds a store of originals.
#   arguments.sh PROGRAM VERSION WRITE_LIST
# (WRITE_LIST: tools/write_list, which writes the store's list.)
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
program=$1 version=$2 list_tool=$3
name=$(basename "$program")
lay_out
eaw=$scratch/EAW add=$scratch/KORVALE

# A store as a set-up leaves it: a kept original unlike the file that stands
# in the folder now, and a brought file.
store=$(store_of "$eaw")
mkdir -p "$store/files"
echo "the simulator's own front line" >"$store/files/FRNTLINE.DAT"
write_list "$eaw" "kept FRNTLINE.DAT" "brought TargDunk.dat"
state_of "$eaw" >"$scratch/eaw-before"
state_of "$add" >"$scratch/add-before"
cp -a "$eaw" "$scratch/eaw-copy"

# What the program's usage says it changes, and the arguments it takes.
case $name in
  restore) changes="It changes no other file." usage_line="Usage: $name [--help | --version | --status]" ;;
  *) changes="In the EAW folder it erases P*.TPC" usage_line="Usage: $name [--help | --version | --status | --dry-run]" ;;
esac

# run ARGUMENT...: runs the program from the add-on folder with "Y" on its
# input and leaves its output in $scratch/out and $scratch/err, its status in
# $status.
run() {
  status=0
  (cd "$add" && env -u COMSPEC timeout 10 "$program" "$@" <<<Y >"$scratch/out" 2>"$scratch/err") || status=$?
}

for argument in --help -h /?; do
  run "$argument"
  [ $status = 0 ] || fail "$argument: exit status $status"
  [ ! -s "$scratch/err" ] || fail "$argument: on standard error: $(cat "$scratch/err")"
  [ "$(head -n 1 "$scratch/out")" = "$usage_line" ] || fail "$argument: $(head -n 1 "$scratch/out")"
  for text in ListOR.fil "$changes" "Exit status:" "Korvale originals" README-linux.txt "With --status"; do
    grep -qF -- "$text" "$scratch/out" || fail "$argument: the usage does not say \"$text\""
  done
  ! grep -q '.\{81\}' "$scratch/out" || fail "$argument: a row of the usage is wider than 80 columns"
done
cp "$scratch/out" "$scratch/usage"

run --version
[ $status = 0 ] || fail "--version: exit status $status"
[ "$(cat "$scratch/out")" = "$name $version" ] || fail "--version printed: $(cat "$scratch/out")"
[ ! -s "$scratch/err" ] || fail "--version: on standard error: $(cat "$scratch/err")"

run --status
[ $status = 0 ] || fail "--status: exit status $status: $(cat "$scratch/err")"
[ ! -s "$scratch/err" ] || fail "--status: on standard error: $(cat "$scratch/err")"
grep -qxF "In ..\\EAW\\:" "$scratch/out" || fail "--status does not name the folder: $(cat "$scratch/out")"
grep -qx " The run log does not say what is set up." "$scratch/out" || fail "--status without a log"
grep -qx " The store keeps 1 of the simulator's own files; the add-on brought 1 file." "$scratch/out" ||
  fail "--status does not count the store's list: $(cat "$scratch/out")"

for arguments in --bogus -v help "" "--help --version" "--version x" "--status x"; do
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
screen_text | grep -qxF "$usage_line" || fail "no usage on the terminal"
! screen_with_colours | grep -q $'\e\\[' || fail "the usage was drawn with colours"

# The simulator folder and its store, byte for byte, with their times and
# permission bits; the add-on folder with its ListOR.fil.
diff -r "$scratch/eaw-copy" "$eaw" >&2 || fail "a file of the simulator folder or its store changed"
diff -u "$scratch/eaw-before" <(state_of "$eaw") || fail "the simulator folder or its store changed"
diff -u "$scratch/add-before" <(state_of "$add") || fail "the add-on folder changed"

# Without a store, --status makes none.
rm -rf "$store"
run --status
[ $status = 0 ] || fail "--status without a store: exit status $status"
[ "$(cat "$scratch/out")" = "Nothing of the add-on is set up in ..\\EAW\\" ] || fail "--status printed: $(cat "$scratch/out")"
[ ! -e "$store" ] || fail "--status made a store"
echo "$name arguments: ok"
