#!/usr/bin/env bash
# Failure time: how long `tarvelo status` takes to fail while the simulated adapter holds every
# request, with the wire time-out at FAULT_TIMEOUT_MS; beside it, in the same run, the same call
# against the answering adapter. A failing call should cost its one time-out and little more.
# Runs alternate between the two; the median counts.
#   FAULT_RUNS       runs of each (default 5)
#   FAULT_TIMEOUT_MS the wire time-out (default 1000)
set -euo pipefail
source "$(dirname "$0")/common.sh"
need python3
runs=${FAULT_RUNS:-5}
timeout_ms=${FAULT_TIMEOUT_MS:-1000}
exit_limit=60

start_simulator
program_environment
export W32N50_TIMEOUT_MS=$timeout_ms

# Prints the ms `tarvelo status` took, or "timeout"; a status other than $1 is an error.
time_status() {
    local expected=$1 from status=0
    from=$(date +%s%3N)
    timeout -s KILL "$exit_limit" "$bin/tarvelo" status >>"$work/tarvelo.out" 2>&1 || status=$?
    if ((status == 137)); then echo timeout; return; fi
    ((status == expected)) || { echo "tarvelo status ended with $status, not $expected" >&2; exit 2; }
    echo $(($(date +%s%3N) - from))
}

healthy_times=()
stalled_times=()
for ((i = 0; i < runs; i++)); do
    healthy_times+=("$(time_status 0)")
    sim_control "stall 600" >/dev/null
    stalled_times+=("$(time_status 1)")
    sim_control clear >/dev/null
done
echo "answering adapter, ms: ${healthy_times[*]}"
echo "stalled adapter, ms:   ${stalled_times[*]}"
healthy=$(printf '%s\n' "${healthy_times[@]}" | grep -v timeout | median)
stalled=$(printf '%s\n' "${stalled_times[@]}" | grep -v timeout | median)
aim=$((timeout_ms + 1000))
ratio=$(awk -v a="$stalled" -v b="$healthy" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}')
verdict=$(awk -v v="$stalled" -v aim="$aim" 'BEGIN {print (v != "n/a" && v <= aim) ? "met" : "missed"}')
echo "median: stalled ${stalled} ms, answering ${healthy} ms, wire time-out ${timeout_ms} ms"
row "failed call, adapter stalled, time-out ${timeout_ms} ms (ms, median of $runs)" "$stalled" \
    "answering adapter ${healthy}" "$ratio" "<= time-out + 1000 ms" "$verdict"
