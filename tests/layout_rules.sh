#!/usr/bin/env bash
# The layout check (scripts/code-figures.sh --rules) holds on the sources,
# and fails on a copy of them with each kind of broken rule: an include
# through "../", an include without its folder, an include against the
# layers, and a header of the tests in a program's file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

bash "$root/scripts/code-figures.sh" --rules >/dev/null ||
  { echo "the sources break a rule of the layout"; exit 1; }

failures=0
check() {  # check <file> <line to put first> <what the check must say>
  local copy=$scratch/copy
  rm -rf "$copy"; mkdir "$copy"
  tar -C "$root" --exclude=./build --exclude=./.git -c . | tar -C "$copy" -x
  sed -i "1i $2" "$copy/$1"
  local said status=0
  said=$(bash "$copy/scripts/code-figures.sh" --rules 2>&1) || status=$?
  if [ "$status" -ne 1 ] || ! grep -qF -- "$3" <<<"$said"; then
    echo "FAIL: $2 in $1: status $status, said:"; echo "$said"; failures=$((failures + 1))
  fi
}
check common/store/keep.cc '#include "../base/text.h"' 'an include through ../'
check common/addon/skins.cc '#include "text.h"' '"text.h" without its folder'
check common/files/byte_read_posix.cc '#include "store/store.h"' 'byte_read_posix.cc (files) includes store/store.h (store)'
check common/addon/paths.cc '#include "support/scratch_folder.h"' 'a header of the tests'
check daysetup/run.cc '#include "doubles/fake_clock.h"' 'a header of the tests'
[ "$failures" -eq 0 ] && echo "the layout check holds and rejects every broken rule"
exit "$failures"
