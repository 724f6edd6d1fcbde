#!/usr/bin/env bash
# A store the programs cannot trust is never a reason to delete anything:
#   - "Korvale originals" a link to a folder outside the simulator folder,
#     with a whole list: every program refuses it, names it, and nothing
#     inside or outside changes;
#   - a list changed by hand to name a file outside ("brought ..\..."), and
#     one cut short: daysetup stops before its first line and names the
#     line; restore says the list is damaged, puts back the kept files and
#     erases nothing.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
daysetup=$1 restore=$3
lay_out
eaw=$scratch/EAW add=$scratch/KORVALE
own_files "$eaw"
store=$(store_of "$eaw")

run() {  # run PROGRAM KEYS WANTED_STATUS
  local status=0
  printf '%b' "$2" | (cd "$add" && env -u COMSPEC "$1" >"$scratch/out" 2>&1) || status=$?
  [ "$status" = "$3" ] || { cat "$scratch/out" >&2; fail "$(basename "$1") '$2': exit status $status, not $3"; }
}
shows() { tr -d '\r' <"$scratch/out" | grep -qF -- "$1" || fail "$2: the screen does not show: $1"; }
# The run log that daysetup writes into its own store with a damaged list is
# left out of the comparisons of the damaged lists; a refused store gets no
# log at all.
everything() { state_of "$scratch" | grep -v -e '^out|' -e '^list|' -e '/runs\.log|'; }
with_log() { state_of "$scratch" | grep -v -e '^out|' -e '^list|'; }

echo "-- a link to a folder outside"
run "$daysetup" '12/05/40\nF\nC\nD\n' 0
mv "$store" "$scratch/elsewhere"
echo "a file of the player's" >"$scratch/elsewhere/files/Letters.txt"
ln -s "$scratch/elsewhere" "$store"
before=$(with_log)
run "$daysetup" '20/05/40\nG\nC\nR\n' 2
shows "Korvale originals is not a folder (a link?): it is left alone" "daysetup"
run "$restore" 'Y' 2
shows "Korvale originals is not a folder (a link?): it is left alone" "restore"
diff <(echo "$before") <(with_log) || fail "a refused store changed something (its run log included)"
rm "$store"
mv "$scratch/elsewhere" "$store"
rm "$store/files/Letters.txt"

for change in outside cut; do
  echo "-- a list changed: $change"
  cp "$store/manifest.txt" "$scratch/list"
  if [ $change = outside ]; then
    echo "a file outside the simulator folder" >"$scratch/Outside.dat"
    sed -i 's/^brought \(.*\)$/brought ..\/Outside.dat/' "$store/manifest.txt"
  else
    head -c "$(($(stat -c %s "$scratch/list") / 2))" "$scratch/list" >"$store/manifest.txt"
  fi
  kept=$(find "$store/files" -type f | wc -l)
  before=$(everything)
  run "$daysetup" '20/05/40\nG\nC\nR\n' 2
  shows "Korvale originals\\manifest.txt: line " "daysetup"
  [ "$(everything)" = "$before" ] || fail "daysetup changed something with a damaged list"
  names_before=$(cd "$eaw" && find . -maxdepth 1 -type f | sort)
  run "$restore" 'Y' 0
  shows "The list of the kept files is damaged:" "restore"
  shows " Restore can put back the $kept files the store holds; it cannot" "restore"
  [ "$change" != outside ] || [ -f "$scratch/Outside.dat" ] || fail "a file outside the simulator folder was erased"
  [ -f "$store/manifest.txt" ] || fail "the damaged list is gone"
  [ "$(find "$store/files" -type f | wc -l)" = 0 ] || fail "kept files were not put back"
  [ -z "$(comm -23 <(echo "$names_before") <(cd "$eaw" && find . -maxdepth 1 -type f | sort))" ] ||
    fail "restore erased a file with a damaged list"
  # A whole store again for the next case.
  rm -rf "$store"
  run "$daysetup" '12/05/40\nF\nC\nD\n' 0
done
echo "untrusted stores: ok"
