#!/usr/bin/env bash
# Every form of line the programs build, run through Wine's cmd.exe (the
# Windows interpreter start, run_commands.exe with KORVALE_USE_COMSPEC=1),
# through the Windows build's built-in COPY and ERASE (run_commands.exe) and
# through the native build's (the native run_commands), on identical trees:
#   cmd_forms.sh WORK_FOLDER RUN_COMMANDS_EXE RUN_COMMANDS_NATIVE
# The two built-in runs must agree exactly; cmd.exe's tree and statuses
# agree with them except for the differences stated below, each of which
# must really happen. Run once with folder names
# that hold a blank (every operand quoted) and once without.
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

work=$1
run_exe=$2
run_native=$3

# The add-on and simulator folders of one tree, the files a set-up meets.
lay_out() {
  local addon=$1 sim=$2 name
  mkdir -p "$addon/Common/Sub" "$addon/P38H/1" "$addon/SP09/4" "$sim"
  for name in Dnames.str Frntli03.dat Common/Targets.dat Common/TargDunk.dat Common/Dunk Common/MainF.pic \
    Common/.Marker Common/Sub/Inner.dat P38H/1/P38H.TPC SP09/4/SP09.TPC; do
    printf '%s\r\n\000\032\377\n' "new $name" >"$addon/$name"
  done
  for name in DNAMES.STR Frntline.dat Targets.dat MainG.pic PSpare.TPC POld.3DZ Hngr02.mpc Vcg_Old.dat \
    Mission.flt .Hidden.flt Outsid1.mpc A.Dunk.dat Dunkirk.dat Q1.TPC P51D.TPC_OLD PLocked.TPC P38H.TPC; do
    printf '%s\r\n\000\032\377\n' "old $name" >"$sim/$name"
  done
  chmod a-w "$sim/PLocked.TPC"
}

# The lines, in the forms the programs build them; S2 names a simulator
# folder that does not exist.
lines() {
  local A S S2
  A=$(dos_folder "$1")
  S=$(dos_folder "$2")
  S2=$(dos_folder "$3")
  local pattern
  for pattern in 'P*.TPC' 'P*.3DZ' 'Hngr*.mpc' 'Vcg_*.dat' '*.flt' 'Outsid*.mpc'; do
    erase_line "$S$pattern"
  done
  copy_line "${A}Dnames.str" " " "${S}Dnames.str"
  copy_line "${A}Common\\*.*" " " "${S%\\}"
  erase_line "$S*Dunk.*"
  copy_line "${A}Common\\TargDunk.dat" " " "${S}Targets.dat"
  copy_line "${A}Frntli03.dat" " " "${S}Frntline.dat"
  copy_line "${A}Frntli04.dat" " " "${S}Frntline.dat"
  erase_line "${S}MainG.pic"
  erase_line "${S}MainB.pic"
  copy_line "${A}P38H\\1\\*.*" "  " "${S%\\}"
  copy_line "${A}SP09\\4\\*.*" " " "${S}*.*"
  copy_line "${A}Common\\*.*" " " "${S2%\\}"
}

