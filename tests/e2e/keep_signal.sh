#!/usr/bin/env bash
# A signal while files are being kept (SIGINT, SIGTERM, SIGHUP, SIGQUIT; sent
# once the first kept file shows in the store, while the others are still
# being copied): the program ends by the signal, leaves no temporary file,
# the line being kept for has not run, and the store's list names only whole
# kept files. restore then brings back the
# state before the runs. Both for the first keep of a first run (no list
# yet) and for a keep of a later run.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
keep_scripts_start "$@"
cp -a "$eaw" "$scratch/EAW.start"
ulimit -c 0

# signalled SIGNAL KEYS KEPT: runs daysetup and sends SIGNAL once a kept file
# whose name begins with KEPT shows.
signalled() {
  local signal=$1 keys=$2 kept=$3 status=0 i
  printf '%b' "$keys" | (cd "$add" && exec env -u COMSPEC "$daysetup" >"$scratch/out" 2>&1) &
  local pid=$!
  for i in $(seq 1 2000); do
    [ -z "$(find "$store/files" -mindepth 1 -maxdepth 1 -name "$kept*" -print -quit 2>/dev/null)" ] || break
    sleep 0.005
  done
  kill "-$signal" "$pid" 2>/dev/null || true
  { wait "$pid"; } 2>/dev/null || status=$?
  [ -z "$(find "$eaw" -name '.korvale-*.tmp')" ] || fail "SIG$signal: a temporary file is left: $(find "$eaw" -name '.korvale-*.tmp')"
  # A run that ended before the signal came is tried again.
  [ "$status" != 0 ] || return 1
  [ "$status" = $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: exit status $status"
}

big_files() {  # big_files NAME...: files of the simulator's own, of 1 MB each
  local name
  for name in "$@"; do head -c 1048576 /dev/urandom >"$eaw/$name"; done
}

# Whether the signal came during the keep: the line's names are not in the
# list yet. Under load the keep may end first; the run is then tried again.
during_keep() {
  local names
  [ -e "$store/manifest.txt" ] || return 0
  names=$(list_names "$store/manifest.txt") || fail "the list cannot be read"
  ! grep -q "^kept $1" <<<"$names"
}

for signal in INT TERM HUP QUIT; do
  # The first keep of a first run: the first line has not run, the list is not there.
  for attempt in 1 2 3 4 5; do
    rm -rf "$eaw" && cp -a "$scratch/EAW.start" "$eaw"
    big_files $(seq -f 'PBIG%g.TPC' 1 100)
    state_of "$eaw" >"$scratch/start"
    signalled "$signal" '12/05/40\nF\nC\nD\n' PBIG && during_keep PBIG && break
    [ "$attempt" != 5 ] || fail "SIG$signal came after the first keep every time"
  done
  [ ! -e "$store/manifest.txt" ] || fail "SIG$signal: a list after a first keep that was cut short"
  diff -u <(grep -v '^Korvale originals' "$scratch/start") <(state_of "$eaw" | grep -v '^Korvale originals') ||
    fail "SIG$signal: the simulator folder changed"
  run "$restore" ''
  grep -q ' There is nothing to restore' "$scratch/out" || fail "SIG$signal: restore found something"
  expect_state "$eaw" "$scratch/start" "SIG$signal in a first keep, then restore"

  # A keep of a later run: the player has added flight models since.
  for attempt in 1 2 3 4 5; do
    rm -rf "$eaw" && cp -a "$scratch/EAW.start" "$eaw"
    state_of "$eaw" >"$scratch/start"
    run "$daysetup" '12/05/40\nF\nC\nD\n'
    big_files $(seq -f 'Model%g.flt' 1 100)
    (state_of "$eaw" | grep '^Model'; cat "$scratch/start") | LC_ALL=C sort >"$scratch/before"
    signalled "$signal" '20/05/40\nG\nC\nR\n' Model && during_keep Model && break
    [ "$attempt" != 5 ] || fail "SIG$signal came after the later keep every time"
  done
  expect_consistent_store "$eaw" "$scratch/before" "SIG$signal in a later keep"
  for i in $(seq 1 100); do
    [ -e "$eaw/Model$i.flt" ] || fail "SIG$signal: Model$i.flt is gone, but its line cannot have run"
  done
  run "$restore" 'Y'
  expect_state "$eaw" "$scratch/before" "SIG$signal in a later keep, then restore"
done
echo "signals during a keep: ok"
