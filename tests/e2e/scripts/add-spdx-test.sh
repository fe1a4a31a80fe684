#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# add-spdx-test.sh SOURCE_DIR: scripts/add-spdx.sh on a small repository of its own: which files
# get the licence line and where, that --check names those that lack it, and that a second run
# changes nothing.
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo
mkdir -p "$repo/scripts" "$repo/src" "$repo/fuzz/reader/corpus" "$repo/.ci"
cp "$1/scripts/add-spdx.sh" "$repo/scripts/"
cd "$repo" || exit 1
printf '#pragma once\n' >src/Thing.h
printf 'int main() { return 0; }' >src/main.cpp
printf '// SPDX-License-Identifier: MIT\nint done;\n' >src/Done.cpp
: >src/Empty.c
printf 'add_library(thing src/main.cpp)\n' >CMakeLists.txt
printf '#!/bin/sh\necho hi\n' >.ci/run
printf '#!/usr/bin/env bash\n# SPDX-License-Identifier: MIT\ntrue\n' >scripts/done.sh
printf '#!/bin/sh\n' >fuzz/reader/corpus/input
printf '# Notes\n' >README.md
printf 'not tracked\n' >src/Untracked.cpp
chmod +x .ci/run
git init -q . && git add -A && git reset -q src/Untracked.cpp

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
expect_file() {
  local file=$1 expected=$2
  [ "$(cat "$file")" = "$(printf "$expected")" ] || fail "$file is now: $(cat "$file")"
}

output=$(scripts/add-spdx.sh --check 2>&1) && fail "--check passed with files lacking the line"
for file in src/Thing.h src/main.cpp src/Empty.c CMakeLists.txt .ci/run; do
  grep -qxF "no licence line (scripts/add-spdx.sh adds it): $file" <<<"$output" ||
    fail "--check did not name $file: $output"
done
for file in src/Done.cpp scripts/done.sh scripts/add-spdx.sh README.md fuzz/reader/corpus/input; do
  grep -qF ": $file" <<<"$output" && fail "--check named $file"
done
git diff --quiet || fail "--check changed files"

scripts/add-spdx.sh >/dev/null || fail "adding failed"
expect_file src/Thing.h '// SPDX-License-Identifier: MIT\n#pragma once'
expect_file src/main.cpp '// SPDX-License-Identifier: MIT\nint main() { return 0; }'
expect_file src/Empty.c '// SPDX-License-Identifier: MIT'
expect_file CMakeLists.txt '# SPDX-License-Identifier: MIT\nadd_library(thing src/main.cpp)'
expect_file .ci/run '#!/bin/sh\n# SPDX-License-Identifier: MIT\necho hi'
expect_file src/Done.cpp '// SPDX-License-Identifier: MIT\nint done;'
expect_file README.md '# Notes'
expect_file fuzz/reader/corpus/input '#!/bin/sh'
expect_file src/Untracked.cpp 'not tracked'
[ -x .ci/run ] || fail ".ci/run lost its mode"

git add -u
scripts/add-spdx.sh --check >/dev/null || fail "--check failed after adding"
scripts/add-spdx.sh >/dev/null || fail "the second run failed"
git diff --quiet || fail "the second run changed: $(git diff --stat)"

if [ $failures -ne 0 ]; then exit 1; fi
echo "every check passed"
