#!/usr/bin/env bash
# The built daysetup changing real folders under faults: a file-size limit in
# the middle of a copy, destinations that are links, a locked file that cannot
# be erased, a simulator folder that does not exist, and a signal in the middle
# of a large copy. No file is left half-written and every failure is said.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
program=$1
keys='12/05/40\nF\nC\nD\n'
run_daysetup() { printf '%b' "$keys" | (cd "$scratch/KORVALE" && env -u COMSPEC "$program" >"$scratch/out" 2>&1); }
no_temporary_files() {
  local left
  left=$(find "$scratch" -name '.korvale-*.tmp')
  [ -z "$left" ] || fail "temporary files left: $left"
}

# A size limit below the new front line's size: the old Frntline.dat stays
# whole, the line is listed as failed, the status is 1.
lay_out
head -c 100000 /dev/urandom >"$scratch/KORVALE/Frntli03.dat"
cp "$scratch/EAW/FRNTLINE.DAT" "$scratch/old-frontline"
status=0
(ulimit -f 40 && run_daysetup) || status=$?
[ $status = 1 ] || fail "size limit: exit status $status, not 1"
cmp -s "$scratch/EAW/FRNTLINE.DAT" "$scratch/old-frontline" || fail "size limit: the old front line was changed"
grep -qF 'Cannot copy .\Frntli03.dat: File too large' "$scratch/out" || fail "size limit: no message"
grep -qxF '  COPY .\Frntli03.dat ..\EAW\Frntline.dat' "$scratch/out" || fail "size limit: the line is not listed"
no_temporary_files

# A hard link to the add-on's own file and a link to a file elsewhere, as
# destinations: both replaced, what they named keeps its bytes.
lay_out
rm "$scratch/EAW/FRNTLINE.DAT"
ln "$scratch/KORVALE/Frntli01.dat" "$scratch/EAW/Frntline.dat"
echo "a file outside the simulator folder" >"$scratch/outside.txt"
ln -s "$scratch/outside.txt" "$scratch/EAW/Dnames.str"
cp "$scratch/KORVALE/Frntli01.dat" "$scratch/day-one"
run_daysetup || fail "links: exit status $?"
cmp -s "$scratch/KORVALE/Frntli01.dat" "$scratch/day-one" || fail "links: the add-on's Frntli01.dat was rewritten"
same_file "$scratch/KORVALE/Frntli03.dat" "$scratch/EAW/Frntline.dat"
[ "$(cat "$scratch/outside.txt")" = "a file outside the simulator folder" ] || fail "links: the link's target was written"
[ ! -L "$scratch/EAW/Dnames.str" ] || fail "links: Dnames.str is still a link"
same_file "$scratch/KORVALE/Dnames.str" "$scratch/EAW/Dnames.str"

# A locked file that an ERASE matches (root may remove any file, but not an
# immutable one): the line is listed as failed after the copies, status 1.
lay_out
if chattr +i "$scratch/EAW/mission1.flt" 2>/dev/null; then
  status=0
  run_daysetup || status=$?
  chattr -i "$scratch/EAW/mission1.flt"
  [ $status = 1 ] || fail "locked file: exit status $status, not 1"
  grep -qxF ' Warning : these commands failed, so some old files are still there :' "$scratch/out" ||
    fail "locked file: no warning"
  grep -qxF '  ERASE ..\EAW\*.flt' "$scratch/out" || fail "locked file: the line is not listed"
else
  echo "locked file: skipped, this file system cannot make a file immutable"
fi

# A simulator folder that does not exist: nothing at all is done.
lay_out --simulator "..\\NOSIM\\"
listing=$(find "$scratch" | sort)
status=0
printf ' ' | (cd "$scratch/KORVALE" && env -u COMSPEC "$program" >"$scratch/out" 2>&1) || status=$?
[ $status = 2 ] || fail "missing folder: exit status $status, not 2"
grep -qxF "The simulator folder in ListOR.fil does not exist: ..\\NOSIM\\" "$scratch/out" ||
  fail "missing folder: no message"
[ "$(find "$scratch" | sort)" = "$listing" ] || fail "missing folder: something changed"

# SIGTERM while large common files are copied: every file stands whole,
# old or new, and no temporary file is left.
mkdir "$scratch/big"
for i in 1 2 3 4 5 6; do head -c 40000000 /dev/zero >"$scratch/big/Big$i.dat"; done
for delay in 0.05 0.15 0.3; do
  lay_out
  ln "$scratch"/big/Big*.dat "$scratch/KORVALE/Common/"
  printf 'old' >"$scratch/EAW/Big3.dat"
  printf '%b' "$keys" >"$scratch/keys"
  # exec: the job's process is the program itself, and only it gets the signal.
  (cd "$scratch/KORVALE" && exec env -u COMSPEC "$program" <"$scratch/keys" >"$scratch/out" 2>&1) &
  pid=$!
  sleep "$delay"
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  no_temporary_files
  for i in 1 2 3 4 5 6; do
    file=$scratch/EAW/Big$i.dat
    [ -e "$file" ] || continue
    size=$(stat -c %s "$file")
    [ "$size" = 40000000 ] || { [ $i = 3 ] && [ "$size" = 3 ]; } || fail "signal after $delay s: Big$i.dat has $size bytes"
  done
done
echo "file safety: ok"
