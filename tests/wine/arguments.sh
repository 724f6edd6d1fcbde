#!/usr/bin/env bash
# The arguments under Wine: the Windows programs answer --help, -h, /?,
# --version and --status as the native ones do (the same text, with Windows line ends),
# refuse any other argument with status 2, and change nothing.
#   arguments.sh WORK_FOLDER WINDOWS_BUILD NATIVE_BUILD
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

work=$1
windows_build=$2
native_build=$3

bash "$wine_tests_dir/fixture.sh" "$work" EAW Korvale
snapshot() { (cd "$work" && find EAW Korvale Save -printf '%p %s %T@\n' | LC_ALL=C sort); }
before=$(snapshot)

for program in daysetup campnext restore; do
  for arguments in --help -h /? --version --status --bogus "--help --version"; do
    wine_rc=0 native_rc=0
    # shellcheck disable=SC2086 # the arguments are split on purpose
    (cd "$work/Korvale" && timeout 60 wine "$windows_build/$program/$program.exe" $arguments </dev/null \
      >"$work/w.out" 2>"$work/w.err") || wine_rc=$?
    # shellcheck disable=SC2086
    (cd "$work/Korvale" && "$native_build/$program/$program" $arguments </dev/null \
      >"$work/n.out" 2>"$work/n.err") || native_rc=$?
    case $arguments in --help | -h | /? | --version | --status) expected=0 ;; *) expected=2 ;; esac
    [[ $wine_rc == "$expected" && $native_rc == "$expected" ]] ||
      fail "$program $arguments: exit status $wine_rc under Wine, $native_rc native, not $expected"
    for stream in out err; do
      grep -q $'\r$' "$work/w.$stream" || [[ ! -s $work/w.$stream ]] ||
        fail "$program $arguments: standard $stream has no Windows line ends"
      tr -d '\r' <"$work/w.$stream" | diff -u "$work/n.$stream" - ||
        fail "$program $arguments: standard $stream differs from the native build's"
    done
  done
done
rm -f "$work"/[wn].out "$work"/[wn].err
[[ $(snapshot) == "$before" ]] || fail "an answer to arguments changed the installation"
echo "arguments: --help, -h, /?, --version, --status and refusals alike under Wine and native; nothing changed"
