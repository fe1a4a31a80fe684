#!/usr/bin/env bash
# Adapter requests of pelmora minimised to the notification area, counted by the simulated
# adapter over a window: first without a link (no profile to connect), then associated (a
# profile of the automatic selection added beside the running program). The aims are the
# figures measured before the tray and its notices followed the poller's per-second reading.
#   IDLE_SECONDS   length of each measuring window (default 60)
#   SETTLE_SECONDS wait before each window (default 8: the poller's first tick comes after 5 s)
set -euo pipefail
source "$(dirname "$0")/common.sh"
need python3
window_seconds=${IDLE_SECONDS:-60}
settle=${SETTLE_SECONDS:-8}
# Requests per minute measured at commit 8f3c978, before the change.
before_unlinked=227
before_linked=998

requests() {
    sim_control state | python3 -c 'import json, sys; print(json.load(sys.stdin)["requests"])'
}

linked() {
    sim_control state | python3 -c 'import json, sys; sys.exit(0 if json.load(sys.stdin)["link"]["up"] else 1)'
}

# Prints the requests per minute over the window.
measure() {
    local r0 r1 t0 t1
    r0=$(requests) t0=$(date +%s.%N)
    sleep "$window_seconds"
    r1=$(requests) t1=$(date +%s.%N)
    awk -v r="$((r1 - r0))" -v t0="$t0" -v t1="$t1" 'BEGIN {printf "%.0f\n", 60 * r / (t1 - t0)}'
}

start_x_session
start_simulator
program_environment

"$bin/pelmora" >"$work/pelmora.out" 2>&1 &
pelmora=$!
started_pids+=($pelmora)
wait_for 30 bash -c "$(declare -f program_windows); program_windows $pelmora >/dev/null" ||
    { echo "pelmora's windows did not appear" >&2; cat "$work/pelmora.out" >&2; exit 1; }
read -r main _ < <(program_windows "$pelmora")
sleep "$settle"
window_viewable "$main" && { echo "the main window should start minimised" >&2; exit 1; }
unlinked=$(measure)
echo "pelmora minimised, not associated: $unlinked adapter requests per minute (before: $before_unlinked)"

"$bin/tarvelo" profiles add --name Harbour --ssid Harbour --auto on >/dev/null
wait_for 60 linked || { echo "the automatic selection did not connect" >&2; exit 1; }
sleep "$settle"
linked_rate=$(measure)
echo "pelmora minimised, associated: $linked_rate adapter requests per minute (before: $before_linked)"

verdict() { awk -v v="$1" -v aim="$2" 'BEGIN {print (v <= aim) ? "met" : "missed"}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}'; }
row "adapter requests per minute, minimised, not associated" "$unlinked" \
    "before the change $before_unlinked" "$(ratio "$unlinked" "$before_unlinked")" \
    "<= $before_unlinked" "$(verdict "$unlinked" "$before_unlinked")"
row "adapter requests per minute, minimised, associated" "$linked_rate" \
    "before the change $before_linked" "$(ratio "$linked_rate" "$before_linked")" \
    "<= $before_linked" "$(verdict "$linked_rate" "$before_linked")"
