#!/usr/bin/env bash
# A store the programs cannot trust is never a reason to delete anything:
#   - "Korvale originals" a link to a folder outside the simulator folder,
#     with a whole list: every program refuses it, names it, and nothing
#     inside or outside changes;
#   - a list changed by hand to name a file outside ("brought ..\..."), and
#     one cut short: daysetup stops before its first line and names the
#     line; restore says the list is damaged, puts back the kept files and
#     erases nothing;
#   - runs.log a FIFO, a symbolic or a hard link to a file outside, or a big
#     sparse file: daysetup and restore --status end within a timeout and
#     write nothing outside; --status says a log that is no plain file is
#     set aside by the next run, and daysetup sets it aside and begins a new
#     log; the big log is read and trimmed from its end only.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=keep_lib.sh
. "$(dirname "$0")/keep_lib.sh"
keep_scripts_start "$@"

shows() { tr -d '\r' <"$scratch/out" | grep -qF -- "$1" || fail "$2: the screen does not show: $1"; }
# The run log that daysetup writes into its own store with a damaged list is
# left out of the comparisons of the damaged lists; a refused store gets no
# log at all.
everything() { state_of "$scratch" | grep -v -e '^out|' -e '^list|' -e '/runs\.log|'; }
with_log() { state_of "$scratch" | grep -v -e '^out|' -e '^list|'; }

echo "-- a link to a folder outside"
run "$daysetup" '12/05/40\nF\nC\nD\n' 0
mv "$store" "$scratch/elsewhere"
echo "a file of the player's" >"$scratch/elsewhere/files/Letters.txt"
ln -s "$scratch/elsewhere" "$store"
before=$(with_log)
run "$daysetup" '20/05/40\nG\nC\nR\n' 2
shows "Korvale originals is not a folder (a link?): it is left alone" "daysetup"
run "$restore" 'Y' 2
shows "Korvale originals is not a folder (a link?): it is left alone" "restore"
diff <(echo "$before") <(with_log) || fail "a refused store changed something (its run log included)"
rm "$store"
mv "$scratch/elsewhere" "$store"
rm "$store/files/Letters.txt"

for change in outside cut; do
  echo "-- a list changed: $change"
  cp "$store/manifest.txt" "$scratch/list"
  if [ $change = outside ]; then
    echo "a file outside the simulator folder" >"$scratch/Outside.dat"
    sed -i 's/^brought \(.*\)$/brought ..\/Outside.dat/' "$store/manifest.txt"
  else
    head -c "$(($(stat -c %s "$scratch/list") / 2))" "$scratch/list" >"$store/manifest.txt"
  fi
  kept=$(find "$store/files" -type f | wc -l)
  before=$(everything)
  run "$daysetup" '20/05/40\nG\nC\nR\n' 2
  shows "Korvale originals\\manifest.txt: line " "daysetup"
  shows "Run restore: it puts back the files the store holds, and can then set the" "daysetup"
  [ "$(everything)" = "$before" ] || fail "daysetup changed something with a damaged list"
  names_before=$(cd "$eaw" && find . -maxdepth 1 -type f | sort)
  # N at the second question: the damaged store stays.
  run "$restore" 'YN' 0
  shows "The list of the kept files is damaged:" "restore"
  shows " Restore can put back the $kept files the store holds; it cannot" "restore"
  [ "$change" != outside ] || [ -f "$scratch/Outside.dat" ] || fail "a file outside the simulator folder was erased"
  [ -f "$store/manifest.txt" ] || fail "the damaged list is gone"
  [ "$(find "$store/files" -type f | wc -l)" = 0 ] || fail "kept files were not put back"
  [ -z "$(comm -23 <(echo "$names_before") <(cd "$eaw" && find . -maxdepth 1 -type f | sort))" ] ||
    fail "restore erased a file with a damaged list"
  # A whole store again for the next case.
  rm -rf "$store"
  run "$daysetup" '12/05/40\nF\nC\nD\n' 0
