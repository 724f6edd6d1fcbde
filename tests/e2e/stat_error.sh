#!/usr/bin/env bash
# The fault cases are arrays that fault() reads through a name reference.
# shellcheck disable=SC2034
# An error while a file's type or size is looked at, or a folder's names
# read, is never taken for a missing file: the stat calls (newfstatat, or
# the lstat and fstatat the program makes on this machine) and getdents64
# made to fail with EIO (strace's fault injection) at chosen calls of a first daysetup, then of a restore. A look
# that the keep relies on stops the run with status 2, saying which file or
# folder could not be read and why (a COPY's source and destination among
# them: the keep reads both first). The built-in's own looks, which fail
# only their line, are tried in the unit tests. Either way nothing of the
# simulator's is lost: a restore without faults brings back the start, byte
# for byte.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
command -v strace >/dev/null || { echo "strace is missing (Debian: apt-get install strace)"; exit 77; }
strace -f -o /dev/null true 2>/dev/null || { echo "strace cannot trace here"; exit 77; }
keep_scripts_start "$@"
# A folder of the add-on's that is a link: its type is asked of the system.
mv "$add/MOSQ" "$scratch/MOSQ.linked"
ln -s ../MOSQ.linked "$add/MOSQ"
state_of "$eaw" >"$scratch/start"
keys='12/05/40\nF\nC\nD\n'
# LeakSanitizer cannot work under ptrace: a sanitizer build runs without it.
traced=(env -u COMSPEC ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f)

# run PROGRAM KEYS WANTED_STATUS [SYSCALL N]: keep_lib.sh's, with a fault of
# strace's.
run() {
  local status=0
  printf '%b' "$2" >"$scratch/keys"
  if [ -n "${4:-}" ]; then
    (cd "$add" && "${traced[@]}" -o /dev/null -e trace=%%stat,getdents64 -e "inject=$4:error=EIO:when=$5" \
      "$1" <"$scratch/keys" >"$scratch/out" 2>&1) || status=$?
  else
    (cd "$add" && env -u COMSPEC "$1" <"$scratch/keys" >"$scratch/out" 2>&1) || status=$?
  fi
  [ "$status" = "$3" ] || { cat "$scratch/out" >&2; fail "$(basename "$1") ${4:-} ${5:-}: exit status $status, not $3"; }
}

# trace PROGRAM KEYS: the stat calls of a run without faults in
# $scratch/calls, one a line: the call's name, its count among the calls of
# that name (what when= counts), the last file opened before it, the call.
trace() {
  printf '%b' "$2" >"$scratch/keys"
  (cd "$add" && "${traced[@]}" -o "$scratch/trace" -e trace=%%stat,getdents64,openat "$1" <"$scratch/keys" >"$scratch/out" 2>&1) ||
    { cat "$scratch/out" >&2; fail "$(basename "$1") without faults, under strace"; }
  sed -E 's/^[0-9]+ +//' "$scratch/trace" | awk '
    /^openat\(/ { opened = $0; sub(/^[^"]*"/, "", opened); sub(/".*/, "", opened); next }
    /^[a-z0-9_]+\(/ { name = $0; sub(/\(.*/, "", name); print name "\t" ++count[name] "\t" opened "\t" $0 }
  ' >"$scratch/calls"
}

# point OPENED CALL: "SYSCALL N" of the first traced call that matches the
# regular expression CALL after the file OPENED was opened (any file when empty).
point() {
  local found
  found=$(awk -F'\t' -v opened="$1" -v call="$2" \
    '(opened == "" || $3 == opened) && $4 ~ call { print $1, $2; exit }' "$scratch/calls")
  [ -n "$found" ] || { cat "$scratch/calls" >&2; fail "no traced call matches: $1 $2"; }
  echo "$found"
}

expect_message() {  # expect_message WHAT ROW...: each ROW a whole row of the output
  local what=$1 row
  shift
  for row in "$@"; do
    grep -qxF -- "$row" "$scratch/out" || { cat "$scratch/out" >&2; fail "$what: no row '$row'"; }
  done
}

# What each fault does: the call, the status, the rows it shows (read by
# fault() through a name reference).
fatal_listor=('"ListOR\.fil", \{' 2 'The file ListOR.fil could not be read' 'Input/output error')
# A folder whose names cannot be read is no empty folder.
fatal_folder=('^getdents64\(' 2 'The folder . could not be read' 'Input/output error')
fatal_link=('"\./MOSQ", \{.*\}, 0\)' 2 'The folder ./MOSQ could not be read' 'Input/output error')
# The keep reads a COPY's source for the digest of its bytes before the line
# runs: a look at the opened source that fails stops the run there.
fatal_source=('^[a-z0-9_]+\([0-9]+, "", \{st_mode=S_IFREG' 2 'The file ./Tarnames.str could not be read'
              'Input/output error')
# The keep looks at the original under a COPY's destination before it keeps
# it: that look failing stops the run before the line.
fatal_destination=('"\.\./EAW/Tarnames\.str", .*AT_SYMLINK_NOFOLLOW' 2
                   'The file ../EAW/Tarnames.str could not be read' 'Input/output error')

fault() {  # fault PROGRAM KEYS OPENED CASE-ARRAY
  local -n case=$4
  local at
  at=$(point "$3" "${case[0]}")
  # shellcheck disable=SC2086 # "SYSCALL N"
  run "$1" "$2" "${case[1]}" $at
  expect_message "$(basename "$1") at $at" "${case[@]:2}"
}

trace "$daysetup" "$keys"
run "$restore" 'Y' 0
expect_state "$eaw" "$scratch/start" "after a traced daysetup and a restore"
for kind in fatal_listor fatal_folder fatal_link fatal_source fatal_destination; do
  opened=
  [[ $kind == *_source || $kind == *_destination ]] && opened=./Tarnames.str
  fault "$daysetup" "$keys" "$opened" "$kind"
  run "$restore" 'Y' 0
  expect_state "$eaw" "$scratch/start" "after daysetup failed ($kind) and a restore"
done

run "$daysetup" "$keys" 0
trace "$restore" 'N'
for kind in fatal_listor fatal_folder; do
  fault "$restore" 'Y' "" "$kind"
  expect_consistent_store "$eaw" "$scratch/start" "after restore failed ($kind)"
done
run "$restore" 'Y' 0
expect_state "$eaw" "$scratch/start" "after failed restores and a whole one"
echo "errors while a file is looked at: ok"
