#!/usr/bin/env bash
# Builds everything and runs every test: shellcheck over every script, the
# native build, the same build under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the Windows build under Wine.
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/test.sh

Builds everything and runs every test: shellcheck over every script, the
rules of the code's layout (scripts/code-figures.sh --rules), the native
build, the same build under AddressSanitizer and UndefinedBehaviorSanitizer,
and the Windows build under Wine (scripts/test-wine.sh). Installs what it
needs with apt-get when missing.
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
need_packages tmux wine mingw shellcheck strace

echo "== shellcheck"
scripts=(.ci/run scripts/*.sh scripts/lib/*.sh tests/e2e/*.sh tests/wine/*.sh)
shellcheck "${scripts[@]}"
echo "${#scripts[@]} scripts: no finding"

echo "== the layout"
bash scripts/code-figures.sh --rules

for preset in default sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

# Root reads and erases every file, so the tests of unreadable and locked
# files skip themselves there: run them again as a user without privileges.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  echo "== file tests as an unprivileged user (as root, the tests of unreadable, unlistable and"
  echo "   locked files were skipped: root reads and erases every file)"
  # The test programs run from a folder of their own that the user may enter:
  # the checkout may lie in a folder that only root can enter.
  unprivileged=$(mktemp -d)
  chmod 0755 "$unprivileged"
  tests_run=(os names files runs commands)
  for layer in "${tests_run[@]}"; do cp "build/default/common/$layer/${layer}_tests" "$unprivileged/"; done
  for layer in "${tests_run[@]}"; do
    tests=${layer}_tests
    (cd "$unprivileged" && HOME=/tmp TMPDIR=/tmp setpriv --reuid=nobody --regid=nogroup --clear-groups \
      "./$tests" --gtest_brief=1)
  done
  rm -rf "$unprivileged"
fi

echo "== the Linux package"
bash scripts/test-package.sh

if [ -f scripts/test-wine.sh ]; then
  echo "== Windows build under Wine"
  bash scripts/test-wine.sh
fi
