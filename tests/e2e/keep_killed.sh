#!/usr/bin/env bash
# Runs killed by SIGKILL (no handler runs) at many different moments: of a
# first daysetup run, of a later one, of campnext, and of restore itself.
# Each time restore, run once more, brings the simulator folder back to its
# start and removes what the killed run left. The moments are spread over
# the time a whole run takes, and the kills must have met the store in many
# different states.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/keep_lib.sh"
daysetup=$1 campnext=$2 restore=$3
# Larger skin files, so a run lasts long enough to be met at many moments.
lay_out --files-per-set 4 --set-file-size 131072
eaw=$scratch/EAW add=$scratch/KORVALE
own_files "$eaw"
state_of "$eaw" >"$scratch/start"
cp -a "$eaw" "$scratch/EAW.start"
moments=${KORVALE_KILL_MOMENTS:-16}

reset() { rm -rf "$eaw" && cp -a "$scratch/EAW.start" "$eaw"; }

run() {  # run PROGRAM KEYS
  local status=0
  printf "$2" | (cd "$add" && env -u COMSPEC "$1" >"$scratch/out" 2>&1) || status=$?
  [ "$status" = 0 ] || { cat "$scratch/out" >&2; fail "$(basename "$1") '$2': exit status $status"; }
}

# killed_at SECONDS PROGRAM KEYS: runs the program and kills it after SECONDS.
# The subshell that reaps it reports the kill on its own standard error.
killed_at() {
  (printf "$3" | (cd "$add" && exec env -u COMSPEC timeout -s KILL "$1" "$2" >/dev/null 2>&1)) 2>/dev/null || true
}

# The time one whole run takes, in seconds.
duration() {
  local start end
  start=$(date +%s%N)
  run "$@"
  end=$(date +%s%N)
  echo "scale=4; ($end - $start) / 1000000000" | bc
}

# What the store held when the kill came, as one line: the list's lines and
# the files kept, named or not.
store_shape() {
  local store
  store=$(store_of "$eaw")
  echo "$( [ -f "$store/manifest.txt" ] && grep -c -v '^#' "$store/manifest.txt" || echo -)" \
    "$(find "$store/files" -type f 2>/dev/null | wc -l)" \
    "$(find "$eaw" -maxdepth 1 -name '.korvale-*.tmp' | wc -l)"
}

first=$(duration "$daysetup" '28/05/40\nB\nC\nY\nR\n')
reset
run "$daysetup" '12/05/40\nF\nC\nD\n'
later=$(duration "$daysetup" '28/05/40\nG\nC\nY\nR\n')
camp=$(duration "$campnext" '')
run "$daysetup" '20/05/40\nG\nC\nR\n'
back=$(duration "$restore" 'Y')
echo "whole runs: first daysetup ${first}s, later daysetup ${later}s, campnext ${camp}s, restore ${back}s"

declare -A shapes
check() {  # check WHEN: restore, then the start state
  expect_consistent_store "$eaw" "$scratch/start" "$1"
  shapes["$(store_shape)"]=1
  run "$restore" 'Y'
  expect_state "$eaw" "$scratch/start" "$1, then restored"
  [ -z "$(find "$eaw" -name '.korvale-*.tmp')" ] || fail "$1: a temporary file is left"
}

for i in $(seq 1 "$moments"); do
  at() { echo "scale=4; $1 * $i / ($moments + 1)" | bc; }
  reset
  killed_at "$(at "$first")" "$daysetup" '28/05/40\nB\nC\nY\nR\n'
  check "a first daysetup killed at $(at "$first")s"

  reset
  run "$daysetup" '12/05/40\nF\nC\nD\n'
  killed_at "$(at "$later")" "$daysetup" '28/05/40\nG\nC\nY\nR\n'
  # A killed run may be followed by others before the restore.
  run "$campnext" ''
  check "a later daysetup killed at $(at "$later")s"

  reset
  run "$daysetup" '20/05/40\nG\nC\nR\n'
  killed_at "$(at "$camp")" "$campnext" ''
  check "campnext killed at $(at "$camp")s"

  reset
  run "$daysetup" '12/05/40\nF\nC\nD\n'
  run "$daysetup" '28/05/40\nG\nC\nY\nR\n'
  killed_at "$(at "$back")" "$restore" 'Y'
  check "restore killed at $(at "$back")s"
done
echo "${#shapes[@]} different states of the store met by the kills"
[ "${#shapes[@]}" -ge 8 ] || fail "the kills met the store in only ${#shapes[@]} states: the moments are too alike"
echo "killed runs: ok ($((moments * 4)) kills)"
