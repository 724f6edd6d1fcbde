#!/usr/bin/env bash
# A keep that fails: a file-size limit (ulimit -f) stands for a full disk.
# The program ignores SIGXFSZ itself, so the write fails with EFBIG; the run
# stops with the fatal error before the line whose files could not be kept:
# none of that line's files has changed, no line after it has run, and the
# store is as it was. Once the limit is gone, restore brings back the start.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
keep_scripts_start "$@"

limited_run() {  # limited_run KEYS: daysetup with files limited to 1 MB
  local status=0
  printf '%b' "$1" | (cd "$add" && ulimit -f 1024 && exec env -u COMSPEC "$daysetup" >"$scratch/out" 2>&1) || status=$?
  [ "$status" = 2 ] || { cat "$scratch/out" >&2; fail "exit status $status, not 2"; }
  tail -n 3 "$scratch/out" | diff -u - <(printf '%s\n' "The simulator's own files could not be kept" "$2: File too large" \
    "Hit any key to return to system") || fail "the fatal error differs"
}

# The first line's files cannot be kept: the folder does not change at all.
head -c 2000000 /dev/urandom >"$eaw/PBIG.TPC"
state_of "$eaw" >"$scratch/start"
limited_run '12/05/40\nF\nC\nD\nx' PBIG.TPC
expect_state "$eaw" "$scratch/start" "after a first keep that failed"

# A later line's: the lines before it ran, that line and the rest did not.
rm "$eaw/PBIG.TPC"
head -c 2000000 /dev/urandom >"$eaw/Big.flt"
state_of "$eaw" >"$scratch/start"
limited_run '12/05/40\nF\nC\nD\nx' Big.flt
[ ! -e "$eaw/PSTUKA.TPC" ] || fail "the lines before the failed keep did not run"
for name in Big.flt MyModel.flt .Hidden.flt Readonly.flt Dnames.str Main2.pic; do
  grep "^$name|" "$scratch/start" | diff -u - <(state_of "$eaw" | grep "^$name|") ||
    fail "$name changed: the line of the failed keep, or one after it, ran"
done
listed "kept PSTUKA.TPC" "$store/manifest.txt" || fail "the keeps of the lines before are not in the list"
names=$(list_names --notes "$store/manifest.txt")
! grep -q '\.flt$' <<<"$names" || fail "the failed line's names are in the list"
[ -z "$(find "$store/files" -mindepth 1 -maxdepth 1 -name '*.flt' -print -quit)" ] || fail "half a keep is left in the store"
expect_consistent_store "$eaw" "$scratch/start" "after a later keep that failed"

run "$restore" 'Y'
expect_state "$eaw" "$scratch/start" "after restore"
echo "keep over a file-size limit: ok"
