# shellcheck shell=bash
# The byte layouts of the files the programs read, and the add-on's aircraft
# type folders, for every script that lays out an installation (sourced by
# scripts/lay-out.sh, tests/wine/fixture.sh and the tests that check what the
# programs installed). Offsets are 0-based; what a file holds beyond the
# fields written here is zeros.

# The 26 aircraft type folders of the add-on, and the type code of each in
# the skin plan (codes 6, 7 and 24 name no folder).
# shellcheck disable=SC2034
type_folders=(P38H P38J P47C P47D P51B P51D B26A HURR SP2A SP09 SP14 TYPH TEMP MOSQ
              109E 109G 109K 110C 110G M410 190A 190D J88A J88C JU87 H111)
# shellcheck disable=SC2034
type_codes=(0 1 2 3 4 5 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 25 26 27 28)

# put FILE OFFSET FORMAT [ARGUMENTS...]: writes printf's output into FILE at
# OFFSET, over what stands there; the file grows where it is shorter.
put() {
  local file=$1 offset=$2
  shift 2
  # shellcheck disable=SC2059
  printf "$@" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

# put_byte FILE OFFSET VALUE: one byte of value 0 to 255.
put_byte() { put "$1" "$2" "\\$(printf '%03o' "$3")"; }

# zeros FILE SIZE: a file of SIZE bytes of value 0.
zeros() {
  : >"$1"
  truncate -s "$2" "$1"
}

# write_simulator_program FOLDER: a stand-in "EAW.EXE", the simulator's
# program, by which the programs know FOLDER as the simulator's.
write_simulator_program() { printf 'Korvale stand-in: the simulator EAW.EXE\n' >"$1/EAW.EXE"; }

# write_list_file FILE TEMPLATE SIMULATOR SAVE ADDON: "ListOR.fil", with the
# career template name at 16 and the path block of three folder texts.
write_list_file() {
  zeros "$1" 3200
  put "$1" 16 '%s' "$2"
  write_folder_text "$1" simulator "$3"
  write_folder_text "$1" save "$4"
  write_folder_text "$1" addon "$5"
}

# write_folder_text FILE simulator|save|addon TEXT: one slot of the path block
# of "ListOR.fil" (64 bytes at 3008, 3072 and 3136): TEXT, then zeros.
write_folder_text() {
  local offset
  case $2 in
    simulator) offset=3008 ;;
    save) offset=3072 ;;
    addon) offset=3136 ;;
    *) echo "write_folder_text: no folder $2 in the path block" >&2; return 2 ;;
  esac
  head -c 64 /dev/zero | dd of="$1" bs=1 seek="$offset" conv=notrunc status=none
  put "$1" "$offset" '%s' "$3"
}

# write_skin_plan FILE CODE:COUNT...: "RANDPLAN.fil", 30 records of 16 bytes,
# one per CODE:COUNT in order (type code at 0, an unused byte, the set count
# at 2); the records after them are zeros.
write_skin_plan() {
  local file=$1 record=0 pair
  shift
  zeros "$file" 480
  for pair; do
    put_byte "$file" $((16 * record)) "${pair%:*}"
    put_byte "$file" $((16 * record + 2)) "${pair#*:}"
    record=$((record + 1))
  done
}

# write_simulator_save FILE TYPE: the simulator's campaign save "CareerXX.sve"
# (in the save folder), with the player's aircraft type code at 149046.
write_simulator_save() {
  zeros "$1" 150000
  put_byte "$1" 149046 "$2"
}

# write_pilot FILE NAME RANK: the add-on folder's "CareerXX.sve", with the
# pilot's name at 5 and the rank (0 to 6) at 150599.
write_pilot() {
  zeros "$1" 151000
  put "$1" 5 '%s' "$2"
  put_byte "$1" 150599 "$3"
}

# write_campaign FILE SIDE SQUADRON ENTRY MONTH DAY LOCATION AIRCRAFT: the
# add-on folder's "CareerXX.fil": the side at 0, the squadron at 33, the index
# of the current entry at 96; entry k (64 bytes at 64 k + 64) holds the month
# at +3, the day at +4, the location at +16 and the aircraft at +48. Only the
# current entry is written.
write_campaign() {
  local file=$1 entry=$((64 * $4 + 64))
  zeros "$file" 512
  put_byte "$file" 0 "$2"
  put "$file" 33 '%s' "$3"
  put_byte "$file" 96 "$4"
  put_byte "$file" $((entry + 3)) "$5"
  put_byte "$file" $((entry + 4)) "$6"
  put "$file" $((entry + 16)) '%s' "$7"
  put "$file" $((entry + 48)) '%s' "$8"
}
