#!/usr/bin/env bash
# Builds what the measurements need, runs every benchmark of the project (the Google Benchmark
# programs and the system measurements of bench/system) and writes docs/performance.md: one
# table of figure, baseline, ratio, aim and verdict, with the machine it was measured on.
# Every figure is compared with a baseline measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
export TARVELO_BUILD_DIR=${TARVELO_BUILD_DIR:-$repo/build}
scripts/install-deps.sh
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$TARVELO_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${TARVELO_BUILD_TYPE:-RelWithDebInfo} \
    -DTARVELO_BUILD_BENCH=ON -DTARVELO_BUILD_GUI=ON "${launcher[@]}" >/dev/null
# Only what is measured: the programs, the benchmarks and the probes, not the tests.
cmake --build "$TARVELO_BUILD_DIR" -j "$(nproc)" --target pelmora tarvelo tarvelo-adapter-sim \
    bench_library_roundtrip bench_trace_parser bench_registry bench_ioctl_loopback \
    bench_adapter_walk bench_map_probe bench_minimal_tray bench_ping_probe
bin=$TARVELO_BUILD_DIR/bin
results=$(mktemp -d /tmp/tarvelo-run-all-XXXXXX)
trap 'rm -rf "$results"' EXIT

for bench in bench_library_roundtrip bench_trace_parser bench_registry bench_ioctl_loopback \
    bench_adapter_walk; do
    program=$(find "$TARVELO_BUILD_DIR" -type f -name "$bench" -perm -u+x | head -1)
    [ -n "$program" ] || { echo "not built: $bench" >&2; exit 1; }
    echo "== $bench"
    "$program" --benchmark_out="$results/$bench.json" --benchmark_out_format=json \
        --benchmark_repetitions=3 | tee "$results/$bench.txt"
done

for script in idle-cost idle-requests cold-start event-loop-stall memory-soak close-time fault-time; do
    echo "== $script"
    bench/system/$script.sh | tee "$results/$script.txt"
done

python3 - "$results" "$repo/docs/performance.md" <<'PY'
import glob, json, os, platform, subprocess, sys, datetime

results, out = sys.argv[1], sys.argv[2]
units = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

def median_runs(name, key_of, value_of):
    """One value per benchmark of one program: its median, or its single run without one."""
    with open(os.path.join(results, name + ".json")) as f:
        data = json.load(f)
    found = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        key = key_of(b["run_name"].split("/"))
        if b.get("run_type") == "iteration" and key in found:
            continue
        found[key] = value_of(b)
    return found

def seconds(b):
    return b["real_time"] * units[b["time_unit"]]

def medians(name):
    """Median real time in seconds and median bytes/s of each benchmark of one program."""
    # "BM_Name/real_time" and the like: the function name is the key.
    return median_runs(name, lambda parts: parts[0],
                       lambda b: (seconds(b), b.get("bytes_per_second")))

def ms(seconds):
    return f"{seconds * 1e3:.3f} ms"

def us(seconds):
    return f"{seconds * 1e6:.1f} µs"

rows = []
def add(figure, value, baseline, ratio, aim, verdict):
    rows.append((figure, value, baseline, ratio, aim, verdict))

lib = medians("bench_library_roundtrip")
r = lib["BM_MivoExecOid"][0] / lib["BM_RawUnixEcho"][0]
add("library round trip (`mivo_exec_oid` against the simulator)", us(lib["BM_MivoExecOid"][0]),
    "raw Unix-socket echo of the same bytes " + us(lib["BM_RawUnixEcho"][0]), f"{r:.2f}",
    "<= 1.5x", "met" if r <= 1.5 else "missed")

trace = medians("bench_trace_parser")
# The formatted trace against the parse of the same stream without text; the aim is twice the
# payload ceiling of USB 2.0 bulk transfers (about 53 MB/s).
text, plain = trace["BM_ParseFirmwareWithText"][1], trace["BM_ParseFirmware"][1]
add("formatted trace `ParseFirmwareWithText` (MB/s)", f"{text / 1e6:.0f}",
    f"same stream parsed without text `ParseFirmware` {plain / 1e6:.0f}", f"{text / plain:.3f}",
    ">= 100 MB/s", "met" if text >= 100e6 else "missed")
for name in ("BM_ParseFirmware", "BM_ParseModem", "BM_ParseMixed"):
    add(f"trace parser `{name[3:]}` (MB/s)", f"{trace[name][1] / 1e6:.0f}", "-", "-",
        "none set (reported)", "-")

