# shellcheck shell=bash
# Shared by the system measurements: a private X display with a notification area, a private
# adapter directory with the simulated adapter, a private config home, and readers of /proc.
# Sourced, not run. Every process started here is ended by the EXIT trap.

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=${TARVELO_BUILD_DIR:-$repo/build}
bin=$build_dir/bin
work=$(mktemp -d /tmp/tarvelo-system-bench-XXXXXX)
started_pids=()

cleanup() {
    local pid
    for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
        pid=${started_pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
    done
}

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@" 2>/dev/null; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

start_x_session() {
    need Xvfb icewm xdotool xwininfo
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
    done
    export DISPLAY=:$n
    Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    started_pids+=($!)
    wait_for 10 xwininfo -root >/dev/null || { echo "Xvfb did not start" >&2; exit 2; }
    HOME=$work icewm >/dev/null 2>&1 &
    started_pids+=($!)
    # The notification area exists once the manager runs.
    wait_for 10 bash -c '[ -n "$(xdotool search --class icewm 2>/dev/null | head -1)" ]' ||
        { echo "icewm did not start" >&2; exit 2; }
    sleep 1
}

start_simulator() {
    export W32N50_ADAPTERS=$work/adapters
    mkdir -p "$W32N50_ADAPTERS"
    "$bin/tarvelo-adapter-sim" "$@" >"$work/sim.out" 2>&1 &
    started_pids+=($!)
    wait_for 10 test -S "$W32N50_ADAPTERS/TarveloSim0.sock" ||
        { echo "the simulator did not register" >&2; exit 2; }
}

# One line to the simulator's control socket; prints its answer.
sim_control() {
    python3 - "$W32N50_ADAPTERS/TarveloSim0.ctl" "$1" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(5)
s.connect(sys.argv[1])
s.sendall((sys.argv[2] + "\n").encode())
print(s.makefile().readline().strip())
PY
}

# The program's private files: its store, data and runtime folders.
program_environment() {
    export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# Prints "main tray" window ids of a process: the one with a window-manager state, and the
# small viewable one docked in the notification area.
program_windows() {
    local pid=$1 w info main='' tray=''
    for w in $(xdotool search --all --pid "$pid" 2>/dev/null); do
        info=$(xwininfo -id "$w" 2>/dev/null) || continue
        if xprop -id "$w" WM_STATE 2>/dev/null | grep -q "window state"; then
            main=$w
        elif grep -q "IsViewable" <<<"$info"; then
            local width height
            width=$(awk '/Width:/ {print $2}' <<<"$info")
            height=$(awk '/Height:/ {print $2}' <<<"$info")
            ((width <= 64 && height <= 64)) && tray=$w
        fi
    done
    [ -n "$main" ] && [ -n "$tray" ] && echo "$main $tray"
}

window_viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"
}

# utime + stime of a process in clock ticks.
cpu_ticks() {
    # The command name may hold spaces: fields are counted after its closing parenthesis.
    local stat
    stat=$(<"/proc/$1/stat")
    stat=${stat##*) }
    awk '{print $12 + $13}' <<<"$stat"
}

# Context switches (voluntary and involuntary) of each thread of a process, one line each:
# "TID<TAB>SWITCHES<TAB>NAME". The name is the thread's own (pthread_setname_np, QThread's).
thread_switches() {
    local task
    for task in /proc/"$1"/task/*; do
        awk -F'\t' -v tid="${task##*/}" '/^Name:/ {name = $2}
            /^(non)?voluntary_ctxt_switches:/ {n += $2}
            END {printf "%s\t%d\t%s\n", tid, n, name}' "$task/status" 2>/dev/null || true
    done
}

# Switches per second of each thread name between two thread_switches listings taken $3
# seconds apart, most first: "NAME<TAB>PER_SECOND<TAB>THREADS". A thread that began in between
# counts from its start; one that ended in between is not counted.
switches_by_name() {
    awk -F'\t' -v d="$3" 'FNR == NR {before[$1] = $2; next}
        {n[$3] += $2 - before[$1]; k[$3]++}
        END {for (name in n) printf "%s\t%.2f\t%d\n", name, n[name] / d, k[name]}' "$1" "$2" |
        sort -t $'\t' -k2,2nr
}

# Resident and proportional set size in kB: "RSS PSS".
memory_kb() {
    awk '/^Rss:/ {rss = $2} /^Pss:/ {pss = $2} END {print rss, pss}' "/proc/$1/smaps_rollup"
}

# The median of the numbers on standard input, one a line; "n/a" when there are none.
median() { sort -n | awk '{v[NR] = $1} END {if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Waits for the end of the started process $1, killing it after $2 seconds; prints the
# milliseconds from $3 (ms since the epoch) to its end, or "timeout".
ms_until_exit() {
    local pid=$1 limit=$2 from=$3 watchdog status=0
    # Its own output goes nowhere, so that a caller's $(...) does not wait for it.
    (sleep "$limit" && kill -9 "$pid") >/dev/null 2>&1 &
    watchdog=$!
    wait "$pid" 2>/dev/null || status=$?
    local ended
    ended=$(date +%s%3N)
    kill "$watchdog" 2>/dev/null || true
    wait "$watchdog" 2>/dev/null || true
    if ((status == 137)); then echo timeout; else echo $((ended - from)); fi
}

# A summary row for bench/run-all.sh: figure, value, baseline, ratio, aim, verdict.
row() {
    local IFS=$'\t'
    echo "ROW$IFS$*"
}
