#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, in stages:
#   plain  the formatting check, then clang-tidy on the files changed since main
#          (scripts/tidy-changed.sh) and the whole suite, as shipped (build/ or
#          $TARVELO_BUILD_DIR; without the benchmarks, which bench/run-all.sh builds)
#   asan   the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
#   tsan   the tests labelled `threads` under ThreadSanitizer (build-tsan/)
#   fuzz   each libFuzzer target for $TARVELO_FUZZ_SECONDS (20) on a copy of its corpus
#          (build-fuzz/, clang)
# $TARVELO_TEST_STAGES picks stages, e.g. "plain asan"; all of them by default. A sanitizer
# report from any process, the tests' children included, fails its stage.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/suite-verdict.sh

stages=${TARVELO_TEST_STAGES:-plain asan tsan fuzz}
fuzz_seconds=${TARVELO_FUZZ_SECONDS:-20}
ctest_args=(--output-on-failure -j "$(nproc)" --timeout 300)

# Fails when the folder holds a non-empty report, after printing them, or when a report went
# to some test's output instead: GCC's UndefinedBehaviorSanitizer ignores log_path next to
# AddressSanitizer. The JUnit file holds every test's output, passed or not.
check_reports() {
  local reports=$1 found=0
  shift
  for report in "$reports"/*; do
    if [ -s "$report" ]; then
      echo "sanitizer report $report:"
      cat "$report"
      found=1
    fi
  done
  if grep -E -m 20 -B 2 -A 12 'runtime error: |ERROR: [A-Za-z]+Sanitizer|WARNING: ThreadSanitizer' \
    "$@" 2>/dev/null; then
    echo "sanitizer reports in the tests' output, above"
    found=1
  fi
  return $found
}

# Runs a build's tests. A test that fails is run once more on its own; when it passes then, it
# still fails the stage, unless tests/quarantine.txt names it with the reason (suite_verdict): a
# test that passes only sometimes hides the fault it is there to find. The JUnit files of both
# runs are kept for the sanitizer check.
run_suite() {
  local dir=$1 full first=0 rerun=0
  shift
  full=$(cd "$dir" && pwd)
  rm -f "$full/ctest-junit.xml" "$full/ctest-rerun-junit.xml"
  ctest --test-dir "$dir" "${ctest_args[@]}" --output-junit "$full/ctest-junit.xml" "$@" ||
    first=$?
  if [ $first -ne 0 ]; then
    echo "=== stage $stage: running the failed tests once more"
    ctest --test-dir "$dir" --output-on-failure --timeout 300 --rerun-failed \
      --output-junit "$full/ctest-rerun-junit.xml" "$@" || rerun=$?
  fi
  suite_verdict tests/quarantine.txt "$full/ctest-junit.xml" $first \
    "$full/ctest-rerun-junit.xml" $rerun
}

built() {
  echo "=== stage $stage built in $((SECONDS - started)) s"
}

fresh_reports() {
  rm -rf "$1"
  mkdir -p "$1"
}

stage_plain() {
  local dir=${TARVELO_BUILD_DIR:-build} status=0
  scripts/check-format.sh
  # No stage runs the benchmarks (bench/run-all.sh builds and runs them), so none builds them.
  scripts/build.sh -DTARVELO_BUILD_BENCH=OFF
  built
  # After the build, which writes the compile commands and the generated headers it reads; a
  # finding fails the stage, yet the suite still runs.
  scripts/tidy-changed.sh "$dir" || status=1
  run_suite "$dir" || status=1
  return $status
}

stage_asan() {
  local dir=build-asan reports=$PWD/build-asan/sanitizer-reports
  TARVELO_BUILD_DIR=$dir TARVELO_BUILD_TYPE=Debug scripts/build.sh \
    -DTARVELO_SANITIZE=address,undefined -DTARVELO_BUILD_BENCH=OFF
  built
  fresh_reports "$reports"
  local status=0
  # Excluded: that test cancels (pthread_cancel) a worker that ignores the stop request. While
  # the cancelled worker unwinds, the runtime's own __asan_handle_no_return calls its sigaltstack
  # interceptor, which checks a local of the runtime against stale stack poison and then fails an
  # internal check (asan_thread.cpp:371) describing it: no access of ours is involved, and
  # valgrind's memcheck reports nothing in the thread code on that test. The plain and
  # ThreadSanitizer stages run it.
  # Excluded too: the simulator run out of descriptors on purpose. UndefinedBehaviorSanitizer
  # proves a vptr's memory readable through a pipe, which such a process cannot make, so its
  # check of the state std::thread starts a thread with then reports that vptr as invalid (seen
  # once in a CI-like run; a five-line program that fills its descriptors and starts a thread
  # shows it every time), and its suppressions cannot be read then either. The plain stage runs it.
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/asan" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan-system.supp:print_suppressions=0" \
    run_suite "$dir" -E '^(Thread\.StopWithWaitOnAWorkerThatIgnoresIt|Sim\.OutOfDescriptorsItRestsAndServesAgainOnceThePeersLeave)' ||
    status=$?
  check_reports "$reports" "$dir"/ctest-*junit.xml || status=1
  return $status
}

stage_tsan() {
  local dir=build-tsan reports=$PWD/build-tsan/sanitizer-reports
  TARVELO_BUILD_DIR=$dir TARVELO_BUILD_TYPE=Debug TARVELO_BUILD_TARGETS=threaded-tests \
    scripts/build.sh -DTARVELO_SANITIZE=thread -DTARVELO_BUILD_BENCH=OFF
  built
  fresh_reports "$reports"
  local status=0
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$reports/tsan" \
    run_suite "$dir" -L threads || status=$?
  check_reports "$reports" "$dir"/ctest-*junit.xml || status=1
  return $status
}

stage_fuzz() {
  local dir=build-fuzz
  CC=clang CXX=clang++ TARVELO_BUILD_DIR=$dir TARVELO_BUILD_TARGETS=fuzzers scripts/build.sh \
    -DTARVELO_BUILD_FUZZ=ON -DTARVELO_BUILD_TESTS=OFF -DTARVELO_BUILD_BENCH=OFF \
    -DTARVELO_BUILD_GUI=OFF
  built
  local runs=$dir/fuzz-runs crashes=$dir/fuzz-crashes status=0
  rm -rf "$runs"
  mkdir -p "$runs" "$crashes"
  while IFS=$'\t' read -r name corpus dict; do
    # The committed corpus stays as it is: new inputs go to the copy.
    mkdir -p "$runs/$name"
    cp -r "$corpus" "$runs/$name/corpus"
    local dict_args=()
    if [ -n "$dict" ]; then dict_args=(-dict="$dict"); fi
    echo "fuzzing $name for ${fuzz_seconds}s${dict:+ with $(basename "$dict")}"
    if ! "$dir/bin/$name" -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=1 \
      "${dict_args[@]}" -artifact_prefix="$crashes/$name-" "$runs/$name/corpus" \
      >"$runs/$name/log" 2>&1; then
      tail -n 60 "$runs/$name/log"
      echo "$name failed; the input that did it is kept in $crashes"
      status=1
    else
      grep -E '^stat::number_of_executed_units' "$runs/$name/log" || true
    fi
  done <"$dir/fuzzers.tsv"
  return $status
}

for stage in $stages; do
  case $stage in
    plain | asan | tsan | fuzz) ;;
    *) echo "unknown stage '$stage' (plain, asan, tsan, fuzz)" >&2; exit 2 ;;
  esac
done
# Every stage runs even after one failed, so one run shows all that is wrong.
failed=()
for stage in $stages; do
  started=$SECONDS
  echo "=== stage $stage"
  # Not as a condition: set -e would be off inside the stage.
  set +e
  (set -e; "stage_$stage")
  status=$?
  set -e
  if [ $status -eq 0 ]; then
    echo "=== stage $stage passed in $((SECONDS - started)) s"
  else
    echo "=== stage $stage FAILED after $((SECONDS - started)) s"
    failed+=("$stage")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed stages: ${failed[*]}"
  exit 1
fi
