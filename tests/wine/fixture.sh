#!/usr/bin/env bash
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
# shellcheck source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

data() {  # data FILE LABEL: a small file that names itself
  mkdir -p "$(dirname "$1")"
  printf '%s\r\n\000\032\377\n%s\n' "$2" "$2" >"$1"
}

mkdir -p "$sim" "$save" "$addon"

# --- add-on folder ---------------------------------------------------------
# The career template CareerGA (the add-on's LISTOR.fil is this same file)
# and the three folders on drive Z:.
write_list_file "$addon/ListOR.fil" CareerGA "$(dos_folder "$sim")" "$(dos_folder "$save")" "$(dos_folder "$addon")"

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
for folder in "${type_folders[@]}"; do
  sets="1 2"
  [[ $folder == SP09 ]] && sets="1 2 3 4"
  for set in $sets; do
    data "$addon/$folder/$set/${folder}.TPC" "$folder set $set skin"
    data "$addon/$folder/$set/${folder}_Nose.TPC" "$folder set $set nose"
  done
done

# The skin plan: one record per type code of the skin folder table (with 6, 7
# and 24, which name no folder), every set count 1.
plan=()
for code in $(seq 0 29); do plan+=("$code:1"); done
write_skin_plan "$addon/RANDPLAN.fil" "${plan[@]}"

# The pilot record shown by campnext: a British flying officer on May 20th.
write_pilot "$addon/CareerXX.sve" "Jan Kowal" 2
write_campaign "$addon/CareerXX.fil" 3 "No. 1 Squadron" 2 4 19 Vassincourt Hurricane

# --- save folder: the player flies type code 9 (HURR) ---------------------
write_simulator_save "$save/CareerXX.sve" 9

# --- simulator folder, as a previous set-up left it ------------------------
for name in P38H.TPC PSpare.TPC POld.3DZ Hngr02.mpc Vcg_Old.dat Mission.flt Outsid1.mpc \
  Frntline.dat Main2.pic MainG.pic MainF.pic MainB.pic Targets.dat TargDunk.dat Griddata.dat \
  Tarnames.str EAW.exe Q1.TPC; do
  data "$sim/$name" "old $name"
done
# A name in other letter case than the one the copy writes.
data "$sim/DNAMES.STR" "old DNAMES.STR"
