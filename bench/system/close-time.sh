#!/usr/bin/env bash
# Close time: from the "&Close" key press in pelmora's shown window to the end of its process,
# against the simulated adapter; beside it, in the same run, the minimal Qt program with a tray
# icon closed from its window through the window manager (Alt+F4). Runs alternate between the
# two; the median counts.
#   CLOSE_RUNS runs of each program (default 5)
set -euo pipefail
source "$(dirname "$0")/common.sh"
need python3 xprop xdotool
runs=${CLOSE_RUNS:-5}
exit_limit=30

start_x_session
start_simulator
program_environment

# Each run is timed in a subshell, which starts the program and waits for its end itself.

# Presses the keys $2 in window $1; prints the time of the press in ms since the epoch.
press() {
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    date +%s%3N
    xdotool key --clearmodifiers "$2"
}

# The minimal program's window, closed by the window manager; prints ms to its exit.
time_minimal() {
    local pid window from
    "$bin/bench_minimal_tray" >>"$work/minimal.out" 2>&1 &
    pid=$!
    window=$(xdotool search --sync --pid "$pid" --name '^Minimal tray program$' 2>/dev/null | head -1)
    wait_for 10 window_viewable "$window" ||
        { kill "$pid"; echo "the minimal window did not show" >&2; exit 2; }
    from=$(press "$window" alt+F4)
    ms_until_exit "$pid" "$exit_limit" "$from"
}

# pelmora's window shown from its tray icon, then "&Close"; prints ms to its exit.
time_pelmora() {
    local pid main tray from
    "$bin/pelmora" >>"$work/pelmora.out" 2>&1 &
    pid=$!
    wait_for 30 program_windows "$pid" >/dev/null ||
        { kill "$pid"; echo "pelmora's windows did not appear" >&2; exit 2; }
    read -r main tray < <(program_windows "$pid")
    xdotool mousemove --window "$tray" 10 10 click --repeat 2 --delay 80 1
    wait_for 10 window_viewable "$main" ||
        { kill "$pid"; echo "pelmora's window did not show" >&2; exit 2; }
    from=$(press "$main" alt+c)
    ms_until_exit "$pid" "$exit_limit" "$from"
}

base_times=()
pelmora_times=()
for ((i = 0; i < runs; i++)); do
    base_times+=("$(time_minimal)")
    pelmora_times+=("$(time_pelmora)")
done
echo "minimal tray program, ms from close to exit: ${base_times[*]}"
echo "pelmora, ms from \"&Close\" to exit:          ${pelmora_times[*]}"
base=$(printf '%s\n' "${base_times[@]}" | grep -v timeout | median)
pel=$(printf '%s\n' "${pelmora_times[@]}" | grep -v timeout | median)
ratio=$(awk -v a="$pel" -v b="$base" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}')
verdict=$(awk -v r="$ratio" 'BEGIN {print (r != "n/a" && r <= 1.5) ? "met" : "missed"}')
echo "median: pelmora ${pel} ms, minimal ${base} ms"
row "\"&Close\" to the end of the process (ms, median of $runs)" "$pel" "$base" "$ratio" \
    "<= 1.5x" "$verdict"
