#!/usr/bin/env bash
# Compares the folder the Windows build left under Wine with the folder the
# native build left after the same run:
#   compare.sh WINE_FOLDER NATIVE_FOLDER [EXPECTED...]
# File names are compared regardless of letter case (both platforms find
# names that way), contents byte for byte, subfolders included. Every
# difference is one line:
#   only-wine:NAME   only-native:NAME   differs:NAME   clash:NAME
# (NAME in lower case; a clash is two names in one folder that differ only in
# letter case). The store of kept originals ("Korvale originals") is left
# out: tests/wine/keep.sh proves it. The differences found must be exactly
# the EXPECTED ones: a difference that is stated but does not happen fails as
# well, so a stated difference between Wine's cmd and the built-in commands
# stays true.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: compare.sh WINE_FOLDER NATIVE_FOLDER [EXPECTED...]" >&2
  exit 2
fi
wine_dir=$1
native_dir=$2
shift 2

declare -A wine_files native_files
found=()

# Fills the named array: lower-case relative name -> name as found.
index() {
  local -n files=$1
  local dir=$2 name key
  while IFS= read -r -d '' name; do
    key=${name,,}
    if [[ -n ${files[$key]+set} ]]; then
      found+=("clash:$key")
    fi
    files["$key"]=$name
  done < <(cd "$dir" && find . -path './Korvale originals' -prune -o -type f -printf '%P\0')
}

index wine_files "$wine_dir"
index native_files "$native_dir"

for key in "${!wine_files[@]}"; do
  if [[ -z ${native_files[$key]+set} ]]; then
    found+=("only-wine:$key")
  elif ! cmp -s "$wine_dir/${wine_files[$key]}" "$native_dir/${native_files[$key]}"; then
    found+=("differs:$key")
  fi
done
for key in "${!native_files[@]}"; do
  [[ -z ${wine_files[$key]+set} ]] && found+=("only-native:$key")
done

actual=$(printf '%s\n' "${found[@]}" | sed '/^$/d' | sort -u)
expected=$(printf '%s\n' "$@" | sed '/^$/d' | tr '[:upper:]' '[:lower:]' | sort -u)
if [[ $actual != "$expected" ]]; then
  echo "compare: $wine_dir (Wine) and $native_dir (native) differ other than stated" >&2
  diff <(echo "$expected" | sed '/^$/d') <(echo "$actual" | sed '/^$/d') | sed -n 's/^< /  stated, not found: /p; s/^> /  found, not stated: /p' >&2
  exit 1
fi
echo "compare: ${#wine_files[@]} files alike${*:+; stated differences found: $*}"
