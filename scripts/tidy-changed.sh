#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs clang-tidy (the checks of .clang-tidy) on the C and C++ files changed since a base, with
# the compile commands of a build: scripts/tidy-changed.sh [BUILD_DIR] (build/ by default). Run
# by the plain test stage after its build, which also makes the generated headers the files need.
# The base: $TARVELO_TIDY_BASE, else where HEAD left main (or origin/main), else HEAD~1, which
# on main itself checks the last commit's files. TARVELO_TIDY_BASE=$(git hash-object -t tree
# /dev/null) checks every file.
# A changed header is checked through the file that defines what it declares (same name), or
# else one file that includes it. A file the build does not compile is named and left out.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
database=$build_dir/compile_commands.json

# Prints the commit (or tree) to compare with, or nothing when there is none.
tidy_base() {
  if [ -n "${TARVELO_TIDY_BASE:-}" ]; then
    if ! git rev-parse -q --verify "$TARVELO_TIDY_BASE^{tree}" >/dev/null; then
      echo "clang-tidy: TARVELO_TIDY_BASE=$TARVELO_TIDY_BASE names no commit here" >&2
      return 1
    fi
    echo "$TARVELO_TIDY_BASE"
    return 0
  fi
  local head ref fork
  head=$(git rev-parse HEAD)
  for ref in main origin/main; do
    git rev-parse -q --verify "$ref^{commit}" >/dev/null || continue
    fork=$(git merge-base HEAD "$ref" 2>/dev/null) || continue
    if [ "$fork" != "$head" ]; then
      echo "$fork"
      return 0
    fi
    break
  done
  # On main, or no main to fork from: the last commit. A shallow or single-commit clone has
  # no parent to compare with.
  git rev-parse -q --verify HEAD~1 || true
}

if [ ! -f "$database" ]; then
  echo "clang-tidy: no $database; build first (scripts/build.sh)" >&2
  exit 2
fi
base=$(tidy_base)
if [ -z "$base" ]; then
  echo "clang-tidy: HEAD has no parent or main to compare with (a shallow clone?); nothing" \
    "checked. TARVELO_TIDY_BASE=<commit> names the base."
  exit 0
fi

# The files the build compiles, each once, as paths relative to the checkout.
root=$PWD
mapfile -t compiled < <(grep -o '"file": *"[^"]*"' "$database" | sed 's/^"file": *"//; s/"$//' |
  sed "s|^$root/||" | sort -u)
declare -A is_compiled=()
for file in "${compiled[@]}"; do is_compiled[$file]=1; done

# Prints the compiled file that checks HEADER: the one of the same name in its folder or, for
# the include/ layout, in its top folder; else one that includes it.
unit_for_header() {
  local header=$1 name candidate includer
  name=${header##*/}
  name=${name%.h}
  for candidate in "${header%.h}.cpp" "${header%.h}.c" "${header%%/*}/src/$name.cpp"; do
    if [ -n "${is_compiled[$candidate]:-}" ]; then
      echo "$candidate"
      return 0
    fi
  done
  while IFS= read -r includer; do
    if [ -n "${is_compiled[$includer]:-}" ]; then
      echo "$includer"
      return 0
    fi
  done < <(git grep -l -E "^#include [\"<]([^\">]*/)?${name}\.h[\">]" -- '*.c' '*.cpp')
}

declare -A units=()
skipped=()
while IFS= read -r file; do
  unit=$file
  case $file in *.h) unit=$(unit_for_header "$file") ;; esac
  if [ -n "$unit" ] && [ -n "${is_compiled[$unit]:-}" ]; then
    units[$unit]=1
  else
    skipped+=("$file")
  fi
done < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.c' '*.cpp' '*.h')

if [ ${#skipped[@]} -gt 0 ]; then
  echo "clang-tidy: not compiled by $build_dir, so not checked: ${skipped[*]}"
fi
if [ ${#units[@]} -eq 0 ]; then
  echo "clang-tidy: no compiled C or C++ file changed since $(git rev-parse --short "$base")"
  exit 0
fi
# The build's commands as clang-tidy can take them: without GCC's precompiled headers, which
# clang cannot read (each source includes what it needs itself), and quiet about GCC's own
# warning options.
commands=$(mktemp -d)
trap 'rm -rf "$commands"' EXIT
sed -e 's# -Winvalid-pch##g' -e 's# -include [^ "]*/cmake_pch\.hxx##g' "$database" \
  >"$commands/compile_commands.json"
# Findings in the project's own headers too, not in the generated ones of the build folders.
folders=$(git ls-files '*.h' | grep / | cut -d/ -f1 | sort -u | paste -sd'|')
echo "clang-tidy: ${#units[@]} file(s) changed since $(git rev-parse --short "$base")"
if ! printf '%s\n' "${!units[@]}" | sort |
  xargs -d '\n' -P "$(nproc)" -n 1 clang-tidy -p "$commands" --quiet \
    --extra-arg=-Wno-unknown-warning-option \
    --header-filter="^$root/($folders)/" 2> >(grep -v -E '^[0-9]+ warnings? generated\.$' >&2)
then
  echo "clang-tidy: findings above (.clang-tidy lists the checks; NOLINT(check) with the reason" \
    "where a finding is wrong)"
  exit 1
fi
echo "clang-tidy: no finding"
