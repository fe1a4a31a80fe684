#!/usr/bin/env bash
# Idle cost of pelmora against the default simulated scenario under Xvfb: CPU time as a share of
# one core and wake-ups (voluntary context switches of all its threads) per second, minimised to
# the notification area and with the General page shown; beside it, in the same run, the same
# figures of a minimal Qt program with a tray icon and a shown window.
#   IDLE_SECONDS   length of each measuring window (default 60)
#   SETTLE_SECONDS wait before each window (default 8: the poller's first tick comes after 5 s)
set -euo pipefail
source "$(dirname "$0")/common.sh"
need python3 xprop
window_seconds=${IDLE_SECONDS:-60}
settle=${SETTLE_SECONDS:-8}
clock_ticks=$(getconf CLK_TCK)

# Prints "CPU% WAKEUPS_PER_S" of a process over the window.
measure() {
    local pid=$1 cpu0 sw0 t0 cpu1 sw1 t1
    cpu0=$(cpu_ticks "$pid") sw0=$(voluntary_switches "$pid") t0=$(date +%s.%N)
    sleep "$window_seconds"
    cpu1=$(cpu_ticks "$pid") sw1=$(voluntary_switches "$pid") t1=$(date +%s.%N)
    awk -v c="$((cpu1 - cpu0))" -v s="$((sw1 - sw0))" -v hz="$clock_ticks" -v t0="$t0" -v t1="$t1" \
        'BEGIN {d = t1 - t0; printf "%.3f %.2f\n", 100 * c / hz / d, s / d}'
}

start_x_session
start_simulator
program_environment

"$bin/bench_minimal_tray" >"$work/minimal.out" 2>&1 &
minimal=$!
started_pids+=($minimal)
sleep "$settle"
read -r base_cpu base_wake < <(measure "$minimal")
kill "$minimal"
echo "minimal tray program, window shown: ${base_cpu}% of one core, ${base_wake} wake-ups/s"

"$bin/pelmora" >"$work/pelmora.out" 2>&1 &
pelmora=$!
started_pids+=($pelmora)
windows=
wait_for 30 bash -c "$(declare -f program_windows); program_windows $pelmora >/dev/null" ||
    { echo "pelmora's windows did not appear" >&2; cat "$work/pelmora.out" >&2; exit 1; }
read -r main tray < <(program_windows "$pelmora")
sleep "$settle"
window_viewable "$main" && { echo "the main window should start minimised" >&2; exit 1; }
read -r min_cpu min_wake < <(measure "$pelmora")
echo "pelmora minimised to the tray: ${min_cpu}% of one core, ${min_wake} wake-ups/s"

# A double click on the tray icon shows the window on its first page, General.
xdotool mousemove --window "$tray" 10 10 click --repeat 2 --delay 80 1
wait_for 10 window_viewable "$main" || { echo "the window did not show" >&2; exit 1; }
sleep "$settle"
read -r shown_cpu shown_wake < <(measure "$pelmora")
echo "pelmora with the General page shown: ${shown_cpu}% of one core, ${shown_wake} wake-ups/s"

verdict() { awk -v v="$1" -v aim="$2" 'BEGIN {print (v <= aim) ? "met" : "missed"}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}'; }
row "idle CPU, minimised (% of one core, ${window_seconds} s)" "$min_cpu" "$base_cpu" \
    "$(ratio "$min_cpu" "$base_cpu")" "<= 0.5" "$(verdict "$min_cpu" 0.5)"
row "idle CPU, General page shown (% of one core)" "$shown_cpu" "$base_cpu" \
    "$(ratio "$shown_cpu" "$base_cpu")" "<= 1" "$(verdict "$shown_cpu" 1)"
row "idle wake-ups/s, minimised" "$min_wake" "$base_wake" "$(ratio "$min_wake" "$base_wake")" \
    "-" "-"
row "idle wake-ups/s, General page shown" "$shown_wake" "$base_wake" \
    "$(ratio "$shown_wake" "$base_wake")" "-" "-"