done

# timed PROGRAM KEYS WANTED_STATUS [ARGUMENT...]: as run, within 20 seconds,
# and with the most memory it held (KiB) in $scratch/memory where GNU time is.
timed() {
  local program=$1 keys=$2 wanted=$3 status=0 measure=()
  shift 3
  [ ! -x /usr/bin/time ] || measure=(/usr/bin/time -o "$scratch/memory" -f %M)
  printf '%b' "$keys" |
    (cd "$add" && exec env -u COMSPEC timeout 20 "${measure[@]}" "$program" "$@" >"$scratch/out" 2>&1) ||
    status=$?
  [ "$status" != 124 ] || fail "$(basename "$program") $* did not end in 20 seconds"
  [ "$status" = "$wanted" ] ||
    { cat "$scratch/out" >&2; fail "$(basename "$program") $*: exit status $status, not $wanted"; }
}
set_aside_line=" The run log is not a plain file: the next run sets it aside and begins anew."
log=$store/runs.log
for kind in fifo symlink hardlink sparse; do
  echo "-- runs.log: $kind"
  rm -f "$log" "$store"/runs.log.set-aside*
  echo "a file outside the simulator folder" >"$scratch/Outside.log"
  case $kind in
    fifo) mkfifo "$log" ;;
    symlink) ln -s "$scratch/Outside.log" "$log" ;;
    hardlink) ln "$scratch/Outside.log" "$log" ;;
    sparse)
      truncate -s 4G "$log"
      printf '\n2026-05-01 10:00:00 campnext: started, version 1.0\n' >>"$log"
      ;;
  esac
  timed "$restore" '' 0 --status
  if [ $kind = sparse ]; then
    ! tr -d '\r' <"$scratch/out" | grep -qxF -- "$set_aside_line" || fail "--status set aside a plain log"
    shows "  2026-05-01 10:00:00  campnext, 0 lines, did not finish" "--status of a big log"
    [ ! -s "$scratch/memory" ] || [ "$(cat "$scratch/memory")" -lt 262144 ] ||
      fail "--status held $(cat "$scratch/memory") KiB for a big log"
  else
    tr -d '\r' <"$scratch/out" | grep -qxF -- "$set_aside_line" || fail "--status: no line on the $kind log"
    [ ! -e "$store/runs.log.set-aside" ] || fail "--status set the $kind log aside"
  fi
  timed "$daysetup" '20/05/40\nG\nC\nR\n' 0
  [ "$(cat "$scratch/Outside.log")" = "a file outside the simulator folder" ] || fail "the $kind log wrote outside"
  if [ ! -f "$log" ] || [ -L "$log" ] || [ "$(stat -c %h "$log")" != 1 ]; then
    fail "no new plain log after the $kind log"
  fi
  grep -q ' daysetup: finished$' "$log" || fail "the new log does not tell the run"
  case $kind in
    fifo) [ -p "$store/runs.log.set-aside" ] || fail "the FIFO is not set aside" ;;
    symlink) [ "$(readlink "$store/runs.log.set-aside")" = "$scratch/Outside.log" ] || fail "the link is not set aside" ;;
    hardlink) [ "$store/runs.log.set-aside" -ef "$scratch/Outside.log" ] || fail "the hard link is not set aside" ;;
    sparse)
      [ ! -e "$store/runs.log.set-aside" ] || fail "a plain log was set aside"
      [ "$(stat -c %s "$log")" -le 262144 ] || fail "the big log was not trimmed"
      [ "$(du -k "$log" | cut -f1)" -lt 1024 ] || fail "the big log was written out in real blocks"
      [ ! -s "$scratch/memory" ] || [ "$(cat "$scratch/memory")" -lt 262144 ] ||
        fail "daysetup held $(cat "$scratch/memory") KiB for a big log"
      ;;
  esac
done
rm -f "$store"/runs.log.set-aside*
echo "untrusted stores: ok"
