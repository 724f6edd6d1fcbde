#!/usr/bin/env bash
# The Linux package proven: builds it (preset linux-package, target package),
# checks that it holds the programs, statically linked, and the README, and
# runs the programs unpacked into a stand-in add-on folder.
set -euo pipefail
programs=(daysetup campnext restore)
usage() {
  cat <<'EOF'
usage: scripts/test-package.sh

Builds korvale-linux-x86_64.tar.gz (cmake --build --preset linux-package
--target package), checks that it holds the programs, linked statically, and
README.md, unpacks it into a stand-in add-on folder and runs the programs there.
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
cmake --build --preset linux-package --target package
package=build/linux-package/korvale-linux-$(uname -m).tar.gz
[ -f "$package" ] || fail "no $package"

listing=$(tar -tzf "$package" | LC_ALL=C sort)
expected=$(printf '%s\n' "${programs[@]}" README.md | LC_ALL=C sort)
[ "$listing" = "$expected" ] || fail "$package holds: $(tr '\n' ' ' <<<"$listing")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash scripts/lay-out.sh "$work" >/dev/null
tar -xzf "$package" -C "$work/KORVALE"
for program in "${programs[@]}"; do
  [ -x "$work/KORVALE/$program" ] || fail "$program is not executable once unpacked"
  ! readelf -l "$work/KORVALE/$program" | grep -q 'INTERP' || fail "$program is linked dynamically"
  version=$(cd "$work/KORVALE" && "./$program" --version)
  [[ $version == "$program "[0-9]* ]] || fail "$program --version printed: $version"
done
cmp -s "$work/KORVALE/README.md" README.md || fail "the README in the package is not README.md"

# A whole campnext run of the unpacked program, which asks nothing.
status=0
(cd "$work/KORVALE" && env -u COMSPEC ./campnext </dev/null >"$work/out") || status=$?
[ $status = 0 ] || fail "campnext from the package: exit status $status"
grep -q 'Orvandel' "$work/out" || fail "campnext from the package: no sign-off"
cmp -s "$work/KORVALE/109E/2/P109E.TPC" "$work/EAW/P109E.TPC" || fail "campnext from the package installed nothing"
echo "$package: $(tr '\n' ' ' <<<"$listing")- static, and runs"
