#!/usr/bin/env bash
# A restore that fails half-way: a file it must put back and a file it must
# erase cannot be changed (made immutable with chattr +i, which holds for
# root too; without chattr, a folder stands where the kept file goes back).
# The rest is restored, the closing screen lists the failures, the status is
# 1 and the store keeps exactly the failed names; once the cause is mended, a
# second restore ends with the start state and no store.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
keep_scripts_start "$@"

run "$daysetup" '12/05/40\nF\nC\nD\n' 0
run "$campnext" '' 0

immutable=()
mend() { local f; for f in "${immutable[@]}"; do chattr -i "$f"; done; immutable=(); }
trap 'mend 2>/dev/null; tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$scratch"' EXIT
if chattr +i "$eaw/FRNTLINE.DAT" 2>/dev/null; then
  immutable+=("$eaw/FRNTLINE.DAT")
  chattr +i "$eaw/PP38H.TPC"
  immutable+=("$eaw/PP38H.TPC")
  failed=(FRNTLINE.DAT PP38H.TPC)
  # Two files that fail for one cause are counted in one row.
  reasons=("2 files: Operation not permitted")
else
  echo "  (no chattr +i here: a folder stands where FRNTLINE.DAT goes back; the erase case is left out)"
  rm "$eaw/FRNTLINE.DAT"
  mkdir -p "$eaw/FRNTLINE.DAT/in the way"
  failed=(FRNTLINE.DAT)
  reasons=("FRNTLINE.DAT: Is a directory")
fi
listed "brought PP38H.TPC" "$store/manifest.txt" || fail "PP38H.TPC is not a brought name"

run "$restore" 'Y' 1
grep -qx ' Warning : these files could not be restored :' "$scratch/out" || fail "no warning"
for reason in "${reasons[@]}"; do grep -qxF "  $reason" "$scratch/out" || fail "no line \"  $reason\""; done
grep -qx ' The store keeps what is left: run restore again to finish.' "$scratch/out" || fail "no last line"

# The store keeps exactly the failed names, and the kept file of each.
names=$(list_names "$store/manifest.txt")
[ "$(sed -E 's/^(kept|brought) //' <<<"$names" | sort)" = "$(printf '%s\n' "${failed[@]}" | sort)" ] ||
  fail "the list holds other names than the failed ones: $(tr '\n' ' ' <<<"$names")"
[ "$(cd "$store/files" && ls)" = FRNTLINE.DAT ] || fail "the store holds other kept files: $(ls "$store/files")"
# Everything else is as it was at the start.
leave_out() { grep -v -e '^Korvale originals' -e '^FRNTLINE.DAT' -e '^PP38H.TPC|'; }
diff -u <(leave_out <"$scratch/start") <(state_of "$eaw" | leave_out) || fail "the other files are not as at the start"

mend
[ -d "$eaw/FRNTLINE.DAT" ] && rm -r "$eaw/FRNTLINE.DAT"
run "$restore" 'Y' 0
grep -q " The simulator's own files are back: 1 file put back, " "$scratch/out" || fail "no closing line"
expect_state "$eaw" "$scratch/start" "after the second restore"
echo "restore that fails half-way: ok"
