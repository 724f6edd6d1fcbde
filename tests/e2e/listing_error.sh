#!/usr/bin/env bash
# An error while a folder is listed stops the run, never passes for the end
# of the folder: getdents64 made to fail with EIO (strace's fault injection)
# at one listing of a daysetup run, then of a restore. Each faulted run stops
# with status 2 and says which folder could not be read and why; nothing it
# did is lost: a restore without faults brings back the start, byte for byte.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
command -v strace >/dev/null || { echo "strace is missing (Debian: apt-get install strace)"; exit 77; }
strace -f -o /dev/null true 2>/dev/null || { echo "strace cannot trace here"; exit 77; }
keep_scripts_start "$@"
keys='12/05/40\nF\nC\nD\n'

# run PROGRAM KEYS WANTED_STATUS [STRACE_INJECTION]: keep_lib.sh's, with a
# fault of strace's.
run() {
  local status=0
  printf '%b' "$2" >"$scratch/keys"
  if [ -n "${4:-}" ]; then
    # LeakSanitizer cannot work under ptrace: a sanitizer build runs without it.
    (cd "$add" && env -u COMSPEC ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -o /dev/null -e trace=getdents64 -e "inject=getdents64:$4" \
      "$1" <"$scratch/keys" >"$scratch/out" 2>&1) || status=$?
  else
    (cd "$add" && env -u COMSPEC "$1" <"$scratch/keys" >"$scratch/out" 2>&1) || status=$?
  fi
  [ "$status" = "$3" ] || { cat "$scratch/out" >&2; fail "$(basename "$1") ${4:-}: exit status $status, not $3"; }
}

expect_listing_error() {
  if ! grep -qE '^The folder .* could not be read$' "$scratch/out" || ! grep -qx 'Input/output error' "$scratch/out"
  then
    cat "$scratch/out" >&2
    fail "$1: not the message of a folder that could not be read"
  fi
}

# The first listing, one early in the keep and some later ones.
for when in 1 2 5 17 40 77; do
  run "$daysetup" "$keys" 2 "error=EIO:when=$when"
  expect_listing_error "daysetup, listing $when"
  run "$restore" 'Y' 0
  expect_state "$eaw" "$scratch/start" "after daysetup failed at listing $when and a restore"
done

run "$daysetup" "$keys" 0
for when in 1 3; do
  run "$restore" 'Y' 2 "error=EIO:when=$when"
  expect_listing_error "restore, listing $when"
done
run "$restore" 'Y' 0
expect_state "$eaw" "$scratch/start" "after failed restores and a whole one"
echo "errors while listing a folder: ok"
