#!/usr/bin/env bash
# Builds everything and runs every test: the native build, the same build
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/need.sh
need_packages tmux wine mingw

for preset in default sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

if [ -f scripts/test-wine.sh ]; then
  echo "== Windows build under Wine"
  bash scripts/test-wine.sh
fi
