#!/usr/bin/env bash
# An ERASE that leaves a file it was to erase has failed, whatever status the
# interpreter gives: daysetup with an interpreter named by COMSPEC that
# carries out nothing and always says 0 (record.sh) lists the ERASE lines of
# the run, each of which had files to erase, as failed, as many as fit the
# screen and the count of the others, records every one as failed in the run
# log, and ends with status 1.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
program=$1
lay_out
own_files "$scratch/EAW"
status=0
printf '12/05/40\nF\nC\nD\n' |
  (cd "$scratch/KORVALE" && KORVALE_RECORD="$scratch/lines" COMSPEC="$here/record.sh" "$program" >"$scratch/out") ||
  status=$?
[ "$status" = 1 ] || { cat "$scratch/out" >&2; fail "exit status $status, not 1"; }
grep '^ERASE ' "$scratch/lines" >"$scratch/erases"
[ -s "$scratch/erases" ] || fail "the run gave no ERASE line"
sed -n '/^ Warning : these commands failed, so some old files are still there :$/,/^$/p' "$scratch/out" |
  tee "$scratch/warning" | sed -n 's/^  \([^ ]\)/\1/p' >"$scratch/listed"
shown=$(grep -c -v '^\.\.\. and ' "$scratch/listed")
more=$(sed -n 's/^\.\.\. and \([0-9]*\) more lines\?: runs.log in Korvale originals tells every line\.$/\1/p' "$scratch/listed")
diff -u <(head -n "$shown" "$scratch/erases") <(head -n "$shown" "$scratch/listed") ||
  fail "the closing screen does not list the first ERASE lines as failed"
[ "$((shown + ${more:-0}))" = "$(wc -l <"$scratch/erases")" ] ||
  fail "the closing screen lists $shown and counts ${more:-0} more of $(wc -l <"$scratch/erases") ERASE lines"
diff -u "$scratch/erases" <(sed -n 's/^.* daysetup: failed: \(ERASE [^(]*\) (.*$/\1/p' "$scratch/EAW/Korvale originals/runs.log") ||
  fail "the run log does not record every ERASE line as failed"
# Below each line, why: a file it was to erase is still there.
[ "$(grep -c '^ \+Cannot erase .*: it is still there$' "$scratch/warning")" = "$shown" ] ||
  { cat "$scratch/warning" >&2; fail "a failed ERASE line does not say which file is still there"; }
grep -q '^ Warning : these commands failed, so some files were not installed' "$scratch/out" &&
  fail "a COPY line is listed as failed"
echo "failed erases through an interpreter that says 0: ok ($(wc -l <"$scratch/erases") lines)"
