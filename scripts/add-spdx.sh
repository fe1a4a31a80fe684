#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Gives every tracked source file the licence line as its first line, after a shebang if it has
# one: "// SPDX-License-Identifier: MIT" in C and C++, "# ..." in shell, CMake and Python. Files
# that have it are left alone, so running it again changes nothing.
# scripts/add-spdx.sh --check changes nothing and fails naming each file that lacks it.
set -euo pipefail
cd "$(dirname "$0")/.."
licence="SPDX-License-Identifier: MIT"

# Prints the comment leader for FILE, or nothing when it is no source file. Files without a
# suffix are sources when a shebang runs them with a shell or Python.
comment_for() {
  local file=$1 first=
  case $file in
    */corpus/*) ;;
    *.c | *.cpp | *.h | *.h.in) echo "//" ;;
    *.sh | *.py | *.cmake | CMakeLists.txt | */CMakeLists.txt) echo "#" ;;
    *)
      case ${file##*/} in *.*) return 0 ;; esac
      IFS= read -r first <"$file" || true
      case $first in '#!'*sh | '#!'*'sh '* | '#!'*python*) echo "#" ;; esac
      ;;
  esac
}

# True when FILE's licence line is in its place: first, or right after the shebang.
has_line() {
  local file=$1 line=$2 first= second=
  { IFS= read -r first || true; IFS= read -r second || true; } <"$file"
  case $first in
    '#!'*) [ "$second" = "$line" ] ;;
    *) [ "$first" = "$line" ] ;;
  esac
}

add_line() {
  local file=$1 line=$2 tmp
  tmp=$(mktemp)
  awk -v line="$line" '
    FNR == 1 && /^#!/ { print; print line; next }
    FNR == 1 { print line }
    { print }' "$file" >"$tmp"
  [ -s "$file" ] || echo "$line" >"$tmp"
  # Written through, so the file keeps its mode.
  cat "$tmp" >"$file"
  rm -f "$tmp"
}

check=false
case ${1:-} in
  --check) check=true ;;
  '') ;;
  *) echo "usage: scripts/add-spdx.sh [--check]" >&2; exit 2 ;;
esac
lacking=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  comment=$(comment_for "$file")
  [ -n "$comment" ] || continue
  has_line "$file" "$comment $licence" && continue
  lacking+=("$file")
  $check || add_line "$file" "$comment $licence"
done < <(git ls-files -z)

if $check; then
  if [ ${#lacking[@]} -gt 0 ]; then
    printf 'no licence line (scripts/add-spdx.sh adds it): %s\n' "${lacking[@]}"
    exit 1
  fi
  echo "spdx: every tracked source file has its licence line"
elif [ ${#lacking[@]} -gt 0 ]; then
  echo "spdx: added the licence line to ${#lacking[@]} file(s)"
fi
