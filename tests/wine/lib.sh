# shellcheck shell=bash
# Shared by the Wine test scripts and their fixture (sourced). The Wine
# helpers expect WINEPREFIX and WINEDEBUG to be set by scripts/test-wine.sh.

wine_tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/layout.sh
. "$wine_tests_dir/../../scripts/lib/layout.sh"

# The DOS form of an absolute host folder on Wine's drive Z:, with its final "\".
dos_folder() { printf "Z:%s\\\\" "${1//\//\\}"; }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A difference between Windows' own interpreter, Wine's cmd and the built-in
# COPY and ERASE that a test relies on, said in full in the test's output.
state() {
  echo "  stated difference: $1"
  shift
  local line
  for line in "$@"; do echo "    $line"; done
}

# Writes one command of tools/run_commands.cc's input.
copy_line() { printf 'copy\t%s\t%s\t%s\n' "$1" "$2" "$3"; }
erase_line() { printf 'erase\t%s\n' "$1"; }

# The exit statuses printed by run_commands, one per line.
statuses() { sed -n 's/^status \([0-9-]*\): .*/\1/p' "$1"; }

# Sets the hidden attribute of a file the way Windows does (attrib +h),
# from the file's own folder so that blanks in the path need no quoting.
wine_hide() { (cd "$(dirname "$1")" && wine cmd /C attrib +h "$(basename "$1")" >/dev/null 2>&1); }

# Whether Wine shows a file with the hidden attribute (the flags stand in the
# first columns of attrib's line).
wine_hidden() {
  local flags
  flags=$(cd "$(dirname "$1")" && wine cmd /C attrib "$(basename "$1")" 2>/dev/null | head -n 1)
  [[ ${flags:0:10} == *H* ]]
}

# Whether this Wine's COPY refuses a destination written with wildcards
# ("COPY A\*.* S\*.*", "Invalid name"), which Windows' COPY takes as "every
# file under its own name". Wine 8 refuses it.
wine_refuses_wildcard_destination() {
  local probe
  probe=$(mktemp -d "${TMPDIR:-/tmp}/kwprobe.XXXXXX")
  mkdir "$probe/from" "$probe/to"
  echo probe >"$probe/from/Probe.dat"
  (cd "$probe" && wine cmd /C 'COPY from\*.* to\*.*' >/dev/null 2>&1) || true
  local refused=0
  [[ -e $probe/to/Probe.dat ]] && refused=1
  rm -rf "$probe"
  return "$refused"
}
