#!/usr/bin/env bash
# Memory of pelmora over an hour of polling compressed into a soak run: the poller's period (and
# the main tick with it) shortened by TARVELO_POLL_PERIOD_MS. Resident and proportional set size
# after start, after a warm-up, and at the end; growth per tick is counted from the warm-up on,
# so the first allocations of the pages and the allocator's arenas do not count as growth.
# Beside it, in the same run, the same figures of a minimal Qt program with a tray icon.
#   SOAK_PERIOD_MS  the shortened period (default 10)
#   SOAK_TICKS      ticks to run (default 3600, an hour of one-second ticks)
#   WARMUP_TICKS    ticks before the growth is counted (default 300)
set -euo pipefail
source "$(dirname "$0")/common.sh"
period=${SOAK_PERIOD_MS:-10}
ticks=${SOAK_TICKS:-3600}
warmup=${WARMUP_TICKS:-300}
first_tick_delay=5
# Growth this small over the whole soak is the allocator's, not a leak: 16 pages.
noise_kb=64

start_x_session
start_simulator
program_environment

"$bin/bench_minimal_tray" >"$work/minimal.out" 2>&1 &
minimal=$!
started_pids+=($minimal)
sleep 3
read -r base_rss base_pss < <(memory_kb "$minimal")
kill "$minimal"
echo "minimal tray program: RSS ${base_rss} kB, PSS ${base_pss} kB"

TARVELO_POLL_PERIOD_MS=$period "$bin/pelmora" >"$work/pelmora.out" 2>&1 &
pelmora=$!
started_pids+=($pelmora)
sleep "$first_tick_delay"
read -r start_rss start_pss < <(memory_kb "$pelmora")
echo "pelmora after start: RSS ${start_rss} kB, PSS ${start_pss} kB"
sleep "$(awk -v n="$warmup" -v p="$period" 'BEGIN {print n * p / 1000}')"
read -r warm_rss warm_pss < <(memory_kb "$pelmora")
echo "pelmora after ${warmup} ticks: RSS ${warm_rss} kB, PSS ${warm_pss} kB"
samples=6
slice=$(awk -v n="$((ticks - warmup))" -v p="$period" -v s="$samples" 'BEGIN {print n * p / 1000 / s}')
for ((i = 1; i <= samples; i++)); do
    sleep "$slice"
    read -r rss pss < <(memory_kb "$pelmora")
    echo "  after $((warmup + i * (ticks - warmup) / samples)) ticks: RSS ${rss} kB, PSS ${pss} kB"
done
kill -0 "$pelmora" || { echo "pelmora ended during the soak" >&2; exit 1; }
# A tick that overruns its period swallows the next ones: the count is an upper bound.
counted=$((ticks - warmup))
per_tick=$(awk -v a="$rss" -v b="$warm_rss" -v n="$counted" 'BEGIN {printf "%.2f", (a - b) * 1024 / n}')
echo "RSS growth from tick ${warmup} to ${ticks}: $((rss - warm_rss)) kB, ${per_tick} bytes per tick"
verdict=$(awk -v g="$((rss - warm_rss))" -v n="$noise_kb" 'BEGIN {print (g <= n) ? "met" : "missed"}')
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
start_ratio=$(ratio "$start_rss" "$base_rss")
row "RSS after start (kB)" "$start_rss" "$base_rss" "$start_ratio" "<= 1.2x" \
    "$(awk -v r="$start_ratio" 'BEGIN {print (r <= 1.2) ? "met" : "missed"}')"
row "PSS after start (kB)" "$start_pss" "$base_pss" "$(ratio "$start_pss" "$base_pss")" "-" "-"
row "RSS after ${ticks} ticks of ${period} ms (kB)" "$rss" "$base_rss" "$(ratio "$rss" "$base_rss")" "-" "-"
row "PSS after ${ticks} ticks of ${period} ms (kB)" "$pss" "$base_pss" "$(ratio "$pss" "$base_pss")" "-" "-"
row "RSS growth per tick after warm-up (bytes)" "$per_tick" "0" "-" \
    "no growth (<= ${noise_kb} kB over the soak)" "$verdict"
