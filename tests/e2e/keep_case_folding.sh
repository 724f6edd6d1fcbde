#!/usr/bin/env bash
# The keep and restore on a folder that ignores letter case, as Windows
# drives, FAT and exFAT do: a casefolded ext4 folder (chattr +F) or a FAT
# image, mounted through a loop device, which needs root and a kernel that
# has them. The simulator's own "psp09.tpc" is erased by ERASE P*.TPC and
# brought back by the add-on as "PSP09.TPC", the same file there; restore
# puts "psp09.tpc" back under its own spelling and does not then erase it as
# "the other spelling". Where no such folder can be made the test says why
# and is skipped (exit status 77).
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
daysetup=$1 restore=$3 list_tool=$4
skip() {
  echo "SKIP: $*"
  exit 77
}

lay_out
eaw=$scratch/EAW add=$scratch/KORVALE
mounted=()
cleanup() {
  local point
  for point in "${mounted[@]}"; do umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

[ "$(id -u)" = 0 ] || skip "a folder that ignores letter case needs a loop mount, and this is not root"
mv "$eaw" "$scratch/EAW.laid-out"
mkdir "$eaw"
image=$scratch/folding.img
truncate -s 64M "$image"
if [ -e /sys/fs/ext4/features/casefold ] && mkfs.ext4 -q -F -O casefold "$image" >/dev/null 2>&1 &&
  mkdir -p "$scratch/ext4" && mount -o loop "$image" "$scratch/ext4" 2>/dev/null; then
  mounted=("$scratch/ext4" "${mounted[@]}")
  mkdir "$scratch/ext4/EAW"
  chattr +F "$scratch/ext4/EAW" || skip "chattr +F failed on a casefold ext4"
  mount --bind "$scratch/ext4/EAW" "$eaw" || skip "cannot bind the casefolded folder"
  mounted=("$eaw" "${mounted[@]}")
  kind="a casefolded ext4 folder"
elif command -v mkfs.vfat >/dev/null && mkfs.vfat "$image" >/dev/null 2>&1 &&
  mount -o loop,uid=0,gid=0 "$image" "$eaw" 2>/dev/null; then
  mounted=("$eaw")
  kind="a FAT image"
else
  skip "neither a casefolded ext4 (kernel: $([ -e /sys/fs/ext4/features/casefold ] && echo yes || echo no))" \
    "nor a FAT image (mkfs.vfat: $(command -v mkfs.vfat || echo none)) can be mounted here"
fi
# The folder ignores letter case, or the test proves nothing.
echo probe >"$eaw/Probe.txt"
[ -e "$eaw/PROBE.TXT" ] || fail "$kind does not ignore letter case"
rm "$eaw/Probe.txt"

cp -r --preserve=timestamps "$scratch/EAW.laid-out/." "$eaw/"
for name in psp09.tpc targets.DAT MyModel.flt; do
  printf 'the simulator'\''s own %s\n' "$name" >"$eaw/$name"
  touch -d @1500000000 "$eaw/$name"
done
state_of "$eaw" >"$scratch/start"

# spelled NAME: the simulator folder holds a file of exactly that spelling.
spelled() { [ -n "$(find "$eaw" -maxdepth 1 -name "$1")" ]; }

run "$daysetup" '28/05/40\nB\nC\nY\nR\n'
store=$(store_of "$eaw")
listed "kept psp09.tpc" "$store/manifest.txt" || fail "psp09.tpc was not kept"
spelled PSP09.TPC || fail "the add-on's PSP09.TPC is not in place of psp09.tpc"
run "$restore" 'Y'
grep -q " The simulator's own files are back: " "$scratch/out" || fail "no closing line: $(tail -n 3 "$scratch/out")"
spelled psp09.tpc || fail "psp09.tpc is not back under its own spelling"
expect_state "$eaw" "$scratch/start" "after restore on $kind"
echo "keep and restore on $kind: ok"