run_forms() {
  local variant=$1 addon_name=$2 sim_name=$3
  echo "-- forms of line, folders \"$addon_name\" and \"$sim_name\""
  local w="$work/$variant.w" n="$work/$variant.n" b="$work/$variant.b"
  lay_out "$w/$addon_name" "$w/$sim_name"
  lay_out "$n/$addon_name" "$n/$sim_name"
  lay_out "$b/$addon_name" "$b/$sim_name"
  lines "$w/$addon_name" "$w/$sim_name" "$w/Gone EAW" >"$w.lines"
  lines "$n/$addon_name" "$n/$sim_name" "$n/Gone EAW" >"$n.lines"
  lines "$b/$addon_name" "$b/$sim_name" "$b/Gone EAW" >"$b.lines"

  # Windows keeps the hidden attribute apart; Wine takes a name with a
  # leading dot as hidden and lets attrib set it on any other.
  wine_hide "$w/$sim_name/Mission.flt"
  wine_hide "$b/$sim_name/Mission.flt"
  wine_hidden "$w/$sim_name/Mission.flt" || echo "  (this file system keeps no DOS attributes)"
  wine_hidden "$w/$addon_name/Common/.Marker" || fail "Wine does not show .Marker as hidden"

  # COPYCMD=/-Y: COPY asks before it overwrites, as Windows' COPY does under
  # "/C"; the answers "n" would keep every old file. The interpreter start
  # sets COPYCMD=/Y for its children, so nothing is asked.
  local answers
  answers=$(printf 'n\r\n%.0s' {1..40})
  (cd "$w" && KORVALE_USE_COMSPEC=1 COPYCMD=/-Y wine "$run_exe" "$w.lines" <<<"$answers" >"$w.out" 2>&1) ||
    fail "run_commands.exe: $(cat "$w.out")"
  (cd "$b" && wine "$run_exe" "$b.lines" </dev/null >"$b.out" 2>&1) || fail "run_commands.exe: $(cat "$b.out")"
  (cd "$n" && env -u COMSPEC "$run_native" "$n.lines" </dev/null >"$n.out" 2>&1) ||
    fail "run_commands: $(cat "$n.out")"
  grep -q 'Overwrite' "$w.out" && fail "COPY asked before overwriting: $(cat "$w.out")"

  local wine_status native_status
  wine_status=$(statuses "$w.out" | tr '\n' ' ')
  native_status=$(statuses "$n.out" | tr '\n' ' ')
  local expected=(only-native:"$sim_name"/p51d.tpc_old only-wine:"$sim_name"/plocked.tpc "only-wine:gone eaw")
  # Lines in order: 6 erases, Dnames.str, Common, *Dunk.*, Targets.dat,
  # Frntli03, Frntli04 (missing), MainG.pic, MainB.pic (missing), P38H, SP09
  # into "*.*", Common into the missing folder.
  local wine_expected="0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0 "
  local native_expected="0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0 1 "
  if wine_refuses_wildcard_destination; then
    state "COPY into the wildcard destination S + \"*.*\" (the Gladiator set, SP09\\4)" \
      "Windows: copies every file under its own name, status 0" \
      "Wine: refuses the destination (\"Invalid name\"), status 1, nothing copied: no SP09.TPC" \
      "built-in COPY: as Windows"
    wine_expected="0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 1 0 "
    expected+=("only-native:$sim_name/sp09.tpc")
  fi
  state "status of a copy of all files into a folder that does not exist (the last line)" \
    "Windows and Wine: status 0, one file named as the folder holds all the files joined" \
    "built-in COPY: status 1, \"Cannot copy several files into one file\", nothing written" \
    "affects a simulator folder text that names no folder; the line stays as built"
  [[ $wine_status == "$wine_expected" ]] || fail "statuses under Wine: $wine_status"
  [[ $native_status == "$native_expected" ]] || fail "statuses built in: $native_status"
  [[ $(statuses "$b.out" | tr '\n' ' ') == "$native_expected" ]] ||
    fail "statuses of the Windows build's built-in: $(statuses "$b.out" | tr '\n' ' ')"
  # The Windows build's built-in and the native one: one tree, name for name.
  echo "  the built-in of the Windows build and of the native build:"
  bash "$wine_tests_dir/compare.sh" "$b" "$n"
  [[ $(cd "$b" && find . | LC_ALL=C sort) == "$(cd "$n" && find . | LC_ALL=C sort)" ]] ||
    fail "the built-in trees differ in letter case: $(diff <(cd "$b" && find . | LC_ALL=C sort) <(cd "$n" && find . | LC_ALL=C sort))"

  state "wildcards and short (8.3) names" \
    "Windows: \"P*.TPC\" also matches the short name of P51D.TPC_OLD (P51D~1.TPC) on a volume with" \
    "  short names (the default on the system drive), not on a volume without them" \
    "Wine: always matches generated short names (P51D~XYZ.TPC), so ERASE removes P51D.TPC_OLD" \
    "built-in ERASE: long names only, P51D.TPC_OLD stays"
  state "read-only files" \
    "Windows and Wine: ERASE leaves a read-only file (\"Access denied\"), PLocked.TPC stays" \
    "built-in ERASE (both builds): removes it, as the folder may be written"
  state "files with the hidden attribute" \
    "Windows: COPY *.* passes over hidden and system files and ERASE leaves hidden files" \
    "Wine: copies and erases them (here .Marker, and Mission.flt given +h by attrib)" \
    "built-in COPY and ERASE (both builds): take every file whatever its attributes, as Wine does;" \
    "  no difference in this tree"
  bash "$wine_tests_dir/compare.sh" "$w" "$n" "${expected[@]}"

  # What both must have done, so that the comparison cannot pass on two
  # trees that were both left alone.
  local s="$w/$sim_name" a="$w/$addon_name"
  cmp -s "$s/DNAMES.STR" "$a/Dnames.str" || fail "Dnames.str not overwritten"
  cmp -s "$s/Targets.dat" "$a/Common/TargDunk.dat" || fail "Targets.dat is not TargDunk.dat"
  cmp -s "$s/Frntline.dat" "$a/Frntli03.dat" || fail "Frntline.dat is not Frntli03.dat"
  cmp -s "$s/P38H.TPC" "$a/P38H/1/P38H.TPC" || fail "P38H set 1 not installed"
  cmp -s "$n/$sim_name/SP09.TPC" "$n/$addon_name/SP09/4/SP09.TPC" || fail "SP09 set 4 not installed"
  cmp -s "$s/.Marker" "$a/Common/.Marker" || fail "Wine's COPY left out the hidden .Marker"
  cmp -s "$s/MainF.pic" "$a/Common/MainF.pic" || fail "Common not installed"
  local gone
  for gone in TargDunk.dat Dunk A.Dunk.dat MainG.pic PSpare.TPC POld.3DZ Hngr02.mpc Vcg_Old.dat \
    Mission.flt .Hidden.flt Outsid1.mpc Sub; do
    [[ ! -e $s/$gone ]] || fail "$gone is still in the simulator folder"
  done
  [[ -e $s/Dunkirk.dat && -e $s/Q1.TPC ]] || fail "a file outside the patterns was erased"
}

