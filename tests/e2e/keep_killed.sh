#!/usr/bin/env bash
# Runs killed by SIGKILL (no handler runs) at many different moments: of a
# first daysetup run, of a later one, of campnext, and of restore itself.
# Each time restore, run once more, brings the simulator folder back to its
# start and removes what the killed run left in the store. A killed line's
# temporary copy is in the store's folder of temporary copies, never in the
# simulator folder, and the next program removes it. The moments are spread over
# the time a whole run takes, and the kills must have met the store in many
# different states. At no moment is a kept file one file with a file of the
# folder.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
# Larger skin files, so a run lasts long enough to be met at many moments.
keep_scripts_start "$@" --files-per-set 2 --set-file-size 65536
cp -a "$eaw" "$scratch/EAW.start"
moments=${KORVALE_KILL_MOMENTS:-16}

# The folder in a saved state: "start", or one that runs left.
reset() { rm -rf "$eaw" && cp -a "$scratch/EAW.$1" "$eaw"; }
save() { rm -rf "$scratch/EAW.$1" && cp -a "$eaw" "$scratch/EAW.$1"; }

# killed_at SECONDS PROGRAM KEYS: runs the program and kills it after SECONDS.
# The subshell that reaps it reports the kill on its own standard error.
# --foreground: timeout kills the program alone and waits until it is gone
# (without it, timeout kills its whole group, itself first, and may return
# while the program still holds the folder's lock).
killed_at() {
  (printf '%b' "$3" | (cd "$add" && exec env -u COMSPEC timeout --foreground -s KILL "$1" "$2" >/dev/null 2>&1)) 2>/dev/null || true
}

# The time one whole run takes, in seconds: the shortest of three, from the
# same state each time, so that a slow moment of the machine does not put
# the kills after the end.
duration() {
  local start end best='' i
  for i in 1 2 3; do
    [ -z "${duration_state:-}" ] || reset "$duration_state"
    start=$(date +%s%N)
    run "$@"
    end=$(date +%s%N)
    [ -n "$best" ] && [ $((end - start)) -ge "$best" ] || best=$((end - start))
  done
  echo "scale=4; $best / 1000000000" | bc
}

# The states the killed runs start from, each left by whole runs.
duration_state=start first=$(duration "$daysetup" '28/05/40\nB\nC\nY\nR\n')
reset start
run "$daysetup" '12/05/40\nF\nC\nD\n'
save french
duration_state=french later=$(duration "$daysetup" '28/05/40\nG\nC\nY\nR\n')
save dunkirk
reset start
run "$daysetup" '20/05/40\nG\nC\nR\n'
save german
duration_state=german camp=$(duration "$campnext" '')
duration_state=dunkirk back=$(duration "$restore" 'Y')
echo "whole runs: first daysetup ${first}s, later daysetup ${later}s, campnext ${camp}s, restore ${back}s"

# no_shared_files WHEN: no kept file is one file with a name of the folder, or
# has another name at all: a write into the folder's file (an editor, a
# COPY in place) can reach no kept original.
no_shared_files() {
  [ -d "$store/files" ] || return 0
  local shared
  shared=$(comm -12 <(find "$eaw" -maxdepth 1 -type f -printf '%i\n' | sort) \
    <(find "$store/files" -type f -printf '%i\n' | sort))
  [ -z "$shared" ] || fail "$1: a kept file is one file with a file of the folder"
  [ -z "$(find "$store/files" -type f -links +1)" ] || fail "$1: a kept file has another name"
}

declare -A met
check() {  # check WHEN: the store is usable; restore brings back the start
  expect_consistent_store "$eaw" "$scratch/start" "$1"
  no_shared_files "$1"
  # (.korvale-0-0.tmp is the name of no process that the check of a folder
  # that can be written makes and removes at once; every program's check
  # removes one a kill left first.)
  [ -z "$(cd "$eaw" && find . -maxdepth 1 -name '.korvale-*.tmp' ! -name .korvale-0-0.tmp)" ] ||
    fail "$1: a temporary copy is left in the simulator folder"
  met["$(state_of "$eaw" | md5sum)"]=1
  run "$restore" 'Y'
  # A copy that a killed line left looks like a player's file of that name:
  # restore leaves it and names it, and the player removes it.
  local left
  while IFS= read -r left; do
    grep -qF "  $left" "$scratch/out" || fail "$1: restore left $left and did not name it"
    rm -f -- "${eaw:?}/$left"
  done < <(cd "$eaw" && find . -maxdepth 1 -name '.korvale-*.tmp' -printf '%P\n')
  expect_state "$eaw" "$scratch/start" "$1, then restored"
  [ -z "$(find "$eaw" -name '.korvale-*.tmp')" ] || fail "$1: a temporary file is left"
}

for i in $(seq 1 "$moments"); do
  at() { echo "scale=4; $1 * $i / ($moments + 1)" | bc; }
  reset start
  killed_at "$(at "$first")" "$daysetup" '28/05/40\nB\nC\nY\nR\n'
  check "a first daysetup killed at $(at "$first")s"

  reset french
  killed_at "$(at "$later")" "$daysetup" '28/05/40\nG\nC\nY\nR\n'
  # A killed run may be followed by others before the restore; the next
  # removes what the killed one left in the store's temporary copies.
  run "$campnext" ''
  [ -z "$(find "$store/copying" -type f 2>/dev/null)" ] ||
    fail "a later daysetup killed at $(at "$later")s: campnext left its temporary copies"
  check "a later daysetup killed at $(at "$later")s"

  reset german
  killed_at "$(at "$camp")" "$campnext" ''
  check "campnext killed at $(at "$camp")s"

  reset dunkirk
  killed_at "$(at "$back")" "$restore" 'Y'
  check "restore killed at $(at "$back")s"
done
echo "the kills met the folder in ${#met[@]} different states"
[ "${#met[@]}" -ge "$moments" ] || fail "only ${#met[@]} different states: the moments are too alike"
echo "killed runs: ok ($((moments * 4)) kills)"
