#!/usr/bin/env bash
# Start-up time: from exec to the first map of the program's main window, for pelmora against
# the simulated adapter and, in the same run, for a minimal Qt Widgets program with a tray icon.
# Runs alternate between the two; the median counts. The page cache is warm after the first run,
# so this is a warm start of a fresh process, not a start from a cold disk.
# pelmora opens minimised: X11 maps its window as a normal one first and it is minimised once
# mapped, so the first map is when the window has been created, laid out and handed to the
# window manager.
# Then the adapter stalls (every request held STALL_SECONDS) and pelmora starts again: does its
# first window wait for the adapter?
#   COLD_RUNS     runs of each program (default 7)
#   STALL_SECONDS how long the adapter holds requests (default 20)
set -euo pipefail
source "$(dirname "$0")/common.sh"
need python3 xprop
runs=${COLD_RUNS:-7}
stall=${STALL_SECONDS:-20}
probe=$bin/bench_map_probe

start_x_session
start_simulator
program_environment

# Prints the milliseconds to the map, or "timeout".
time_start() {
    local timeout=$1 answer
    shift
    # The program's own output passes through the probe: only the probe's verdict counts.
    answer=$("$probe" "$timeout" "$@" 2>>"$work/probe.err" | grep -E '^(mapped|timeout) ') || true
    case $answer in
        mapped*) echo "${answer#mapped }" ;;
        *) echo timeout ;;
    esac
}

base_times=()
pelmora_times=()
for ((i = 0; i < runs; i++)); do
    base_times+=("$(time_start 30 "$bin/bench_minimal_tray")")
    pelmora_times+=("$(time_start 30 "$bin/pelmora")")
    sleep 0.5
done
echo "minimal tray program, ms to map: ${base_times[*]}"
echo "pelmora, ms to map:              ${pelmora_times[*]}"
base=$(printf '%s\n' "${base_times[@]}" | grep -v timeout | median)
pel=$(printf '%s\n' "${pelmora_times[@]}" | grep -v timeout | median)
ratio=$(awk -v a="$pel" -v b="$base" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}')
verdict=$(awk -v r="$ratio" 'BEGIN {print (r != "n/a" && r <= 1.1) ? "met" : "missed"}')
echo "median: pelmora ${pel} ms, minimal ${base} ms, ratio ${ratio}"
row "start to main window mapped (ms, median of $runs)" "$pel" "$base" "$ratio" "<= 1.1x" "$verdict"

echo "stalling the adapter for ${stall} s: $(sim_control "stall $stall")"
wait_limit=$((stall * 2 + 10))
stalled_times=()
for ((i = 0; i < runs; i++)); do
    stalled_times+=("$(time_start "$wait_limit" "$bin/pelmora")")
    sleep 0.5
done
sim_control clear >/dev/null
echo "pelmora with the adapter stalled, ms to map: ${stalled_times[*]}"
stalled=$(printf '%s\n' "${stalled_times[@]}" | grep -v timeout | median)
if [ "$stalled" = n/a ]; then
    echo "stalled adapter: no window within ${wait_limit} s"
    row "start to map with the adapter stalled ${stall} s (ms)" "no window in ${wait_limit} s" \
        "healthy ${pel}" "-" "<= 1.2x the healthy start" missed
else
    stall_ratio=$(awk -v a="$stalled" -v b="$pel" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}')
    verdict=$(awk -v r="$stall_ratio" 'BEGIN {print (r != "n/a" && r <= 1.2) ? "met" : "missed"}')
    echo "median with the adapter stalled: ${stalled} ms, ratio to the healthy start ${stall_ratio}"
    row "start to map with the adapter stalled ${stall} s (ms, median of $runs)" "$stalled" \
        "healthy ${pel}" "$stall_ratio" "<= 1.2x the healthy start" "$verdict"
fi