run_forms plain Addon SimEAW
run_forms blank "Add on" "Sim EAW"

# --- the interpreter start ---------------------------------------------------
# run_commands.exe started as the interpreter shows the command line it gets.
# Wine sets COMSPEC itself; "set COMSPEC=" in a cmd.exe before the program
# takes it out of the environment.
echo "-- interpreter start: COMSPEC, and \\COMMAND.COM without it"
export KORVALE_USE_COMSPEC=1
drive_c=$WINEPREFIX/drive_c
mkdir -p "$drive_c/kwstart" "$drive_c/Program Files/Korvale Test"
cp "$run_exe" "$drive_c/COMMAND.COM"
cp "$run_exe" "$drive_c/Program Files/Korvale Test/interp.exe"
erase_line "$(dos_folder "$work/Sim EAW")P*.TPC" >"$drive_c/kwstart/one.lines"
run_exe_dos="$(dos_folder "$(dirname "$run_exe")")$(basename "$run_exe")"
[[ $run_exe_dos != *" "* ]] || fail "the work folder holds a blank: $run_exe_dos"
start_with() {  # start_with COMSPEC_SETTING: the output of one run from C:\kwstart
  (cd "$drive_c/kwstart" && wine cmd /C "set COMSPEC=$1&& $run_exe_dos one.lines" 2>&1 | tr -d '\r') || true
}
line="ERASE \"$(dos_folder "$work/Sim EAW")P*.TPC\""
out=$(start_with "")
grep -qxF "command line: \"\\COMMAND.COM\" /C $line" <<<"$out" || fail "without COMSPEC: $out"
grep -qxF "status 3: $line" <<<"$out" || fail "without COMSPEC, the status: $out"
out=$(start_with 'C:\Program Files\Korvale Test\interp.exe')
grep -qxF "command line: \"C:\\Program Files\\Korvale Test\\interp.exe\" /C $line" <<<"$out" ||
  fail "COMSPEC with a blank: $out"
out=$(start_with 'C:\no such folder\cmd.exe')
grep -qxF "fatal: Illegal function call" <<<"$out" || fail "a COMSPEC that names no file: $out"
rm -rf "$drive_c/kwstart" "$drive_c/COMMAND.COM" "$drive_c/Program Files/Korvale Test"
echo "interpreter start: \"\\COMMAND.COM\" /C line, the COMSPEC path quoted, Illegal function call"
