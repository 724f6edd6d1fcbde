#!/usr/bin/env bash
# The Windows build proven under Wine: builds the `windows` preset (and the
# native programs it is compared with), makes one temporary Wine prefix, runs
# the unit tests of the Windows build there (ctest --preset windows), and
# runs the tests of tests/wine: every form of command line through the
# Windows build's built-in COPY and ERASE and through Wine's cmd.exe against
# the native built-in, whole runs of daysetup.exe and campnext.exe against
# the native build, the same folder after the same runs on both builds with
# --dry-run's prediction, the keep and restore.exe, faults in the middle of a
# copy, the lock across builds and Wine prefixes, the console's interrupts,
# their answers to arguments, the console window a double click opens, and
# the Windows zip.
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/test-wine.sh

Builds the Windows programs and their unit tests (preset windows) and the
native programs, and tests the Windows build under Wine in a temporary Wine
prefix: the unit tests, the command lines (built-in and Wine's cmd.exe),
whole runs against the native build, the same folder after the same runs,
the keep and restore, faults in a copy, the lock, the console's interrupts,
the arguments, the console window, and the Windows zip.
KORVALE_KEEP=1 keeps the temporary folders.
EOF
}
case "$*" in
  '') ;;
  -h | --help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
. tests/wine/setup.sh

echo "== the unit tests of the Windows build, under Wine"
# Configured again, so that a build folder made before the tests were part of
# the preset builds them too.
cmake --preset windows -B "$windows_build" >/dev/null
cmake --build "$windows_build"
# The first program of the prefix starts Wine's own services, which stay for
# the whole run and would hold the output of the first test open: they start
# here, with none.
wine cmd /c exit </dev/null >/dev/null 2>&1
ctest --preset windows --test-dir "$windows_build"

echo "== the zip"
cmake --build "$windows_build" --target package
zip_file=$windows_build/korvale-windows.zip
listing=$(cmake -E tar tf "$zip_file")
for entry in daysetup.exe campnext.exe restore.exe README-windows.txt; do
  grep -qx "$entry" <<<"$listing" || { echo "FAIL: $entry is not in $zip_file" >&2; exit 1; }
done
# Nothing else: no test program or helper of the same build.
[[ $(wc -l <<<"$listing") -eq 4 ]] || { echo "FAIL: $zip_file holds more: $listing" >&2; exit 1; }
echo "$zip_file: $(tr '\n' ' ' <<<"$listing")"

mkdir "$work/f" "$work/e" "$work/w" "$work/a" "$work/k" "$work/o" "$work/x" "$work/s" "$work/c" "$work/i"
# The helper programs, copied to the work folder, whose name holds no blank,
# so that cmd.exe can start them unquoted.
cp "$windows_build/tools/run_commands.exe" "$windows_build/tools/hand_over.exe" \
  "$native_build/tools/run_commands" "$work/"
echo "== forms of command line: the built-in commands of both builds, and Wine's cmd.exe"
bash tests/wine/cmd_forms.sh "$work/f" "$work/run_commands.exe" "$work/run_commands"
echo "== whole runs: Windows build under Wine and native build"
bash tests/wine/e2e.sh "$work/e" "$windows_build" "$native_build"
echo "== one behaviour: the same folder after the same runs, and --dry-run's prediction"
bash tests/wine/same_state.sh "$work/s" "$windows_build" "$native_build"
echo "== the keep and restore: a round trip of the Windows programs"
bash tests/wine/keep.sh "$work/k" "$windows_build" "$native_build"
echo "== a read-only file that ERASE leaves: a failed line"
bash tests/wine/failed_erase.sh "$work/x/x" "$windows_build"
echo "== a copy killed half-way, a full disk"
bash tests/wine/file_safety.sh "$work/c/c" "$windows_build"
echo "== one program at a time on a simulator folder"
bash tests/wine/one_at_a_time.sh "$work/o" "$windows_build" "$native_build"
echo "== the console's interrupts: Ctrl-C, a closed terminal, Ctrl-Z"
bash tests/wine/interrupt.sh "$work/i/i" "$windows_build"
echo "== arguments: --help, --version and the others"
bash tests/wine/arguments.sh "$work/a" "$windows_build" "$native_build"
echo "== the console window: held when the program has it alone"
bash tests/wine/console_window.sh "$work/w" "$windows_build" "$work/hand_over.exe"
echo "== Wine tests passed"
