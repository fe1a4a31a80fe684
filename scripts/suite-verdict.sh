# SPDX-License-Identifier: MIT
# Sourced by scripts/test.sh: decides a stage's fate once its failed tests have run again.
# A test that failed and then passed on its rerun fails the stage unless the quarantine list names
# it with a reason; a test that failed twice, or was not run again, always fails it.

# Prints "passed|failed|skipped<TAB>name" for each test case of a ctest JUnit file. ctest marks
# both a skipped test and one it could not start (no executable, a failed fixture) "notrun";
# only a skip names the SKIP_ property that caused it.
junit_results() {
  awk -v apostrophe="'" '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
      gsub(/&apos;/, apostrophe, s); gsub(/&amp;/, "\\&", s)
      return s
    }
    function attribute(line, key) {
      if (!match(line, " " key "=\"[^\"]*\"")) return ""
      return substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
    }
    function flush() {
      if (name != "") print verdict "\t" name
      name = ""
    }
    /<testcase / {
      flush()
      name = unescape(attribute($0, "name"))
      status = attribute($0, "status")
      verdict = status == "run" ? "passed" : status == "disabled" ? "skipped" : "failed"
    }
    /<skipped message="SKIP_/ { if (status == "notrun") verdict = "skipped" }
    END { flush() }
  ' "$1"
}

# Reads the quarantine list into the associative array named by $2: test name -> reason. Blank
# lines and lines starting with # are left out; an entry without a reason is an error.
read_quarantine() {
  local file=$1 line number=0 name reason
  local -n into=$2
  [ -e "$file" ] || return 0
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    line=${line#"${line%%[![:space:]]*}"}
    case $line in '' | '#'*) continue ;; esac
    read -r name reason <<<"$line"
    if [ -z "$reason" ]; then
      echo "$file:$number: $name has no reason; say why it is quarantined"
      return 1
    fi
    into[$name]=$reason
  done <"$file"
}

# suite_verdict QUARANTINE FIRST_JUNIT FIRST_STATUS RERUN_JUNIT RERUN_STATUS: the JUnit files and
# ctest's exit statuses of a stage's run and of the rerun of its failed tests (none when the first
# run passed). Prints a line for each test that failed at first; non-zero when the stage fails.
suite_verdict() {
  local quarantine=$1 first=$2 first_status=$3 rerun=$4 rerun_status=$5
  local verdict name status=0 failures=0
  local -A reasons=() again=()
  # Read even after a clean run, so that a broken list fails at once.
  read_quarantine "$quarantine" reasons || return 1
  if [ "$first_status" -eq 0 ]; then return 0; fi
  if [ -e "$rerun" ]; then
    while IFS=$'\t' read -r verdict name; do again[$name]=$verdict; done < <(junit_results "$rerun")
  fi
  while IFS=$'\t' read -r verdict name; do
    [ "$verdict" = failed ] || continue
    failures=$((failures + 1))
    case ${again[$name]:-absent} in
      passed)
        if [ -n "${reasons[$name]+set}" ]; then
          echo "QUARANTINED: $name failed, then passed when run again (${reasons[$name]})"
        else
          echo "FLAKY: $name failed, then passed when run again: a fault to fix (or to name in" \
            "$quarantine, with the reason, while it is fixed)"
          status=1
        fi
        ;;
      failed)
        echo "FAILED twice: $name"
        status=1
        ;;
      skipped)
        echo "FAILED: $name, then skipped when run again"
        status=1
        ;;
      absent)
        echo "FAILED: $name, and it was not run again"
        status=1
        ;;
    esac
  done < <([ -e "$first" ] && junit_results "$first")
  # ctest's own word wins over what could be read from its files.
  if [ $failures -eq 0 ]; then
    echo "FAILED: ctest exited $first_status, yet $first names no failed test"
    status=1
  elif [ "$rerun_status" -ne 0 ] && [ $status -eq 0 ]; then
    echo "FAILED: the rerun exited $rerun_status, yet $rerun names no failed test"
    status=1
  fi
  return $status
}
