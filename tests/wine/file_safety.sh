#!/usr/bin/env bash
# The Windows build's COPY under faults, under Wine, as natively
# (tests/e2e/file_safety.sh, restore_full_disk.sh): the add-on's main-screen
# picture made large, so that its copy takes a while.
# - A run killed (SIGKILL) while the copy of that picture is half-way, its
#   temporary file standing: every file of the simulator folder is its old
#   self or the whole new one, and no temporary file is left.
# - A full disk (the simulator folder on a small tmpfs, as root; left out
#   with its reason otherwise): the old Main2.pic stays whole, and the line
#   is listed as failed with the system's reason; status 1.
#   file_safety.sh WORK_FOLDER WINDOWS_BUILD
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

work=$1 build=$2
sim=$work/EAW add=$work/Korvale
keys='12/05/40\nF\nC\nD\n'
mounted=no
cleanup() { [[ $mounted == no ]] || umount "$sim" 2>/dev/null || umount -l "$sim" 2>/dev/null || true; }
trap cleanup EXIT

# fresh MEGABYTES: the fixture, with a picture of that size in the add-on.
fresh() {
  cleanup
  mounted=no
  # After a kill, Wine's server may still be closing the killed program's
  # files while the folder goes: try again for a few seconds, then once more
  # to show the error.
  for _ in $(seq 1 50); do
    rm -rf "$work" 2>/dev/null && break
    sleep 0.1
  done
  rm -rf "$work"
  bash "$wine_tests_dir/fixture.sh" "$work" EAW Korvale
  head -c "$(($1 * 1024 * 1024))" /dev/urandom >"$add/Common/MainF.pic"
  cp "$sim/Main2.pic" "$work/old-Main2.pic"
  cp "$sim/MainF.pic" "$work/old-MainF.pic"
}

echo "-- a run killed while a copy is half-way"
fresh 96
# The keys from a file, not a pipe: the program is then the background job
# itself, and the kill reaches it (a pipe would leave it running under a
# killed shell).
printf '%b' "$keys" >"$work/keys"
(cd "$add" && exec env -u COMSPEC wine "$build/daysetup/daysetup.exe" <"$work/keys" >"$work/out" 2>&1) &
run=$!
killed=no
for _ in $(seq 1 2000); do
  if [[ -n $(find "$sim" -maxdepth 1 -name '.korvale-*.tmp' -size +1M 2>/dev/null) ]]; then
    kill -KILL "$run" 2>/dev/null && killed=yes
    break
  fi
  kill -0 "$run" 2>/dev/null || break
  sleep 0.01
done
wait "$run" 2>/dev/null || true
[[ $killed == yes ]] || fail "the run ended before a copy was seen half-way"
! pgrep -f "$build/daysetup/daysetup.exe" >/dev/null || fail "the killed run still runs"
# The server closes the killed program's handles; the marked file goes.
left=
for _ in $(seq 1 300); do
  left=$(find "$sim" -name '.korvale-*.tmp')
  [[ -z $left ]] && break
  sleep 0.1
done
[[ -z $left ]] || fail "temporary files left: $left"
# Both the simulator's MainF.pic (the COPY of Common\*.*) and its Main2.pic
# (the COPY of the picture under that name) are their old selves or the
# whole new picture.
for name in MainF.pic Main2.pic; do
  cmp -s "$sim/$name" "$work/old-$name" || cmp -s "$sim/$name" "$add/Common/MainF.pic" ||
    fail "killed: $name is neither the old file nor the whole new one"
done
echo "a copy killed half-way under Wine leaves the old file whole: ok"

echo "-- a full disk"
fresh 8
if [[ $(id -u) != 0 ]]; then
  echo "(not root: no small file system can be mounted, the full disk is left out)"
  exit 0
fi
cp -a "$sim" "$work/sim-files"
if ! mount -t tmpfs -o size=2m tmpfs "$sim" 2>/dev/null; then
  echo "(no tmpfs can be mounted here: the full disk is left out)"
  exit 0
fi
mounted=yes
cp -a "$work/sim-files/." "$sim/"
status=0
(cd "$add" && printf '%b' "$keys" | env -u COMSPEC timeout 300 wine "$build/daysetup/daysetup.exe" \
  >"$work/out" 2>&1) || status=$?
tr -d '\r' <"$work/out" >"$work/screen"
[[ $status == 1 ]] || { cat "$work/screen" >&2; fail "full disk: exit status $status, not 1"; }
cmp -s "$sim/Main2.pic" "$work/old-Main2.pic" || fail "full disk: Main2.pic is not the old one, whole"
[[ -z $(find "$sim" -name '.korvale-*.tmp') ]] || fail "full disk: temporary files left"
sed -n '/^ Warning : these commands failed, so some files were not installed :$/,/^$/p' "$work/screen" |
  tr -d '\n' >"$work/failed"
grep -qF "COPY $(dos_folder "$add")Common\\MainF.pic $(dos_folder "$sim")Main2.pic" "$work/failed" ||
  { cat "$work/screen" >&2; fail "full disk: the copy of Main2.pic is not listed as failed"; }
# The system's words: Wine's "Disk full", Windows' "There is not enough space on the disk."
if ! grep -qF "Cannot copy $(dos_folder "$add")Common\\MainF.pic: " "$work/failed" ||
  ! grep -qE 'MainF\.pic: (Disk full|There is not enough space on the disk)' "$work/failed"; then
  cat "$work/screen" >&2
  fail "full disk: the reason is not the full disk"
fi
echo "a full disk under Wine leaves the old file whole and says why: ok"
