#!/usr/bin/env bash
# One behaviour on every build: the same runs of the Windows build under Wine
# and of the native build, each on its own copy of one fixture, leave the
# simulator folder the same after every step, byte for byte and name for
# name, letter case included; and what --dry-run predicts before each
# set-up is what the real run then does, on both builds. A round: daysetup
# (each side; Dunkirk with and without the Spitfire; default and random
# skins), campnext, restore. After restore both folders are the start again,
# a read-only old skin with its attribute (its write bits natively).
# The fixture's skin plan gives every type one set, so a random draw is the
# same on both builds.
#   same_state.sh WORK_FOLDER WINDOWS_BUILD NATIVE_BUILD
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

work=$1 windows_build=$2 native_build=$3

# What a run leaves besides the fixture: files the built-in must match on
# long names only, and a read-only old skin, which is kept, then erased.
extras() {
  printf 'a renamed skin\n' >"$1/P51D.TPC_OLD"
  printf 'a mission of the player\n' >"$1/Mission.fltx"
  printf 'a read-only old skin\n' >"$1/PReadOnly.TPC"
  chmod 0444 "$1/PReadOnly.TPC"
}

# Every file of a folder (the store aside: its list holds times) with its
# name as it stands and the digest of its bytes.
state_of() {
  (cd "$1" && find . -path './Korvale originals' -prune -o -type f -printf '%P\n' | LC_ALL=C sort |
    while IFS= read -r name; do printf '%s %s\n' "$(md5sum <"$name" | cut -c1-32)" "$name"; done)
}

# run SIDE PROGRAM KEYS [FLAG]: one run from the add-on folder of side w
# (the Windows build under Wine) or n (native); its output in SIDE.out.
run() {
  local side=$1 program=$2 keys=$3 flag=${4:-} status=0
  local command=("$native_build/$program/$program")
  [[ $side == w ]] && command=(wine "$windows_build/$program/$program.exe")
  [[ -z $flag ]] || command+=("$flag")
  (cd "$work/$side/Korvale" && printf '%b' "$keys" | env -u COMSPEC timeout 120 "${command[@]}" \
    >"$work/$side.out" 2>&1) || status=$?
  tr -d '\r' <"$work/$side.out" | sed 's/\x1b\[[0-9;]*m//g' >"$work/$side.screen"
  echo "$status"
}

# The names a dry run's listing says the folder holds after its lines:
# predicted BEFORE_NAMES SCREEN. Rows "      adds A, B," go on in rows that
# start with ten blanks; a name is known by its letter case folded.
predicted() {
  awk -v before="$1" '
    BEGIN { n = split(before, names, "\n"); for (i = 1; i <= n; i++) if (names[i] != "") have[tolower(names[i])] = names[i] }
    /^      (adds|overwrites|erases) / { verb = $1; sub(/^      [a-z]+ /, ""); take($0); next }
    /^          [^ ]/ && verb != "" { sub(/^ +/, ""); take($0); next }
    { verb = "" }
    function take(row,   count, parts, i, name) {
      count = split(row, parts, /, ?/)
      for (i = 1; i <= count; i++) {
        name = parts[i]
        if (name == "") continue
        if (verb == "erases") delete have[tolower(name)]
        else if (verb == "adds") have[tolower(name)] = name
        else if (!(tolower(name) in have)) { print "overwrites a file that is not there: " name; bad = 1 }
      }
    }
    END { for (key in have) print have[key] }' "$2" | LC_ALL=C sort
}

names_of() { state_of "$1" | cut -c34-; }

