#!/usr/bin/env bash
# Adapter requests per minute of pelmora minimised to the notification area, counted by the
# simulated adapter over a window: first without a link (no profile to connect), then
# associated (a profile of the automatic selection added beside the running program). The
# baseline is the same measurement, in the same run, of the pelmora of an earlier commit: the
# one before the tray and its notices followed the poller's per-second reading of the link.
# Each program gets a simulator, an adapter folder and a store of its own; both use this
# build's simulator (which counts the requests) and tarvelo.
#   IDLE_SECONDS        length of each measuring window (default 60)
#   SETTLE_SECONDS      wait before each window (default 8: the poller's first tick comes after 5 s)
#   IDLE_BASELINE_BIN   bin folder of a build of the baseline; without it, IDLE_BASELINE_REF
#                       (default 374c770) is checked out beside and its pelmora built
set -euo pipefail
source "$(dirname "$0")/common.sh"
need python3 git cmake
window_seconds=${IDLE_SECONDS:-60}
settle=${SETTLE_SECONDS:-8}
baseline_bin=${IDLE_BASELINE_BIN:-}

build_baseline() {
    local ref=${IDLE_BASELINE_REF:-374c770} tree=$work/baseline-tree
    git -C "$repo" worktree add --detach "$tree" "$ref" >/dev/null 2>&1 ||
        { echo "cannot check out $ref" >&2; exit 2; }
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTARVELO_BUILD_GUI=ON "${launcher[@]}" >/dev/null
    cmake --build "$tree/build" -j "$(nproc)" --target pelmora >/dev/null
    baseline_bin=$tree/build/bin
}

remove_baseline() {
    if [ -d "$work/baseline-tree" ]; then git -C "$repo" worktree remove --force "$work/baseline-tree"; fi
    cleanup
}

requests() {
    sim_control state | python3 -c 'import json, sys; print(json.load(sys.stdin)["requests"])'
}

linked() {
    sim_control state | python3 -c 'import json, sys; sys.exit(0 if json.load(sys.stdin)["link"]["up"] else 1)'
}

# Prints the requests per minute over the window.
per_minute() {
    local r0 r1 t0 t1
    r0=$(requests) t0=$(date +%s.%N)
    sleep "$window_seconds"
    r1=$(requests) t1=$(date +%s.%N)
    awk -v r="$((r1 - r0))" -v t0="$t0" -v t1="$t1" 'BEGIN {printf "%.0f\n", 60 * r / (t1 - t0)}'
}

# measure LABEL PELMORA: sets measured_unlinked and measured_linked, the requests per minute of
# that program, run on a simulator and a store of its own; both end before it returns.
measure() {
    local label=$1 program=$2 home=$work/$1
    mkdir -p "$home/adapters" "$home/config" "$home/data" "$home/runtime"
    chmod 700 "$home/runtime"
    export W32N50_ADAPTERS=$home/adapters XDG_CONFIG_HOME=$home/config
    export XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime
    "$bin/tarvelo-adapter-sim" >"$home/sim.out" 2>&1 &
    local sim=$!
    started_pids+=($sim)
    wait_for 10 test -S "$W32N50_ADAPTERS/TarveloSim0.sock" ||
        { echo "the simulator did not register" >&2; exit 2; }
    "$program" >"$home/pelmora.out" 2>&1 &
    local pelmora=$!
    started_pids+=($pelmora)
    wait_for 30 bash -c "$(declare -f program_windows); program_windows $pelmora >/dev/null" ||
        { echo "$label: pelmora's windows did not appear" >&2; cat "$home/pelmora.out" >&2; exit 1; }
    local main
    read -r main _ < <(program_windows "$pelmora")
    sleep "$settle"
    window_viewable "$main" && { echo "$label: the main window should start minimised" >&2; exit 1; }
    local unlinked
    unlinked=$(per_minute)
    "$bin/tarvelo" profiles add --name Harbour --ssid Harbour --auto on >/dev/null
    wait_for 60 linked || { echo "$label: the automatic selection did not connect" >&2; exit 1; }
    sleep "$settle"
    measured_linked=$(per_minute)
    measured_unlinked=$unlinked
    kill "$pelmora" "$sim"
    wait "$pelmora" "$sim" 2>/dev/null || true
}

trap remove_baseline EXIT
[ -n "$baseline_bin" ] || build_baseline
start_x_session
measure baseline "$baseline_bin/pelmora"
base_unlinked=$measured_unlinked base_linked=$measured_linked
measure current "$bin/pelmora"
unlinked=$measured_unlinked linked_rate=$measured_linked
echo "pelmora minimised, not associated: $unlinked adapter requests per minute (baseline: $base_unlinked)"
echo "pelmora minimised, associated: $linked_rate adapter requests per minute (baseline: $base_linked)"

verdict() { awk -v v="$1" -v aim="$2" 'BEGIN {print (v <= aim) ? "met" : "missed"}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}'; }
row "adapter requests per minute, minimised, not associated" "$unlinked" \
    "pelmora before the tray followed the poller $base_unlinked" \
    "$(ratio "$unlinked" "$base_unlinked")" "<= baseline" "$(verdict "$unlinked" "$base_unlinked")"
row "adapter requests per minute, minimised, associated" "$linked_rate" \
    "pelmora before the tray followed the poller $base_linked" \
    "$(ratio "$linked_rate" "$base_linked")" "<= baseline" "$(verdict "$linked_rate" "$base_linked")"
