#!/bin/bash
# Lays out one installation for the Wine tests:
#   fixture.sh ROOT SIM_NAME ADDON_NAME
# makes ROOT/SIM_NAME (the simulator folder, with the files a previous set-up
# left), ROOT/Save (the campaign save) and ROOT/ADDON_NAME (the add-on, with
# ListOR.fil, RANDPLAN.fil, the scenario files and the skin sets). The folder
# texts in ListOR.fil name the folders on Wine's drive Z:, which is "/", so
# ROOT must be an absolute path. Every data file holds its own name and the
# bytes 0, 26 (Ctrl-Z), 255 and a lone line feed, so a copy that is not byte
# exact, or that takes the wrong file, shows in a comparison.
set -euo pipefail

if [[ $# -ne 3 || $1 != /* ]]; then
  echo "usage: fixture.sh /ROOT SIM_NAME ADDON_NAME" >&2
  exit 2
fi
root=$1
sim="$root/$2"
save="$root/Save"
addon="$root/$3"

# The DOS form of a host folder on drive Z:, with its final "\".
dos_folder() { printf 'Z:%s\\' "${1//\//\\}"; }

data() {  # data FILE LABEL: a small file that names itself
  mkdir -p "$(dirname "$1")"
  printf '%s\r\n\000\032\377\n%s\n' "$2" "$2" >"$1"
}

put() {  # put FILE OFFSET BYTES...: writes bytes (printf format) at a 0-based offset
  local file=$1 offset=$2
  shift 2
  printf "$@" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

zeros() { truncate -s "$2" "$1"; }

mkdir -p "$sim" "$save" "$addon"

# --- add-on folder ---------------------------------------------------------
list="$addon/ListOR.fil"
zeros "$list" 3200
# The career template name (the add-on's LISTOR.fil is this same file).
put "$list" 16 '%s' CareerGA
put "$list" 3008 '%s\000' "$(dos_folder "$sim")"
put "$list" 3072 '%s\000' "$(dos_folder "$save")"
put "$list" 3136 '%s\000' "$(dos_folder "$addon")"

data "$addon/Dnames.str" "addon Dnames.str"
data "$addon/Tarnames.str" "addon Tarnames.str"
for day in $(seq 1 44); do
  code=$(printf '%02X' "$day")
  data "$addon/Frntli$code.dat" "front line of day $code"
done
for name in Targets.dat Griddata.dat Tarnames.str TargDunk.dat GridDunk.dat TarnDunk.str \
  MainG.pic MainF.pic MainB.pic Vcg_Base.dat Hngr01.mpc PCommon.TPC Dunk bases.dat; do
  data "$addon/Common/$name" "Common $name"
done

# Skin sets: set 1 and 2 of every type folder, sets 3 and 4 of SP09. The two
# files of a set carry the same names in every set, so a later set replaces
# an earlier one.
folders="P38H P38J P47C P47D P51B P51D B26A HURR SP2A SP09 SP14 TYPH TEMP MOSQ
  109E 109G 109K 110C 110G M410 190A 190D J88A J88C JU87 H111"
for folder in $folders; do
  sets="1 2"
  [[ $folder == SP09 ]] && sets="1 2 3 4"
  for set in $sets; do
    data "$addon/$folder/$set/${folder}.TPC" "$folder set $set skin"
    data "$addon/$folder/$set/${folder}_Nose.TPC" "$folder set $set nose"
  done
done

# The skin plan: one record per type code of the skin folder table (with 6, 7
# and 24, which name no folder), every set count 1.
plan="$addon/RANDPLAN.fil"
zeros "$plan" 480
record=0
for code in 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29; do
  put "$plan" $((record * 16)) "\\$(printf '%03o' "$code")"
  put "$plan" $((record * 16 + 2)) '\001'
  record=$((record + 1))
done

# The pilot record shown by campnext: a British flying officer on May 20th.
pilot="$addon/CareerXX.sve"
zeros "$pilot" 150600
put "$pilot" 5 '%s\000' "Jan Kowal"
put "$pilot" 150599 '\002'
campaign="$addon/CareerXX.fil"
zeros "$campaign" 256
put "$campaign" 0 '\003'
put "$campaign" 33 '%s\000' "No. 1 Squadron"
put "$campaign" 96 '\002'
put "$campaign" $((64 * 2 + 67)) '\004\023'
put "$campaign" $((64 * 2 + 80)) '%s\000' "Vassincourt"
put "$campaign" $((64 * 2 + 112)) '%s\000' "Hurricane"

# --- save folder: the player flies type code 9 (HURR) ---------------------
career="$save/CareerXX.sve"
zeros "$career" 149100
put "$career" 149046 '\011'

# --- simulator folder, as a previous set-up left it ------------------------
for name in P38H.TPC PSpare.TPC POld.3DZ Hngr02.mpc Vcg_Old.dat Mission.flt Outsid1.mpc \
  Frntline.dat Main2.pic MainG.pic MainF.pic MainB.pic Targets.dat TargDunk.dat Griddata.dat \
  Tarnames.str EAW.exe Q1.TPC; do
  data "$sim/$name" "old $name"
done
# A name in other letter case than the one the copy writes.
data "$sim/DNAMES.STR" "old DNAMES.STR"
