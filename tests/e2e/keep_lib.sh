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
  local folder=$1 start=$2 when=$3 store line kept
  store=$(store_of "$folder")
  [ -f "$store/manifest.txt" ] || return 0
  kept=$(state_of "$store/files")
  while IFS= read -r line; do
    case $line in
      "kept "*)
        line=$(kept_name "$line")
        # A restore stopped half-way has put some back already: the kept
        # file is then the folder's, and it is the start's.
        if grep -q "^$line|" <<<"$kept"; then
          awk -F'|' -v name="$line" '$1 == name' <<<"$kept" | grep -qxFf - "$start" ||
            fail "$when: the kept $line is not the start's file"
        else
          state_of "$folder" | awk -F'|' -v name="$line" '$1 == name' | grep -qxFf - "$start" ||
            fail "$when: the kept $line is neither in the store nor back in the folder"
        fi
        ;;
      "brought "* | "wrote "* | "#"* | "" | "end "*) ;;
      *) fail "$when: a damaged line in the list: $line" ;;
    esac
  done <"$store/manifest.txt"
}

# kept_name LINE: the name of a "kept DIGEST NAME" line of the list.
kept_name() {
  local line=${1#kept }
  echo "${line#* }"
}

# digest_of FILE: the SHA-256 of a file's bytes, as the list writes it.
digest_of() { sha256sum -- "$1" | cut -c1-64; }

# write_list FOLDER LINE...: the store's list in FOLDER's store as the programs
# write it: the lines given ("kept NAME", "brought NAME"; a kept name gets the
# digest of its kept file), a "wrote" line for each of their names whose file
# is in FOLDER now (the add-on's, then), and the last line with the count of
# the lines and the checksum (FNV-1a) before it.
write_list() {
  local folder=$1 store line body count=0 hash=2166136261 byte stamp time digest
  shift
  store=$(store_of "$folder")
  body="# Korvale originals"$'\n'
  for line in "$@"; do
    if [[ $line == "kept "* ]]; then
      digest=-
      [[ -f "$store/files/${line#kept }" ]] && digest=$(digest_of "$store/files/${line#kept }")
      line="kept $digest ${line#kept }"
    fi
    body+="$line"$'\n'
    count=$((count + 1))
  done
  for line in "$@"; do
    line=${line#* }
    [[ -f "$folder/$line" ]] || continue
    stamp=$(stat -c '%s %.9Y' "$folder/$line")
    time=${stamp#* }
    body+="wrote ${stamp%% *} ${time/./} $(digest_of "$folder/$line") $line"$'\n'
    count=$((count + 1))
  done
  for byte in $(printf '%s' "$body" | od -An -v -tu1); do
    hash=$((((hash ^ byte) * 16777619) & 0xFFFFFFFF))
  done
  printf '%s' "$body" >"$store/manifest.txt"
  printf 'end %d %08x\n' "$count" "$hash" >>"$store/manifest.txt"
}
