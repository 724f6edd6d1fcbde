#!/usr/bin/env bash
# The Linux package proven: builds it (preset linux-package, target package),
# checks that the programs link without a warning, that it holds them,
# statically linked and stripped, and the players' README-linux.txt (not the
# developers' README.md), and runs the programs unpacked into a stand-in
# add-on folder.
set -euo pipefail
programs=(daysetup campnext restore)
usage() {
  cat <<'EOF'
usage: scripts/test-package.sh

Builds korvale-linux-x86_64.tar.gz (cmake --build --preset linux-package
--target package), links the programs afresh and checks that the link gives
no warning, that the package holds the programs, linked statically and
stripped, and README-linux.txt, unpacks it into a stand-in add-on folder and
runs the programs there.
EOF
}
case "$*" in
  '') ;;
  -h | --help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
# shellcheck source=need.sh
. scripts/need.sh
# shellcheck disable=SC2119 # no tool beyond what every build needs
need_packages

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "== building the Linux package"
[ -f build/linux-package/build.ninja ] || cmake --preset linux-package >/dev/null
# Linked afresh, so that what the static link warns of is seen (a call such
# as getpwuid needs the system's shared libraries at run time).
for program in "${programs[@]}"; do rm -f "build/linux-package/$program/$program"; done
build_log=$(mktemp)
cmake --build --preset linux-package --target package 2>&1 | tee "$build_log"
if grep -i 'warning' "$build_log"; then
  rm -f "$build_log"
  fail "the build of the Linux package gave warnings"
fi
rm -f "$build_log"
package=build/linux-package/korvale-linux-$(uname -m).tar.gz
[ -f "$package" ] || fail "no $package"

listing=$(tar -tzf "$package" | LC_ALL=C sort)
expected=$(printf '%s\n' "${programs[@]}" README-linux.txt | LC_ALL=C sort)
[ "$listing" = "$expected" ] || fail "$package holds: $(tr '\n' ' ' <<<"$listing")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash scripts/lay-out.sh "$work" >/dev/null
tar -xzf "$package" -C "$work/KORVALE"
for program in "${programs[@]}"; do
  [ -x "$work/KORVALE/$program" ] || fail "$program is not executable once unpacked"
  ! readelf -l "$work/KORVALE/$program" | grep -q 'INTERP' || fail "$program is linked dynamically"
  ! readelf -S "$work/KORVALE/$program" | grep -qE '\.(symtab|debug_)' || fail "$program is not stripped"
  version=$(cd "$work/KORVALE" && "./$program" --version)
  [[ $version == "$program "[0-9]* ]] || fail "$program --version printed: $version"
done
cmp -s "$work/KORVALE/README-linux.txt" packaging/README-linux.txt ||
  fail "the README in the package is not packaging/README-linux.txt"

# A whole campnext run of the unpacked program, which asks nothing.
status=0
(cd "$work/KORVALE" && env -u COMSPEC ./campnext </dev/null >"$work/out") || status=$?
[ $status = 0 ] || fail "campnext from the package: exit status $status"
grep -q 'Orvandel' "$work/out" || fail "campnext from the package: no sign-off"
cmp -s "$work/KORVALE/109E/2/P109E.TPC" "$work/EAW/P109E.TPC" || fail "campnext from the package installed nothing"
echo "$package: $(tr '\n' ' ' <<<"$listing")- static, stripped, linked without a warning, and runs"
