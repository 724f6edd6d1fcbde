#!/usr/bin/env bash
# tools/write_list, which the scripts write and read the store's list with,
# writes it as the programs do: a real daysetup makes a store, write_list
# rewrites its list from the names and notes the real list holds, and the
# two are the same byte for byte. write_list --parse reads them back; it
# refuses wrong arguments with its usage and status 2, and names the reason
# of a failure.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
keep_scripts_start "$@"

run "$daysetup" '12/05/40\nF\nC\nD\n'
cp "$store/manifest.txt" "$scratch/real"
mapfile -t names < <(list_names "$scratch/real")
mapfile -t lines < <("$list_tool" --parse --notes "$scratch/real")
[ ${#names[@]} -gt 0 ] || fail "the real list names nothing"
for line in "kept MyModel.flt" "kept PSP09.TPC" "brought PH111.TPC"; do
  printf '%s\n' "${names[@]}" | grep -qxF "$line" || fail "--parse: no $line"
done
# --notes: the names first, as --parse prints them, then a note of every
# version the run wrote, one at least of each brought name.
[ "$(printf '%s\n' "${lines[@]:0:${#names[@]}}")" = "$(printf '%s\n' "${names[@]}")" ] || fail "--parse --notes: not the names first"
for line in "${names[@]}"; do
  [[ $line == "brought "* ]] || continue
  printf '%s\n' "${lines[@]}" | grep -qxF "wrote ${line#brought }" || fail "--parse --notes: no note of ${line#brought }"
done

# The run wrote files of "Common" that a later line erased: they come back
# as the run copied them (a copy carries the modification time over).
for line in "${lines[@]}"; do
  [[ $line == "wrote "* ]] || continue
  name=${line#wrote }
  [ -e "$eaw/$name" ] || cp -p "$add/Common/$name" "$eaw/" || fail "no file of Common for the noted $name"
done
write_list "$eaw" "${lines[@]}"
cmp "$scratch/real" "$store/manifest.txt" || {
  diff -u "$scratch/real" "$store/manifest.txt" >&2
  fail "write_list wrote another list than daysetup"
}

# Without "wrote" lines, every name whose file is in the folder gets a note,
# in the order of the names.
write_list "$eaw" "${names[@]}"
expected=("${names[@]}")
for line in "${names[@]}"; do
  [ ! -f "$eaw/${line#* }" ] || expected+=("wrote ${line#* }")
done
diff -u <(printf '%s\n' "${expected[@]}") <("$list_tool" --parse --notes "$store/manifest.txt") ||
  fail "write_list did not note the files in the folder"

# A kept name whose kept file is missing, with no file in the folder: a
# line without a digest, which restore takes.
rm -rf "$store"
mkdir -p "$store/files"
write_list "$eaw" "kept Gone.dat" "brought MyModel.flt"
[ "$(list_names "$store/manifest.txt")" = $'kept Gone.dat\nbrought MyModel.flt' ] || fail "--parse of a list without digests"
(cd "$add" && env -u COMSPEC "$restore" --status </dev/null >"$scratch/out" 2>&1) || fail "restore --status: $(cat "$scratch/out")"

# A damaged list: what is wrong, and status 1.
head -c "$(($(stat -c %s "$scratch/real") / 2))" "$scratch/real" >"$scratch/cut"
status=0
"$list_tool" --parse "$scratch/cut" >"$scratch/out" 2>"$scratch/err" || status=$?
[ $status = 1 ] || fail "--parse of a cut list: exit status $status"
[ ! -s "$scratch/out" ] || fail "--parse of a cut list printed names"
grep -q "^write_list: .*/cut: line [0-9]* is cut short$" "$scratch/err" || fail "--parse of a cut list: $(cat "$scratch/err")"

# Wrong arguments: the usage and status 2; a failure: its reason and status 1.
for arguments in "" "--parse" "--parse a b" "--parse --notes" "--parse --bogus a" "$eaw neither" "--bogus"; do
  status=0
  # shellcheck disable=SC2086 # the words of the arguments
  "$list_tool" $arguments >"$scratch/out" 2>"$scratch/err" || status=$?
  [ $status = 2 ] || fail "\"$arguments\": exit status $status, not 2"
  grep -q '^usage: write_list ' "$scratch/err" || fail "\"$arguments\": no usage: $(cat "$scratch/err")"
done
for case in "no store|$scratch/none|kept A.dat|brought B.dat|No such file or directory" \
  "a folder in a name|$eaw|brought B.dat|kept Maps/Map01.dat|holds a name with a folder separator" \
  "a name twice|$eaw|kept A.dat|brought A.dat|names a file named before"; do
  IFS='|' read -r what folder first second reason <<<"$case"
  status=0
  "$list_tool" "$folder" "$first" "$second" >"$scratch/out" 2>"$scratch/err" || status=$?
  [ $status = 1 ] || fail "$what: exit status $status, not 1"
  grep -qF "$reason" "$scratch/err" || fail "$what: no reason: $(cat "$scratch/err")"
done
echo "write_list: the list of a real run, byte for byte (${#names[@]} names): ok"
