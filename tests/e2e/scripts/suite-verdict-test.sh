#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# suite-verdict-test.sh SOURCE_DIR: the stage verdict of scripts/test.sh over ctest JUnit files
# written the way ctest writes them.
set -uo pipefail
source "$1/scripts/suite-verdict.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

opening() {
  printf '\t<testcase name="%s" classname="%s" time="0.1" status="%s">\n' "$1" "$1" "$2"
}

# junit FILE NAME=STATUS...: STATUS is pass, fail, skip (a SKIP_ property), or nostart (ctest could
# not start it, which it also marks "notrun").
junit() {
  local file=$1 entry name
  shift
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<testsuite name=\"(empty)\" tests=\"$#\">"
    for entry in "$@"; do
      name=${entry%=*}
      name=${name//&/&amp;}
      case ${entry##*=} in
        pass) opening "$name" run ;;
        fail)
          opening "$name" fail
          printf '\t\t<failure message=""/>\n'
          ;;
        skip)
          opening "$name" notrun
          printf '\t\t<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>\n'
          ;;
        nostart)
          opening "$name" notrun
          printf '\t\t<skipped message="Unable to find executable"/>\n'
          ;;
      esac
      # Output is escaped, so no test's output can open a test case of its own.
      printf '\t\t<system-out>&lt;testcase name=&quot;Fake.Case&quot; status=&quot;fail&quot;&gt;\n'
      printf '</system-out>\n\t</testcase>\n'
    done
    echo '</testsuite>'
  } >"$file"
}

failures=0
# check NAME EXPECTED_STATUS EXPECTED_LINE_REGEX QUARANTINE FIRST_STATUS "FIRST..." RERUN_STATUS
#   "RERUN...": RERUN "-" writes no rerun file.
check() {
  local name=$1 expected=$2 line=$3 quarantine=$4 first_status=$5 first=$6 rerun_status=$7
  local rerun=$8 output status
  printf '%s' "$quarantine" >"$work/quarantine.txt"
  # shellcheck disable=SC2086 # each word is one test case
  junit "$work/first.xml" $first
  rm -f "$work/rerun.xml"
  # shellcheck disable=SC2086
  [ "$rerun" = - ] || junit "$work/rerun.xml" $rerun
  output=$(suite_verdict "$work/quarantine.txt" "$work/first.xml" "$first_status" \
    "$work/rerun.xml" "$rerun_status" 2>&1)
  status=$?
  if [ $((status != 0)) -ne "$expected" ] || ! grep -Eq -- "$line" <<<"$output"; then
    echo "FAIL $name: expected status $expected and a line matching '$line'; got $status:"
    echo "$output"
    failures=$((failures + 1))
  fi
}

header=$'# Tests that may fail and then pass.\n\n'
# name | fails the stage | a line it prints | quarantine | first run | rerun
check "all passed" 0 '^$' "$header" \
  0 "A.One=pass B.Two=skip" 0 -
check "flaky, not quarantined" 1 '^FLAKY: B\.Two failed, then passed' "$header" \
  8 "A.One=pass B.Two=fail" 0 "B.Two=pass"
check "flaky and quarantined" 0 \
  '^QUARANTINED: P/B\.Two&x/0 failed, then passed when run again \(races the clock, issue 9\)$' \
  "${header}P/B.Two&x/0   races the clock, issue 9"$'\n' \
  8 "A.One=pass P/B.Two&x/0=fail" 0 "P/B.Two&x/0=pass"
check "quarantined, failed twice" 1 '^FAILED twice: B\.Two$' "${header}B.Two flaky"$'\n' \
  8 "B.Two=fail" 8 "B.Two=fail"
check "one quarantined, one flaky" 1 '^FLAKY: C\.Three' "${header}B.Two flaky"$'\n' \
  8 "B.Two=fail C.Three=fail" 0 "B.Two=pass C.Three=pass"
check "a quarantine name is no pattern" 1 '^FLAKY: B\.Two' "${header}B.T.o flaky"$'\n' \
  8 "B.Two=fail" 0 "B.Two=pass"
check "could not start, then passed" 1 '^FLAKY: B\.Two' "$header" \
  8 "A.One=skip B.Two=nostart" 0 "B.Two=pass"
check "could not start twice" 1 '^FAILED twice: B\.Two' "${header}B.Two flaky" \
  8 "B.Two=nostart" 8 "B.Two=nostart"
check "failed, not run again" 1 '^FAILED: B\.Two, and it was not run again' "${header}B.Two flaky" \
  8 "B.Two=fail" 8 -
check "ctest failed, no test named" 1 'names no failed test' "$header" \
  8 "A.One=pass B.Two=skip" 0 -
check "the rerun failed, no test named" 1 'the rerun exited 8' "${header}B.Two flaky" \
  8 "B.Two=fail" 8 "B.Two=pass"
check "an entry without a reason" 1 'quarantine\.txt:3: B\.Two has no reason' \
  "${header}B.Two"$'\n' \
  0 "B.Two=pass" 0 -

if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case passed"
