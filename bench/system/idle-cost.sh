#!/usr/bin/env bash
# Idle cost of pelmora against the default simulated scenario under Xvfb with a window manager
# that has a notification area: CPU time as a share of one core and wake-ups per second, counted
# as the context switches (voluntary and involuntary) of all its threads, with a breakdown by
# thread name. Measured minimised to the notification area without a link, minimised while
# associated (a profile of the automatic selection added beside the running program), and
# associated with the General page shown. Each adapter request costs the thread that makes it
# one switch while it waits for the answer, so the simulator's count of requests over the same
# window is given too, and the wake-ups left besides those round trips.
# Beside it, in the same run, the same figures of a minimal Qt program with a tray icon and a
# shown window.
#   IDLE_SECONDS   length of each measuring window (default 20)
#   SETTLE_SECONDS wait before each window (default 8: the poller's first tick comes after 5 s)
#   LINK_SETTLE_SECONDS wait after the association (default 40: the stations are read at every
#                  tick for up to 30 ticks after a connect the adapter took)
set -euo pipefail
source "$(dirname "$0")/common.sh"
need python3 xprop
window_seconds=${IDLE_SECONDS:-20}
settle=${SETTLE_SECONDS:-8}
link_settle=${LINK_SETTLE_SECONDS:-40}
clock_ticks=$(getconf CLK_TCK)
aim_wakeups=1.5

adapter_requests() {
    sim_control state | python3 -c 'import json, sys; print(json.load(sys.stdin)["requests"])'
}

linked() {
    sim_control state | python3 -c 'import json, sys; sys.exit(0 if json.load(sys.stdin)["link"]["up"] else 1)'
}

# measure LABEL PID: prints the per-thread breakdown, then sets cpu (% of one core), wake
# (switches/s of all threads), requests (adapter requests/s) and besides (wake - requests).
measure() {
    local label=$1 pid=$2 cpu0 cpu1 r0 r1 t0 t1 seconds total
    thread_switches "$pid" >"$work/threads0"
    cpu0=$(cpu_ticks "$pid") r0=$(adapter_requests) t0=$(date +%s.%N)
    sleep "$window_seconds"
    thread_switches "$pid" >"$work/threads1"
    cpu1=$(cpu_ticks "$pid") r1=$(adapter_requests) t1=$(date +%s.%N)
    seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f", b - a}')
    switches_by_name "$work/threads0" "$work/threads1" "$seconds" >"$work/by-name"
    total=$(awk -F'\t' '{s += $2} END {printf "%.2f", s}' "$work/by-name")
    cpu=$(awk -v c="$((cpu1 - cpu0))" -v hz="$clock_ticks" -v d="$seconds" \
        'BEGIN {printf "%.3f", 100 * c / hz / d}')
    wake=$total
    requests=$(awk -v r="$((r1 - r0))" -v d="$seconds" 'BEGIN {printf "%.2f", r / d}')
    besides=$(awk -v w="$wake" -v r="$requests" 'BEGIN {v = w - r; printf "%.2f", v < 0 ? 0 : v}')
    echo "$label: ${cpu}% of one core, ${wake} wake-ups/s, ${requests} adapter requests/s," \
        "${besides} wake-ups/s besides them; by thread (wake-ups/s, threads of that name):"
    awk -F'\t' '{printf "    %-18s %7s  x%s\n", $1, $2, $3}' "$work/by-name"
}

start_x_session
start_simulator
program_environment

"$bin/bench_minimal_tray" >"$work/minimal.out" 2>&1 &
minimal=$!
started_pids+=($minimal)
sleep "$settle"
measure "minimal tray program, window shown" "$minimal"
base_cpu=$cpu base_wake=$wake
kill "$minimal"

"$bin/pelmora" >"$work/pelmora.out" 2>&1 &
pelmora=$!
started_pids+=($pelmora)
wait_for 30 bash -c "$(declare -f program_windows); program_windows $pelmora >/dev/null" ||
    { echo "pelmora's windows did not appear" >&2; cat "$work/pelmora.out" >&2; exit 1; }
read -r main tray < <(program_windows "$pelmora")
sleep "$settle"
window_viewable "$main" && { echo "the main window should start minimised" >&2; exit 1; }
measure "pelmora minimised, not associated" "$pelmora"
min_cpu=$cpu min_wake=$wake min_besides=$besides

"$bin/tarvelo" profiles add --name Harbour --ssid Harbour --auto on >/dev/null
wait_for 60 linked || { echo "the automatic selection did not connect" >&2; exit 1; }
sleep "$link_settle"
window_viewable "$main" && { echo "the main window should still be minimised" >&2; exit 1; }
measure "pelmora minimised, associated" "$pelmora"
linked_cpu=$cpu linked_wake=$wake linked_besides=$besides

# A double click on the tray icon shows the window on its first page, General.
xdotool mousemove --window "$tray" 10 10 click --repeat 2 --delay 80 1
wait_for 10 window_viewable "$main" || { echo "the window did not show" >&2; exit 1; }
sleep "$settle"
measure "pelmora associated, the General page shown" "$pelmora"
shown_cpu=$cpu shown_wake=$wake

verdict() { awk -v v="$1" -v aim="$2" 'BEGIN {print (v <= aim) ? "met" : "missed"}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}'; }
wake_row() {
    row "$1" "$2" "$base_wake" "$(ratio "$2" "$base_wake")" "<= $aim_wakeups" \
        "$(verdict "$2" "$aim_wakeups")"
}
row "idle CPU, minimised (% of one core, ${window_seconds} s)" "$min_cpu" "$base_cpu" \
    "$(ratio "$min_cpu" "$base_cpu")" "<= 0.5" "$(verdict "$min_cpu" 0.5)"
row "idle CPU, minimised, associated (% of one core)" "$linked_cpu" "$base_cpu" \
    "$(ratio "$linked_cpu" "$base_cpu")" "<= 0.5" "$(verdict "$linked_cpu" 0.5)"
row "idle CPU, General page shown, associated (% of one core)" "$shown_cpu" "$base_cpu" \
    "$(ratio "$shown_cpu" "$base_cpu")" "<= 1" "$(verdict "$shown_cpu" 1)"
wake_row "wake-ups/s, minimised, not associated (switches of all threads, ${window_seconds} s)" \
    "$min_wake"
wake_row "wake-ups/s, minimised, associated (switches of all threads)" "$linked_wake"
wake_row "wake-ups/s besides adapter round trips, minimised, not associated" "$min_besides"
wake_row "wake-ups/s besides adapter round trips, minimised, associated" "$linked_besides"
row "wake-ups/s, General page shown, associated" "$shown_wake" "$base_wake" \
    "$(ratio "$shown_wake" "$base_wake")" "-" "-"
