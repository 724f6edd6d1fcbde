#!/usr/bin/env bash
# Figures of the code's structure, for a revision of the project (default:
# the working tree): the folders and libraries of common/, the files of the
# biggest folder, the longest functions, the pairs of repeated code, and the
# include edges that run against the layers. Checks that the layers hold.
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/code-figures.sh [REVISION | --rules]

Prints figures of the code's structure for a git revision (default: the
working tree): folders and libraries of common/, the files in its biggest
folder, the ten longest functions (from their first line to the brace that
ends them), the pairs of places that repeat six or more lines (the tool
library's `duplicates`, when it is there), and the include edges of common/
that run against its layers. For a revision with a flat common/, each file is
given the layer its code is in today.

Ends with status 1 when the working tree breaks a rule of the layout: a
folder of common/ that is no library, an include against the layers, an
include through "../", a file of the programs that includes a header of the
tests, a process-wide name cache, or a second resolution of what a COPY or
ERASE line names. --rules checks the rules alone, without the figures (what
scripts/test.sh runs).
EOF
}
rules_only=''
case "${1:-}" in
  -h | --help) usage; exit 0 ;;
  --rules) rules_only=1; shift ;;
esac
[ $# -le 1 ] || { usage >&2; exit 2; }
cd "$(dirname "$0")/.."
root=$PWD
revision=${1:-}

tree=$root
if [ -n "$revision" ]; then
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' EXIT
  git archive "$revision" | tar -x -C "$tree"
fi

# The layers, lowest first, and the layers each may include from.
declare -A allowed=(
  [base]="base"
  [console]="console base"
  [os]="os base"
  [names]="names os base"
  [files]="files names os base"
  [records]="records files base"
  [runs]="runs files names os base"
  [commands]="commands files names os base"
  [store]="store commands records runs files names base"
  [addon]="addon commands files base"
  [program]="program addon store commands records runs files names os console base"
)

# The layer of every header of today's tree, by name.
declare -A layer_of=()
for folder in "$root"/common/*/; do
  layer=$(basename "$folder")
  for file in "$folder"*.h "$folder"*.cc; do
    [ -e "$file" ] && layer_of[$(basename "$file")]=$layer
  done
done
# Names a file had before it moved: the layer of its code today.
if [ -n "$revision" ]; then
  while read -r _ old new; do
    [ -n "${new:-}" ] && layer_of[$(basename "$old")]=${layer_of[$(basename "$new")]:-}
  done < <(git -C "$root" diff -M --name-status --diff-filter=R "$revision" HEAD -- common | sed 's/^R[0-9]*/R/')
fi

if [ -z "$rules_only" ]; then
echo "== folders and libraries of common/"
folders=$(find "$tree/common" -mindepth 1 -type d | wc -l)
libraries=$(find "$tree/common" -name CMakeLists.txt -exec cat {} + |
  grep -cE '^ *(add_library\(korvale_[a-z]+ |korvale_layer\([a-z]+)' || true)
echo "folders: $folders"
echo "libraries: $libraries"

echo "== the biggest folder"
biggest=$(find "$tree" -path "$tree/build" -prune -o -path "$tree/.git" -prune -o -type f \( -name '*.cc' -o -name '*.h' \) -printf '%h\n' |
  sort | uniq -c | sort -rn | head -1)
biggest=${biggest#"${biggest%%[! ]*}"}
echo "${biggest/"$tree"\//}"

echo "== the ten longest functions of the programs (lines; tests left out)"
find "$tree" -path "$tree/build" -prune -o -path "$tree/demo" -prune -o -type f -name '*.cc' ! -name '*_test.cc' -print | while read -r file; do
  awk -v name="${file#"$tree"/}" '
    function report() { if (start) print NR - start + 1, name ":" start, head }
    function keyword(text) { return text ~ /^ *(namespace|class|struct|enum|if|for|while|switch|else|do|return)[ (]/ }
    # A signature on one line, or begun on the line before (at most two
    # columns in) and ended here, further in.
    !open && /\)( const)?( override)?( noexcept)? \{$/ && !/= \[/ && !keyword($0) {
      match($0, /^ */); here = RLENGTH
      if (here <= 2 && $0 ~ /^ ? ?[A-Za-z]/) {
        indent = here; open = 1; start = NR; head = $0
      } else if (previous ~ /^ ? ?[A-Za-z].*[(,]$/ && !keyword(previous)) {
        match(previous, /^ */); indent = RLENGTH; open = 1; start = NR - 1; head = previous
      }
      if (open) { sub(/^ +/, "", head); previous = $0; next }
    }
    open { line = $0; match(line, /^ */); if (RLENGTH == indent && substr(line, indent + 1) ~ /^\};?$/) { report(); open = 0; start = 0 } }
    { previous = $0 }
  ' "$file"
done | sort -rn | head -10 | awk '{ n = $1; $1 = ""; printf "%4d %s\n", n, substr($0, 2) }' | cut -c1-150

echo "== pairs of repeated code"
duplicates_tool=$root/../.library/duplicates/duplicates
if command -v duplicates >/dev/null; then
  (cd "$tree" && duplicates --repo "$tree" --most 20) | head -1
elif [ -x "$duplicates_tool" ]; then
  (cd "$tree" && "$duplicates_tool" --repo "$tree" --most 20) | head -1
else
  echo "(the duplicates tool is not on this machine)"
fi

fi

[ -n "$rules_only" ] || echo "== include edges of common/ against the layers"
against=0
while read -r file; do
  # A file is of the layer its code is in today; one gone since, of the
  # folder it was in.
  relative=${file#"$tree"/common/}
  layer=${layer_of[$(basename "$file")]:-}
  case $relative in
    */*) [ -n "$layer" ] || layer=${relative%%/*} ;;
  esac
  [ -n "$layer" ] || continue
  while read -r header; do
    # "layer/header.h" names its layer; a revision before the include root
    # names the header alone.
    header=${header##*../}
    target=${layer_of[$(basename "$header")]:-}
    case $header in
      */*) [ -n "$target" ] || target=${header%%/*}; [ -n "${allowed[$target]:-}" ] || continue ;;
    esac
    [ -n "$target" ] || continue
    case " ${allowed[$layer]} " in
      *" $target "*) ;;
      *) echo "  ${file#"$tree"/} ($layer) includes $header ($target)"; against=$((against + 1)) ;;
    esac
  done < <(sed -n 's/^#include "\(.*\)"/\1/p' "$file")
done < <(find "$tree/common" -type f \( -name '*.cc' -o -name '*.h' \) ! -name '*_test.cc' | sort)
[ -n "$rules_only" ] || echo "edges against the layers: $against"

[ -z "$revision" ] || exit 0
echo "== rules of the layout"
status=0
sources=(common daysetup campnext restore tools tests)
# Every include names its header from a folder of the include path.
if grep -rnE '^#include "\.\./' --include='*.h' --include='*.cc' "${sources[@]}"; then
  echo "an include through ../"; status=1
fi
# Every include of the project's names the folder of its header, and the
# programs never include a header of the tests.
while read -r file; do
  while read -r header; do
    case $header in
      */*) ;;
      *) echo "$file includes \"$header\" without its folder"; status=1; continue ;;
    esac
    [ -e "common/$header" ] || [ -e "tests/$header" ] || [ -e "$header" ] ||
      { echo "$file includes \"$header\", which is no header of the project"; status=1; continue; }
    case $file in
      *_test*.cc | *_test*.h | tests/*) ;;
      *) case ${header%%/*} in
           support | doubles | contract) echo "$file includes $header, a header of the tests"; status=1 ;;
         esac ;;
    esac
  done < <(sed -n 's/^#include "\(.*\)"/\1/p' "$file")
done < <(find "${sources[@]}" -type f \( -name '*.cc' -o -name '*.h' \) | sort)
for folder in "$root"/common/*/; do
  grep -q "korvale_layer($(basename "$folder")" "$folder/CMakeLists.txt" 2>/dev/null ||
    { echo "common/$(basename "$folder") is no library"; status=1; }
done
[ "$against" -eq 0 ] || status=1
if grep -rn 'process_folder_names' --include='*.h' --include='*.cc' common daysetup campnext restore tools tests; then
  echo "a process-wide name cache is back"; status=1
fi
# What a line reads, writes and erases is resolved in line_effects only: the
# built-in and the keep call it and look no operand up themselves.
for user in common/commands/builtin.cc common/store/keep.cc; do
  grep -q 'line_effects(' "$user" || { echo "$user does not resolve its lines with line_effects"; status=1; }
done
# The keep's check that an ERASE left none of its files looks up the names
# line_effects gave, which resolves nothing again.
if grep -nE 'names_?\.(find|matching|files_named)\(' common/commands/builtin*.cc tests/doubles/memory_interpreter.cc ||
  grep -nE 'names_?\.(find|matching)\(' common/store/keep.cc; then
  echo "a second resolution of what a line names"; status=1
fi
[ $status -eq 0 ] && echo "the layers hold; one resolution of the lines"
exit $status
