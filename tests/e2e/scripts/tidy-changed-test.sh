#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tidy-changed-test.sh SOURCE_DIR: which files scripts/tidy-changed.sh hands to clang-tidy, in a
# small repository of its own with a clang-tidy that only records its files: from the fork off
# main, the last commit on main, nothing in a shallow clone, a header through its source, and a
# finding failing the run.
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@t
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1

# Records the files it is given; a file holding "finding" is one.
mkdir -p "$work/bin"
cat >"$work/bin/clang-tidy" <<'TIDY'
#!/usr/bin/env bash
status=0
after_p=0
for argument in "$@"; do
  # -p names the folder of the compile commands, not a file to check.
  if [ $after_p = 1 ]; then
    after_p=0
    # GCC's precompiled headers are not for clang: the commands must come without them.
    if grep -q cmake_pch "$argument/compile_commands.json"; then
      echo "clang-tidy was handed GCC's precompiled header"
      exit 3
    fi
    continue
  fi
  case $argument in -p) after_p=1; continue ;; -*) continue ;; esac
  echo "$argument" >>"$TIDY_LOG"
  if grep -q finding "$argument"; then echo "$argument:1:1: warning: a finding"; status=1; fi
done
exit $status
TIDY
chmod +x "$work/bin/clang-tidy"
export PATH=$work/bin:$PATH TIDY_LOG=$work/tidy.log

repo=$work/repo
mkdir -p "$repo"/{scripts,lib/include/lib,lib/src,app,bench,build}
cp "$1/scripts/tidy-changed.sh" "$repo/scripts/"
cd "$repo" || exit 1
for file in lib/include/lib/Thing.h lib/src/Thing.cpp app/Widget.h app/main.cpp app/Other.cpp \
  bench/Bench.cpp; do
  echo "// $file" >"$file"
done
echo '#include "Widget.h"' >>app/main.cpp
echo 'build/' >.gitignore
# The compile commands of a build in the checkout DIR: the sources, not the headers nor bench/.
database() {
  local dir=$1 file separator='['
  for file in lib/src/Thing.cpp app/main.cpp app/Other.cpp; do
    printf '%s\n{ "directory": "%s/build", "command": "c++ -Winvalid-pch -include %s/build/x.dir/cmake_pch.hxx -c %s", "file": "%s" }' \
      "$separator" "$dir" "$dir" "$dir/$file" "$dir/$file"
    separator=,
  done >"$dir/build/compile_commands.json"
  echo ']' >>"$dir/build/compile_commands.json"
}
database "$repo"
git init -q -b main . && git add -A && git commit -q -m one

failures=0
# expect NAME STATUS "FILES" [ENV...]: runs the script, which must exit STATUS having handed
# clang-tidy exactly FILES (sorted, space-separated).
expect() {
  local name=$1 status=$2 files=$3 actual got
  shift 3
  rm -f "$TIDY_LOG"
  output=$(env "$@" scripts/tidy-changed.sh build 2>&1)
  got=$?
  actual=$(sort "$TIDY_LOG" 2>/dev/null | paste -sd' ')
  if [ "$got" -ne "$status" ] || [ "$actual" != "$files" ]; then
    echo "FAIL $name: expected status $status and '$files'; got $got and '$actual':"
    echo "$output"
    failures=$((failures + 1))
    return 1
  fi
}

git checkout -q -b feature
echo '// changed' >>lib/include/lib/Thing.h
echo '// changed' >>bench/Bench.cpp
git commit -q -am two
echo '// changed' >>app/Widget.h
git commit -q -am three
expect "from the fork off main: headers through their sources" 0 "app/main.cpp lib/src/Thing.cpp"
if ! grep -q 'not compiled by build, so not checked: bench/Bench.cpp$' <<<"$output"; then
  echo "FAIL: bench/Bench.cpp not named as left out: $output"
  failures=$((failures + 1))
fi
expect "an explicit base" 0 "" TARVELO_TIDY_BASE=HEAD
expect "every file" 0 "app/Other.cpp app/main.cpp lib/src/Thing.cpp" \
  TARVELO_TIDY_BASE="$(git hash-object -t tree /dev/null)"
expect "a base that is not there" 1 "" TARVELO_TIDY_BASE=nowhere

git clone -q -b feature "file://$repo" "$work/clone" && mkdir "$work/clone/build"
database "$work/clone"
(cd "$work/clone" && expect "a clone with origin/main only" 0 "app/main.cpp lib/src/Thing.cpp")
failures=$((failures + $?))

git checkout -q main
echo '// finding' >>app/Other.cpp
git commit -q -am four
expect "on main: the last commit, and its finding fails" 1 "app/Other.cpp"

git clone -q --depth 1 -b main "file://$repo" "$work/shallow" && mkdir "$work/shallow/build"
database "$work/shallow"
(cd "$work/shallow" && expect "a shallow clone: nothing to compare with" 0 "")
failures=$((failures + $?))

if [ $failures -ne 0 ]; then exit 1; fi
echo "every case passed"
