#!/usr/bin/env bash
# Event-loop stalls: the longest time pelmora's window thread takes to answer the window
# manager's ping (bench_ping_probe), first with the simulated adapter answering, then while it
# holds every request for STALL_SECONDS. Meanwhile the pages are switched once a second, so
# that each of them asks the adapter; the program runs with its real wire time-out.
#   STALL_SECONDS how long the adapter holds requests (default 10)
set -euo pipefail
source "$(dirname "$0")/common.sh"
need python3 xprop xdotool
stall=${STALL_SECONDS:-10}
probe=$bin/bench_ping_probe

start_x_session
start_simulator
program_environment
unset W32N50_TIMEOUT_MS

"$bin/pelmora" >"$work/pelmora.out" 2>&1 &
pid=$!
started_pids+=("$pid")
wait_for 30 program_windows "$pid" >/dev/null || { echo "pelmora's windows did not appear" >&2; exit 2; }
read -r main _ < <(program_windows "$pid")
xdotool windowmap "$main" windowactivate "$main" 2>/dev/null || true
sleep 2

# Switches the pages once a second while the probe runs.
switch_pages() {
    local end=$((SECONDS + $1))
    while ((SECONDS < end)); do
        xdotool key --window "$main" ctrl+Tab 2>/dev/null || true
        sleep 1
    done
}

# Prints the longest answer time in ms over $1 seconds, or "unanswered".
longest_answer() {
    local out
    switch_pages "$1" &
    local switcher=$!
    out=$("$probe" "$main" "$1") || { wait "$switcher"; echo "$out" >&2; echo unanswered; return; }
    wait "$switcher"
    echo "$out" >&2
    awk '/^longest/ {print $2}' <<<"$out"
}

healthy=$(longest_answer "$stall")
echo "adapter answering: longest answer ${healthy} ms"
echo "stalling the adapter for $((stall + 2)) s: $(sim_control "stall $((stall + 2))")"
stalled=$(longest_answer "$stall")
sim_control clear >/dev/null
echo "adapter stalled: longest answer ${stalled} ms"
if [ "$stalled" = unanswered ] || [ "$healthy" = unanswered ]; then
    ratio=n/a
    verdict=missed
else
    ratio=$(awk -v a="$stalled" -v b="$healthy" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')
    verdict=$(awk -v v="$stalled" 'BEGIN {print (v <= 100) ? "met" : "missed"}')
fi
row "longest event-loop stall, adapter stalled ${stall} s (ms)" "$stalled" \
    "adapter answering ${healthy}" "$ratio" "<= 100 ms" "$verdict"
