#!/usr/bin/env bash
# Lays out a stand-in installation: a simulator folder "EAW" with a save
# folder, stale files of an earlier set-up, and the add-on folder "KORVALE"
# with every file the programs copy, its "ListOR.fil", a skin plan and the
# campaign files. Used by the demo, the end-to-end tests and the benchmark.
# The options: see usage below, or lay-out.sh --help.
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/lay-out.sh [options] DIR

Lays out a stand-in installation in DIR: a simulator folder DIR/EAW with
files of an earlier set-up, and the add-on folder DIR/KORVALE with every file
the programs copy. Replaces DIR/EAW and DIR/KORVALE when they exist.
  --sets N            skin sets per aircraft type (default 3; "SP09" also gets set 4)
  --files-per-set N   files in every skin set (default 2)
  --set-file-size B   bytes of every skin file (default 64)
  --common-files N    extra files in "Common" (default 4)
  --common-size B     bytes of every file in "Common" (default 64)
  --simulator TEXT    folder texts written into ListOR.fil (defaults: relative to
  --save TEXT           the add-on folder, "..\EAW\", "..\EAW\SAVE\" and ".\")
  --addon TEXT
  --template NAME     career template name in ListOR.fil (default CareerGA)
  --player-type N     the player's aircraft type code in the campaign save (default 16)
EOF
}

sets=3 files_per_set=2 set_file_size=64 common_files=4 common_size=64
simulator="..\\EAW\\" save="..\\EAW\\SAVE\\" addon=".\\" template=CareerGA player_type=16
while [ $# -gt 1 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --sets) sets=$2 ;;
    --files-per-set) files_per_set=$2 ;;
    --set-file-size) set_file_size=$2 ;;
    --common-files) common_files=$2 ;;
    --common-size) common_size=$2 ;;
    --simulator) simulator=$2 ;;
    --save) save=$2 ;;
    --addon) addon=$2 ;;
    --template) template=$2 ;;
    --player-type) player_type=$2 ;;
    *) echo "lay-out.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
case "${1:-}" in
  -h | --help) usage; exit 0 ;;
  -*) echo "lay-out.sh: unknown option $1" >&2; exit 2 ;;
esac
[ $# -eq 1 ] || { usage >&2; exit 2; }
root=$1
eaw=$root/EAW
add=$root/KORVALE
rm -rf "$eaw" "$add"
mkdir -p "$eaw/SAVE" "$add/Common"
# shellcheck source=lib/layout.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/layout.sh"

# A file of exactly SIZE bytes that starts with a line telling what it is.
stand_in() {
  local file=$1 size=$2 label=$3
  { printf 'Korvale stand-in: %s\n' "$label"; head -c "$size" /dev/zero | tr '\0' '.'; } 2>/dev/null |
    head -c "$size" >"$file" || true
}

# The add-on's own files.
stand_in "$add/Dnames.str" 64 "Dnames.str"
stand_in "$add/Tarnames.str" 64 "Tarnames.str of the add-on folder"
for day in $(seq 1 44); do
  code=$(printf '%02X' "$day")
  stand_in "$add/Frntli$code.dat" 256 "front line of day $code"
done
for side in G F B; do stand_in "$add/Common/Main$side.pic" 256 "main screen picture $side"; done
stand_in "$add/Common/TargDunk.dat" 64 "Dunkirk targets"
stand_in "$add/Common/GridDunk.dat" 64 "Dunkirk grid"
stand_in "$add/Common/TarnDunk.str" 64 "Dunkirk target names"
stand_in "$add/Common/Targets.dat" 64 "targets of the common files"
stand_in "$add/Common/Griddata.dat" 64 "grid of the common files"
for i in $(seq 1 "$common_files"); do stand_in "$add/Common/Common$i.dat" "$common_size" "common file $i"; done

for f in "${type_folders[@]}"; do
  last=$sets
  [ "$f" = SP09 ] && [ "$last" -lt 4 ] && last=4
  for set in $(seq 1 "$last"); do
    mkdir -p "$add/$f/$set"
    for i in $(seq 1 "$files_per_set"); do
      case $i in 1) name="P$f.TPC" ;; 2) name="P$f.3DZ" ;; *) name="${f}_$i.dat" ;; esac
      stand_in "$add/$f/$set/$name" "$set_file_size" "$f skin set $set"
    done
  done
done

# The skin plan: one record per aircraft type, all with the same set count.
plan=()
for code in "${type_codes[@]}"; do plan+=("$code:$sets"); done
write_skin_plan "$add/RANDPLAN.fil" "${plan[@]}"
write_list_file "$add/ListOR.fil" "$template" "$simulator" "$save" "$addon"

# The campaign: the simulator's save holds the player's type; the add-on's
# copies hold the pilot (entry 3 of the campaign file is the current day).
write_simulator_save "$eaw/SAVE/CareerXX.sve" "$player_type"
write_pilot "$add/CareerXX.sve" 'Werner Brandt' 3
write_campaign "$add/CareerXX.fil" 1 'II./JG 26 Schlageter' 3 4 11 Dortmund 'Bf 109E-3'

write_simulator_program "$eaw"

# What an earlier set-up left in the simulator folder.
for stale in PTEST.TPC Ptest.3DZ Hngr01.mpc Vcg_01.dat mission1.flt Outsid01.mpc MainF.pic MainB.pic MainG.pic \
             TargDunk.dat FRNTLINE.DAT; do
  stand_in "$eaw/$stale" 80 "stale $stale of an earlier set-up"
done
