#!/usr/bin/env bash
# Where a build's time went, from ninja's log of its last run: the compiler and linker seconds
# per kind of step, then the slowest steps. Meaningful after a cold build (CCACHE_DISABLE=1 and
# an empty folder): cache hits take no time.
#   scripts/build-profile.sh [build folder (build/)] [how many slowest steps (25)]
set -euo pipefail
log=${1:-build}/.ninja_log
top=${2:-25}
[ -f "$log" ] || { echo "no $log: build first" >&2; exit 2; }
# A log line: start ms, end ms, mtime, output, hash. Only the newest line of each output counts.
awk -F'\t' 'NR > 1 { took[$4] = ($2 - $1) / 1000 } END { for (o in took) print took[o] "\t" o }' "$log" |
  sort -rn >"${log}.steps"
awk -F'\t' '{
    kind = "other (moc, uic, rcc, stamps)"
    if ($2 ~ /cmake_pch/) kind = "compile: precompiled headers"
    else if ($2 ~ /\.o$/) {
      if ($2 ~ /^tests\/(gui|e2e\/gui)\//) kind = "compile: window tests"
      else if ($2 ~ /^tests\//) kind = "compile: other tests"
      else if ($2 ~ /^bench\//) kind = "compile: benchmarks"
      else if ($2 ~ /^fuzz\//) kind = "compile: fuzz targets"
      else kind = "compile: libraries and programs"
    } else if ($2 ~ /^(bin|lib)\// || $2 ~ /\.so/) kind = "link"
    else if ($2 ~ /\.a$/) kind = "archive"
    seconds[kind] += $1; steps[kind]++; total += $1
  }
  END {
    for (k in seconds) printf "%8.1f s %5d steps  %s\n", seconds[k], steps[k], k
    printf "%8.1f s in all (compiler and linker time, not wall time)\n", total
  }' "${log}.steps" | sort -rn
echo "slowest $top steps:"
head -n "$top" "${log}.steps"
rm -f "${log}.steps"
