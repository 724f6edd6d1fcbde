#!/usr/bin/env bash
# restore on a full disk, and on one with no inodes left: the simulator
# folder on a small tmpfs (mounted as root; skipped with its reason where
# that cannot be done), set up by daysetup, then filled to the last block or
# the last inode. restore erases what the add-on brought before it puts the
# kept files back, each as a second name of the kept file (no room needed),
# so it finishes, and the folder is as it was.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
keep_scripts_start "$@"
skip() {
  echo "SKIP: $*"
  exit 77
}

mounted=no
cleanup() {
  [ "$mounted" = no ] || umount "$eaw" 2>/dev/null || umount -l "$eaw" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
[ "$(id -u)" = 0 ] || skip "a small file system needs a mount, and this is not root"
# A flight model of the player's, far larger than all the add-on brings: a
# copy of it would need room that the erases do not free.
head -c 2000000 /dev/urandom >"$eaw/Large.flt"
mv "$eaw" "$scratch/EAW.laid-out"

for full in blocks inodes; do
  mkdir -p "$eaw"
  mount -t tmpfs -o size=16m,nr_inodes=4096 tmpfs "$eaw" 2>/dev/null || skip "cannot mount a tmpfs here"
  mounted=yes
  cp -a "$scratch/EAW.laid-out/." "$eaw/"
  state_of "$eaw" >"$scratch/start"
  run "$daysetup" '28/05/40\nB\nC\nY\nR\n'
  # The filler in a folder of its own, which no line and no restore touches.
  mkdir "$eaw/Filler"
  if [ $full = blocks ]; then
    dd if=/dev/zero of="$eaw/Filler/blocks" bs=4k status=none 2>/dev/null || true
    ! echo more >"$eaw/Filler/probe" 2>/dev/null || [ ! -s "$eaw/Filler/probe" ] || fail "the disk is not full"
  else
    i=0
    while : 2>/dev/null >"$eaw/Filler/i$i"; do i=$((i + 1)); done
    [ "$(df --output=iavail "$eaw" | tail -n 1 | tr -d ' ')" = 0 ] || fail "inodes are left"
  fi
  run "$restore" 'Y'
  grep -q " The simulator's own files are back: " "$scratch/out" || fail "$full: no closing line: $(tail -n 5 "$scratch/out")"
  rm -rf "${eaw:?}/Filler"
  expect_state "$eaw" "$scratch/start" "after restore with no $full left"
  umount "$eaw"
  mounted=no
  rmdir "$eaw"
done
echo "restore on a full disk and with no inodes left: ok"
