# shellcheck shell=bash
# Shared by the end-to-end tests of the keep and restore (sourced after
# lib.sh): a simulator folder of the simulator's own files, and its state.

# Adds to the laid-out simulator folder files of the simulator's own that the
# set-ups overwrite or erase: a file for every erase pattern, the player's
# own flight models, names in other letter case (two of them differing only
# in letter case), a hidden file, a read-only file, a name with a blank and
# one with an accent; and files no line touches. Every file gets its own
# modification time, to the nanosecond.
own_files() {
  local eaw=$1 name i=0
  for name in Targets.dat Griddata.dat Tarnames.str Dnames.str Main2.pic mainb.PIC PSTUKA.TPC pspit.tpc \
              PHURR.3DZ MyModel.flt "My Model.flt" .Hidden.flt Modèle.flt Hngr02.MPC VCG_X.DAT Outsid02.mpc \
              PSP09.TPC EAW.exe Readonly.flt; do
    printf 'the simulator'\''s own %s\n\000\032\377\n' "$name" >"$eaw/$name"
  done
  chmod 0444 "$eaw/Readonly.flt"
  mkdir -p "$eaw/Maps"
  echo "a map" >"$eaw/Maps/Map01.dat"
  for name in "$eaw"/* "$eaw"/.[!.]* "$eaw/Maps/Map01.dat"; do
    [ -f "$name" ] || continue
    i=$((i + 1))
    touch -h -d "@$((1500000000 + i * 3600)).$(printf '%09d' $((i * 123456789 % 1000000000)))" "$name"
  done
}

# The state of a folder: every entry with its type, permission bits and, for
# a file, its size, modification time (nanoseconds) and bytes, one a line.
state_of() {
  (
    cd "$1" || exit 1
    find . -mindepth 1 -type d -printf '%P|d|%m\n'
    local files=()
    mapfile -d '' files < <(find . -type f -printf '%P\0')
    [ ${#files[@]} -eq 0 ] ||
      paste -d '' <(stat --printf '%n|f|%a|%s|%.9Y|\n' -- "${files[@]}") <(md5sum -- "${files[@]}" | cut -c1-32)
  ) | LC_ALL=C sort
}

store_of() { echo "$1/Korvale originals"; }

# Fails unless the folder is in the state kept in FILE, and the store is gone.
expect_state() {
  local folder=$1 file=$2 when=$3
  [ ! -e "$(store_of "$folder")" ] || fail "$when: the store is still there"
  diff -u "$file" <(state_of "$folder") || fail "$when: the simulator folder is not as it was"
}

# Fails unless the store's list names only whole kept files, each the file of
# the start (whose state is in FILE).
expect_consistent_store() {
  local folder=$1 start=$2 when=$3 store names name kept
  store=$(store_of "$folder")
  [ -f "$store/manifest.txt" ] || return 0
  names=$(list_names "$store/manifest.txt") || fail "$when: the list cannot be read"
  kept=$(state_of "$store/files")
  while IFS= read -r name; do
    [[ $name == "kept "* ]] || continue
    name=${name#kept }
    # A restore stopped half-way has put some back already: the kept
    # file is then the folder's, and it is the start's.
    if awk -F'|' -v name="$name" '$1 == name { found = 1 } END { exit !found }' <<<"$kept"; then
      awk -F'|' -v name="$name" '$1 == name' <<<"$kept" | grep -qxFf - "$start" ||
        fail "$when: the kept $name is not the start's file"
    else
      state_of "$folder" | awk -F'|' -v name="$name" '$1 == name' | grep -qxFf - "$start" ||
        fail "$when: the kept $name is neither in the store nor back in the folder"
    fi
  done <<<"$names"
}

# The store's list is written and read by tools/write_list, with the store's
# own code; $list_tool names it (the scripts get its path as an argument).

# write_list FOLDER LINE...: the store's list in FOLDER's store as the programs
# write it: the lines given ("kept NAME", "brought NAME"; a kept name gets the
# digest of its kept file), and a note of what the add-on wrote for each of
# their names whose file is in FOLDER now (the add-on's, then).
write_list() { "$list_tool" "$@"; }

# list_names [--notes] LIST: the names of the list file LIST, one a line,
# "kept NAME" or "brought NAME" (with --notes, then "wrote NAME" for each
# version of a file the add-on wrote that it notes); for a damaged list,
# what is wrong, and status 1.
list_names() { "$list_tool" --parse "$@"; }

# listed [-i] LINE LIST: whether the list file LIST holds LINE ("kept NAME"
# or "brought NAME"); -i: in any letter case. Fails when the list cannot be
# read.
listed() {
  local any_case=() names
  [ "$1" != -i ] || { any_case=(-i); shift; }
  names=$(list_names "$2") || fail "the list $2 cannot be read"
  grep -qxF "${any_case[@]}" -- "$1" <<<"$names"
}

# count_in_status kept|brought: from what --status says (on standard input,
# with LF or CR LF line ends), the number of the simulator's own files that
# the store keeps (that restore puts back), or of the files the add-on
# brought (that restore erases).
count_in_status() {
  local counts
  counts=$(tr -d '\r' | sed -n "s/^ The store keeps \([0-9]*\) of the simulator's own files; the add-on brought \([0-9]*\) files\{0,1\}\.\$/\1 \2/p")
  [ -n "$counts" ] || fail "--status does not count the store's files"
  case $1 in
    kept) echo "${counts% *}" ;;
    brought) echo "${counts#* }" ;;
    *) fail "count_in_status $1" ;;
  esac
}

# store_count kept|brought: count_in_status of restore --status, run from the
# add-on folder.
store_count() {
  local out
  out=$(cd "$add" && env -u COMSPEC "$restore" --status </dev/null 2>&1) || fail "restore --status: $out"
  count_in_status "$1" <<<"$out"
}

# The start of a keep script:
#   keep_scripts_start DAYSETUP CAMPNEXT RESTORE WRITE_LIST [LAY_OUT_OPTION...]
# with the script's arguments as tests/CMakeLists.txt gives them: sets
# $daysetup, $campnext, $restore and $list_tool, lays out the installation
# (with the options), sets $eaw, $add and $store (the simulator folder's
# store), adds the simulator's own files and records the start in
# $scratch/start.
keep_scripts_start() {
  [ $# -ge 4 ] || fail "usage: $(basename "$0") DAYSETUP CAMPNEXT RESTORE WRITE_LIST"
  # shellcheck disable=SC2034 # used by the scripts
  daysetup=$1 campnext=$2 restore=$3 list_tool=$4
  shift 4
  lay_out "$@"
  # shellcheck disable=SC2154 # lib.sh makes the scratch folder
  eaw=$scratch/EAW add=$scratch/KORVALE
  store=$(store_of "$eaw")
  own_files "$eaw"
  state_of "$eaw" >"$scratch/start"
}

# run PROGRAM KEYS [STATUS]: runs PROGRAM from the add-on folder, the keys
# piped, without COMSPEC, so the built-in COPY and ERASE act on the folders;
# its output and errors in $scratch/out. Fails unless it ends with STATUS
# (default 0).
run() {
  local wanted=${3:-0} status=0
  printf '%b' "$2" | (cd "$add" && env -u COMSPEC "$1" >"$scratch/out" 2>&1) || status=$?
  [ "$status" = "$wanted" ] || { cat "$scratch/out" >&2; fail "$(basename "$1") '$2': exit status $status, not $wanted"; }
}
