#!/usr/bin/env bash
# Builds the programs, lays out a demo installation in demo/ (a simulator
# folder EAW and the add-on folder KORVALE beside it) and runs daysetup there,
# as a user would, from the add-on folder. "demo.sh campnext" runs campnext
# on the same installation instead.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/need.sh
need_packages

program=${1:-daysetup}
case $program in daysetup|campnext) ;; *) echo "usage: scripts/demo.sh [daysetup|campnext]" >&2; exit 2 ;; esac

cmake --preset default >/dev/null
cmake --build --preset default --target "$program" >/dev/null
[ -d demo/KORVALE ] || bash scripts/lay-out.sh demo

status=0
(cd demo/KORVALE && "../../build/default/$program/$program") || status=$?
echo
echo "The simulator folder demo/EAW now holds:"
ls demo/EAW
exit $status