reg = medians("bench_registry")
for name, base in (("BM_SaveAll99", "BM_Baseline_AtomicReplaceOfTheSameFile"),
                   ("BM_LoadProfiles99", "BM_Baseline_ReadTheFile"),
                   ("BM_LoadProfiles99FromAFreshStore", "BM_Baseline_ReadTheFile")):
    value, baseline = reg[name][0], reg[base][0]
    add(f"registry `{name[3:]}` (99 profiles)", ms(value), f"{base[12:]} {ms(baseline)}",
        f"{value / baseline:.1f}", "< 50 ms", "met" if value < 0.05 else "missed")
# Hostile shapes of a 1 MiB store file beside a plain store of the same size.
for name, what in (("BM_ReadManyValuesOnOneKey", "every value on one key"),
                   ("BM_ReadDeepPaths", "key paths 28 levels deep")):
    value, baseline = reg[name][0], reg["BM_Baseline_ReadPlainStore"][0]
    r = value / baseline
    add(f"registry reader, 1 MiB store, {what}", ms(value), f"plain store {ms(baseline)}",
        f"{r:.1f}", "<= 20 x plain", "met" if r <= 20 else "missed")

io = medians("bench_ioctl_loopback")
r = io["BM_IoctlRoundTrip"][0] / io["BM_RawTcpRoundTrip"][0]
add("IOCTL round trip over loopback", f"{1 / io['BM_IoctlRoundTrip'][0]:.0f}/s ({us(io['BM_IoctlRoundTrip'][0])})",
    f"raw TCP {1 / io['BM_RawTcpRoundTrip'][0]:.0f}/s ({us(io['BM_RawTcpRoundTrip'][0])})", f"{r:.2f}",
    "<= 1.25x", "met" if r <= 1.25 else "missed")

# Finding adapters among stale sockets: four times the sockets may cost at most six times the
# time (linear is 4, a listing per adapter 16), beside a plain listing of the same folder.
def by_size(name):
    return median_runs(name, lambda parts: (parts[0], int(parts[1])), seconds)

walk = by_size("bench_adapter_walk")
for name, what in (("BM_Baseline_ListTheFolder", "plain listing of the folder (baseline)"),
                   ("BM_RegistryWalk", "registry walk `W32N_GetFirst/Next`"),
                   ("BM_ConnectionWalk", "`mivo_get_connection` walk"),
                   ("BM_Search", "search `mivo_connect(\"SEARCH\")`")):
    big, small = walk[(name, 4000)], walk[(name, 1000)]
    growth = big / small
    add(f"{what}, 4000 stale sockets", ms(big), f"same, 1000 stale sockets {ms(small)}",
        f"{growth:.1f}", "<= 6 (linear: 4)", "met" if growth <= 6 else "missed")

system_scripts = ("idle-cost", "idle-requests", "cold-start", "event-loop-stall", "memory-soak",
                  "close-time", "fault-time")
for script in system_scripts:
    with open(os.path.join(results, script + ".txt")) as f:
        for line in f:
            if line.startswith("ROW\t"):
                add(*line.rstrip("\n").split("\t")[1:7])

def command(*args):
    try:
        return subprocess.run(args, capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"

cpu = "unknown"
with open("/proc/cpuinfo") as f:
    for line in f:
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
debian = "unknown"
if os.path.exists("/etc/debian_version"):
    debian = open("/etc/debian_version").read().strip()
commit = command("git", "-C", os.path.dirname(os.path.dirname(out)), "rev-parse", "--short", "HEAD")

def details(script):
    with open(os.path.join(results, script + ".txt")) as f:
        return "".join(l for l in f if not l.startswith("ROW\t"))

with open(out, "w") as f:
    f.write("# Performance\n\n")
    f.write("Written by `bench/run-all.sh`; every figure is compared with a baseline measured in "
            "the same run. Rerun it to refresh this page.\n\n")
    f.write(f"- date: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, commit {commit}\n")
    f.write(f"- CPU: {cpu}, {os.cpu_count()} cores\n")
    f.write(f"- kernel: {platform.release()}\n")
    f.write(f"- Debian: {debian}\n\n")
    f.write("| figure | value | baseline | ratio | aim | verdict |\n|---|---|---|---|---|---|\n")
    for r in rows:
        f.write("| " + " | ".join(str(c) for c in r) + " |\n")
    f.write("\nRatios are value / baseline (time or size); for the formatted trace, its speed / "
            "the speed of the same parse without text.\n\n## System measurements in detail\n")
    for script in system_scripts:
        f.write(f"\n### bench/system/{script}.sh\n\n```\n{details(script)}```\n")
print("wrote", out)
PY
