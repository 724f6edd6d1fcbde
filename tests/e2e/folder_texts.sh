#!/usr/bin/env bash
# The simulator folder as players write it in ListOR.fil: ".\" (run from the
# simulator folder, the add-on ".\ADDON\" in it), "..\" (run from the add-on
# in a folder of it) and "..\..\EAW\" (the add-on in a folder of a folder
# beside it).
# daysetup sets the folder up exactly as with "..\EAW\" beside it (names and
# bytes), keeps the store in the simulator folder itself, and a restore
# brings back the start.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
daysetup=$1 restore=$3
keys='12/05/40\nF\nC\nD\n'

run() {  # run FOLDER PROGRAM KEYS WANTED_STATUS
  local status=0
  printf '%b' "$3" | (cd "$1" && env -u COMSPEC "$2" >"$scratch/out" 2>&1) || status=$?
  [ "$status" = "$4" ] || { cat "$scratch/out" >&2; fail "$(basename "$2") from $1: exit status $status, not $4"; }
}

# The names and bytes of a folder's files, the add-on's own left out.
contents() {
  (cd "$1" && find . -type f ! -path './ADDON/*' -printf '%P\n' | LC_ALL=C sort |
    while IFS= read -r name; do printf '%s %s\n' "$(md5sum <"$name" | cut -c1-32)" "$name"; done)
}

# The run beside the folder, "..\EAW\", as the reference.
lay_out
run "$scratch/KORVALE" "$daysetup" "$keys" 0
# The store's files are left out: the store is checked by the restore.
contents "$scratch/EAW" | grep -v -e ' Korvale originals/' -e ' ListOR.fil$' >"$scratch/reference"

for text in ".\\" "..\\" "..\\..\\EAW\\"; do
  rm -rf "$scratch/EAW" "$scratch/KORVALE"
  eaw=$scratch/EAW
  if [ "$text" = ".\\" ]; then
    bash "$root/scripts/lay-out.sh" --simulator "$text" --save ".\\SAVE\\" --addon ".\\ADDON\\" "$scratch" >/dev/null
    mv "$scratch/KORVALE" "$eaw/ADDON"
    mv "$eaw/ADDON/ListOR.fil" "$eaw/"
    add=$eaw
  else
    bash "$root/scripts/lay-out.sh" --simulator "$text" --save "${text}SAVE\\" "$scratch" >/dev/null
    rm -rf "$scratch/OTHER"
    mkdir "$scratch/OTHER"
    [ "$text" = "..\\" ] && add=$eaw/ADDON || add=$scratch/OTHER/ADDON
    mv "$scratch/KORVALE" "$add"
  fi
  state_of "$eaw" >"$scratch/start"
  run "$add" "$daysetup" "$keys" 0
  [ -f "$(store_of "$eaw")/manifest.txt" ] || fail "$text: no store in the simulator folder"
  contents "$eaw" | grep -v -e ' Korvale originals/' -e ' ListOR.fil$' >"$scratch/got"
  diff -u "$scratch/reference" "$scratch/got" || fail "$text: the set-up differs from the one with ..\\EAW\\"
  run "$add" "$restore" 'Y' 0
  expect_state "$eaw" "$scratch/start" "$text, after the restore"
done
echo "simulator folders written .\\, ..\\ and ..\\..\\EAW\\: ok"