# step PROGRAM KEYS: the dry run, then the real run, on both builds; the
# prediction against each real run, then the two folders against each other.
step() {
  local program=$1 keys=$2 side before expected status listing
  for side in w n; do
    before=$(names_of "$work/$side/EAW")
    # The full listing goes to a file outside the folders, named as each
    # build names it.
    listing=$work/$side.listing
    rm -f "$listing"
    if [[ $side == w ]]; then
      status=$(run "$side" "$program" "$keys" "--dry-run=$(dos_folder "$work")$side.listing")
    else
      status=$(run "$side" "$program" "$keys" "--dry-run=$listing")
    fi
    [[ $status == 0 ]] || { cat "$work/$side.screen" >&2; fail "$label: $side $program --dry-run: status $status"; }
    grep -qF " This was a dry run: nothing was changed or kept." "$work/$side.screen" ||
      { cat "$work/$side.screen" >&2; fail "$label: $side $program --dry-run: no dry run"; }
    [[ -f $listing ]] || fail "$label: $side $program --dry-run: no listing in $listing"
    expected=$(predicted "$before" <(tr -d '\r' <"$listing" | sed 's/\x1b\[[0-9;]*m//g'))
    [[ -n $expected ]] || fail "$label: $side $program --dry-run: no prediction"
    status=$(run "$side" "$program" "$keys")
    [[ $status == 0 ]] || { cat "$work/$side.screen" >&2; fail "$label: $side $program: status $status"; }
    if [[ $(names_of "$work/$side/EAW") != "$expected" ]]; then
      diff <(echo "$expected") <(names_of "$work/$side/EAW") >&2 || true
      fail "$label: $side $program: the folder is not what --dry-run predicted (< predicted, > found)"
    fi
  done
  same_folders "$program"
}

same_folders() {
  if [[ $(state_of "$work/w/EAW") != "$(state_of "$work/n/EAW")" ]]; then
    diff <(state_of "$work/w/EAW") <(state_of "$work/n/EAW") >&2 || true
    fail "$label: after $1 the Windows build's folder (<) and the native one's (>) differ"
  fi
}

rounds=(
  "typical, French, default skins|12/05/40\nF\nC\nD\n"
  "German, random skins|15/05/40\nG\nC\nR\n"
  "Dunkirk, British, the Spitfire, default skins|30/05/40\nB\nC\nY\nD\n"
  "Dunkirk, British, no Spitfire, random skins|30/05/40\nB\nC\nN\nR\n"
  "Dunkirk, German, random skins|01/06/40\nG\nC\nN\nR\n"
)
for round in "${rounds[@]}"; do
  label=${round%%|*}
  keys=${round#*|}
  echo "-- $label: daysetup, campnext, restore"
  rm -rf "$work/w" "$work/n"
  for side in w n; do
    bash "$wine_tests_dir/fixture.sh" "$work/$side" EAW Korvale
    extras "$work/$side/EAW"
  done
  start=$(state_of "$work/n/EAW")
  [[ $(state_of "$work/w/EAW") == "$start" ]] || fail "$label: the fixtures differ"
  step daysetup "$keys"
  # The long names only: neither build erased these.
  for kept in P51D.TPC_OLD Mission.fltx; do
    [[ -f $work/w/EAW/$kept ]] || fail "$label: the Windows build erased $kept"
  done
  [[ ! -e $work/w/EAW/PReadOnly.TPC ]] || fail "$label: the read-only old skin is still there"
  step campnext ''
  for side in w n; do
    status=$(run "$side" restore 'Y')
    [[ $status == 0 ]] || { cat "$work/$side.screen" >&2; fail "$label: $side restore: status $status"; }
    [[ $(state_of "$work/$side/EAW") == "$start" ]] || {
      diff <(echo "$start") <(state_of "$work/$side/EAW") >&2 || true
      fail "$label: $side restore did not give the start back (< start, > found)"
    }
    [[ $(stat -c %a "$work/$side/EAW/PReadOnly.TPC") == 444 ]] ||
      fail "$label: $side restore: PReadOnly.TPC came back as $(stat -c %a "$work/$side/EAW/PReadOnly.TPC")"
  done
  same_folders restore
done
echo "the same folder after the same runs, native and under Wine; --dry-run foretold each: ok"
