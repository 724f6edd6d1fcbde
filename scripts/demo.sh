#!/usr/bin/env bash
# Builds the programs, lays out a demo installation in demo/ (a simulator
# folder EAW and the add-on folder KORVALE beside it) and runs daysetup there,
# as a user would, from the add-on folder. "demo.sh campnext" and "demo.sh
# restore" run campnext or restore on the same installation instead. Once the program has ended and Enter is
# pressed, it shows what the run added to, overwrote in and erased from the
# simulator folder, from names and checksums taken before the run.
set -euo pipefail
programs=(daysetup campnext restore)
usage() {
  cat <<'EOF'
usage: scripts/demo.sh [daysetup|campnext|restore]

Builds the programs, lays out a demo installation in demo/ (the simulator
folder demo/EAW and the add-on folder demo/KORVALE) unless there is one, and
runs daysetup, campnext or restore from the add-on folder as a user would. After its
closing screen, Enter shows what the run added to, overwrote in and erased
from demo/EAW. Remove demo/ to start afresh.
EOF
}
case "${1:-}" in -h | --help) usage; exit 0 ;; esac
program=${1:-daysetup}
[[ $# -le 1 && " ${programs[*]} " == *" $program "* ]] || { usage >&2; exit 2; }
cd "$(dirname "$0")/.."
# shellcheck source=need.sh
. scripts/need.sh
# shellcheck disable=SC2119 # no tool beyond what every build needs
need_packages

cmake --preset default >/dev/null
cmake --build --preset default --target "$program" >/dev/null
[ -d demo/KORVALE ] || bash scripts/lay-out.sh demo

# The files of the simulator folder, one a line: checksum and name.
contents() { (cd demo/EAW && find . -maxdepth 1 -type f -exec md5sum {} + | sed 's|  \./| |' | LC_ALL=C sort -k 2); }
before=$(mktemp) after=$(mktemp)
trap 'rm -f "$before" "$after"' EXIT
contents >"$before"

status=0
(cd demo/KORVALE && "../../build/default/$program/$program") || status=$?
contents >"$after"

# The closing screen stays in view until Enter; the prompt takes the row the
# cursor is on, so nothing scrolls before it is answered.
if [ -t 0 ] && [ -t 1 ]; then
  read -r -p "Press Enter to see what $program changed in demo/EAW " || true
fi

# names KIND: the names the run added, overwrote, erased or left unchanged.
names() {
  awk -v kind="$1" '
    FNR == NR { old[$2] = $1; next }
    { new[$2] = $1 }
    END {
      if (kind == "added") for (n in new) { if (!(n in old)) print n }
      if (kind == "erased") for (n in old) { if (!(n in new)) print n }
      if (kind == "overwritten") for (n in new) { if ((n in old) && old[n] != new[n]) print n }
      if (kind == "unchanged") for (n in new) { if ((n in old) && old[n] == new[n]) print n }
    }' "$before" "$after" | LC_ALL=C sort
}
show() {
  local kind=$1 list
  list=$(names "$kind")
  if [ -z "$list" ]; then
    echo "  $kind: none"
  else
    echo "  $kind ($(wc -l <<<"$list")):"
    tr '\n' ' ' <<<"$list" | fmt -w 74 | sed 's/^/    /'
  fi
}
echo
echo "What $program changed in demo/EAW (exit status $status):"
show added
show overwritten
show erased
echo "  unchanged (the same contents as before): $(names unchanged | wc -l) files"
echo "(In the demo, every file the programs install starts with a line telling what it is.)"
exit $status
