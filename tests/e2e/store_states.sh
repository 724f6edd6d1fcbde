#!/usr/bin/env bash
# The states a store can be left in, and what each program then says and
# does, on the built programs:
#   - a list damaged (a kept name changed by hand, a list cut short):
#     --status reads it and names the way out, daysetup stops and names it,
#     restore puts back what the store holds, names the files it left and
#     asks a second question (Enter: No, the store stays); Y sets the store
#     aside whole, after which daysetup runs again;
#   - a restore killed half-way: --status says so first, and a second
#     restore ends with the start state;
#   - the temporary copy a killed run left in the store: the next daysetup
#     removes it, a player's file of that form in the simulator folder stays;
#   - the store deleted: --status and restore count the add-on's files, told
#     by their bytes, a daysetup keeps none of them, and restore erases
#     exactly those.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
keep_scripts_start "$@"

shows() { tr -d '\r' <"$scratch/out" | grep -qF -- "$1" || fail "$2: the screen does not show: $1"; }
status_of() { (cd "$add" && "$restore" --status >"$scratch/out" 2>&1) || fail "$1: --status failed"; }

cp -a "$eaw" "$scratch/EAW.start"
for change in by_hand cut; do
  echo "-- a list damaged: $change"
  rm -rf "$eaw" && cp -a "$scratch/EAW.start" "$eaw"
  run "$daysetup" '12/05/40\nF\nC\nD\n' 0
  if [ $change = by_hand ]; then
    sed -i '0,/^kept \([0-9a-f]*\) \(.*\)$/s//kept \1 \2X/' "$store/manifest.txt"
  else
    head -c "$(($(stat -c %s "$store/manifest.txt") * 2 / 3))" "$store/manifest.txt" >"$scratch/list"
    cp "$scratch/list" "$store/manifest.txt"
  fi
  kept=$(find "$store/files" -type f | wc -l)
  status_of "$change"
  shows " The list of the kept files is damaged: line " "--status"
  shows " The store holds $kept files of the simulator's own" "--status"
  shows " Run restore: it puts back what the store holds, and can then set the damaged" "--status"
  run "$daysetup" '20/05/40\nG\nC\nR\n' 2
  shows "Run restore: it puts back the files the store holds, and can then set the" "daysetup"
  # Enter at the second question leaves the store.
  run "$restore" 'Y\r' 0
  shows " Set-ups stop on a damaged list. Set the store aside as Korvale originals" "restore"
  shows " The damaged store is left in Korvale originals." "restore"
  if [ $change = cut ]; then shows " The damaged list cannot tell whose these files are, so they stay:" "restore"; fi
  [ -f "$store/manifest.txt" ] || fail "$change: the damaged list is gone"
  [ "$(find "$store/files" -type f | wc -l)" = 0 ] || fail "$change: kept files were not put back"
  cp "$store/manifest.txt" "$scratch/damaged-list"
  run "$restore" 'YY' 0
  shows " The store is set aside as Korvale originals (damaged): set-ups can run again." "restore"
  [ ! -e "$store" ] || fail "$change: the store is still there"
  cmp -s "$scratch/damaged-list" "$eaw/Korvale originals (damaged)/manifest.txt" ||
    fail "$change: the store set aside does not hold the damaged list"
  run "$daysetup" '20/05/40\nG\nC\nR\n' 0
  [ -f "$store/manifest.txt" ] || fail "$change: daysetup made no new store"
  rm -rf "$eaw/Korvale originals (damaged)"
done

echo "-- a restore killed half-way"
rm -rf "$eaw" && cp -a "$scratch/EAW.start" "$eaw"
run "$daysetup" '12/05/40\nF\nC\nD\n' 0
pause=$scratch/pause
mkdir -p "$pause"
printf 'Y' >"$scratch/keys"
(cd "$add" && KORVALE_TEST_PAUSE="restoring:$pause" exec env -u COMSPEC "$restore" <"$scratch/keys" \
  >"$scratch/restore-out" 2>&1) &
restoring=$!
for _ in $(seq 1 100); do
  [ -e "$pause/paused" ] && break
  sleep 0.1
done
[ -e "$pause/paused" ] || fail "restore never reached the pause"
kill -KILL "$restoring"
wait "$restoring" 2>/dev/null || true
status_of "cut restore"
[ "$(sed -n 2p "$scratch/out")" = " A restore was cut short: run restore again to finish." ] ||
  fail "--status does not begin with the cut restore: $(head -n 3 "$scratch/out")"
run "$restore" 'Y' 0
expect_state "$eaw" "$scratch/start" "after the second restore"

echo "-- the temporary copy of a killed run"
run "$daysetup" '12/05/40\nF\nC\nD\n' 0
[ -d "$store/copying" ] || fail "the store has no folder of temporary copies"
echo "half a copy" >"$store/copying/.korvale-99999-1.tmp"
echo "a player's file" >"$eaw/.korvale-5-5.tmp"
run "$daysetup" '20/05/40\nG\nC\nR\n' 0
[ ! -e "$store/copying/.korvale-99999-1.tmp" ] || fail "daysetup left a killed run's temporary copy"
[ -f "$eaw/.korvale-5-5.tmp" ] || fail "daysetup took a player's file for a temporary copy"
run "$restore" 'Y' 0
shows "  .korvale-5-5.tmp" "restore"
rm "$eaw/.korvale-5-5.tmp"
expect_state "$eaw" "$scratch/start" "after restore"
echo "-- the store deleted"
# add_on_files: the files of the simulator folder with the bytes of the
# add-on's file of that name, one a line.
add_on_files() {
  local name
  (cd "$eaw" && find . -maxdepth 1 -type f -printf '%P\n') | while IFS= read -r name; do
    find "$add" -maxdepth 3 -type f -iname "$name" -exec cmp -s "$eaw/$name" {} \; -print -quit | grep -q . &&
      echo "$name"
  done | sort
}
rm -rf "$eaw" && cp -a "$scratch/EAW.start" "$eaw"
run "$daysetup" '12/05/40\nF\nC\nD\n' 0
rm -rf "$store"
count=$(add_on_files | wc -l)
[ "$count" -gt 20 ] || fail "only $count files of the add-on in the folder"
status_of "deleted store"
shows " $count files of the add-on are in the folder, but no store of the simulator's" "--status"
cp -a "$eaw" "$scratch/EAW.deleted"
# A daysetup then keeps them as it finds them (the add-on's bytes may be the
# simulator's own as they came); the restore after it says so.
run "$daysetup" '20/05/40\nG\nC\nR\n' 0
while IFS= read -r name; do
  grep -q "^kept [0-9a-f]* $name\$" "$store/manifest.txt" || fail "daysetup did not keep $name"
done < <(cd "$scratch/EAW.deleted" && eaw=$scratch/EAW.deleted add_on_files)
run "$restore" 'Y' 0
shows " in the folder have the same bytes as the add-on's. If set-ups" "restore"
rm -rf "$eaw" && cp -a "$scratch/EAW.deleted" "$eaw"
others=$(cd "$eaw" && find . -maxdepth 1 -type f -printf '%P\n' | sort | comm -23 - <(add_on_files))
run "$restore" 'Y' 0
shows " $count files of the add-on erased." "restore"
[ "$(cd "$eaw" && find . -maxdepth 1 -type f -printf '%P\n' | sort)" = "$others" ] ||
  fail "restore did not erase exactly the add-on's files"
echo "store states: ok"
