# shellcheck shell=bash
# Shared by scripts/test-wine.sh and scripts/bench-wine.sh (sourced from the
# repository's top folder): builds what the Wine runs need and makes one
# temporary Wine prefix for the whole run.
#
# KORVALE_WINDOWS_BUILD and KORVALE_NATIVE_BUILD name other build folders
# than build/windows and build/default; KORVALE_KEEP=1 keeps the temporary
# folders for a look after the run.

repo=$PWD
windows_build=${KORVALE_WINDOWS_BUILD:-$repo/build/windows}
native_build=${KORVALE_NATIVE_BUILD:-$repo/build/default}

for tool in wine wineboot wineserver setarch x86_64-w64-mingw32-g++ cmake; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing (Debian: apt-get install wine wine64 g++-mingw-w64-x86-64 cmake)" >&2
    exit 1
  }
done

# configure_and_build FOLDER PRESET TARGET...: configures FOLDER with PRESET
# (in the preset's own folder or another) when it is not yet configured.
configure_and_build() {
  local folder=$1 preset=$2
  shift 2
  [[ -f $folder/CMakeCache.txt ]] || cmake --preset "$preset" -B "$folder" >/dev/null
  cmake --build "$folder" --target "$@"
}

echo "== building the Windows programs ($windows_build) and the native ones ($native_build)"
configure_and_build "$windows_build" windows daysetup campnext restore run_commands hand_over
configure_and_build "$native_build" default daysetup campnext restore run_commands write_list

# Short folder names: the folder texts of the fixtures stay far below the
# 60 characters a path slot holds.
work=$(mktemp -d /tmp/kw.XXXXXX)
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
# No Mono or Gecko: the programs need neither, and asking for them costs time.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset COMSPEC COPYCMD
# With the addresses of its mappings drawn at random, Wine now and then fails
# to start a program ("failed to map the shared user data"): every "wine"
# of the tests runs under setarch -R, which turns the drawing off for it and
# every program it starts.
mkdir "$work/bin"
cat >"$work/bin/wine" <<EOF
#!/bin/sh
exec setarch "$(uname -m)" -R '$(command -v wine)' "\$@"
EOF
chmod +x "$work/bin/wine"
export PATH=$work/bin:$PATH

wine_cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [[ ${KORVALE_KEEP:-0} == 1 ]]; then
    echo "kept: $work"
  else
    rm -rf "$work"
  fi
}
trap wine_cleanup EXIT

echo "== making the Wine prefix $WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w
# One server for the whole run, so that no program start waits for a new one.
wineserver -p
[[ -L $WINEPREFIX/dosdevices/z: ]] || {
  echo "the Wine prefix has no drive Z:" >&2
  exit 1
}
