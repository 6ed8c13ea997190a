#!/usr/bin/env bash
# Performance check on a national-scale synthetic classification (a few minutes; not part of ctest).
#
#   scripts/bench.sh [REQUESTS]      default 1000000 requests
#
# Builds a Release tree in build-bench/ (QUORVANE_BENCH_BUILD overrides), generates the data and the
# requests from data/sample with a fixed seed, then prints preparation against its decipher-and-split
# floor and resident memory against the data size, each with what compiling the tables for grouping
# adds, also on a larger classification; grouping per mode on one thread against its JSON floor, the
# throughput of `quorvane group` on 1, 2, 4 ... threads up to every core, on the request lines and on
# the same records as CSV files, `quorvane compare` of two versions against `quorvane group` with one,
# group's time and peak memory on one line of 10, 100 and 1,000 MB, a load test of `quorvane serve`:
# 32 clients (wrk) for 20 seconds, every answer checked against `quorvane group`'s, and the Python
# package's rates against the host's.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVANE_BENCH_BUILD:-$root/build-bench}
count=${1:-1000000}
work=$build/benchdata
cores=$(nproc)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" -j"$(( cores < 8 ? cores : 8 ))" quorvane_generate quorvane_host bench_prepare bench_process bench_counts \
    >/dev/null

mkdir -p "$work"
echo "generating the national-scale data and $count requests ..."
"$build/tools/quorvane-generate" "$root/data/sample" "$work/national" "$work/requests.jsonl" --requests "$count"
# Preparation must meet its goals on a classification of this size as well.
"$build/tools/quorvane-generate" "$root/data/sample" "$work/large" /dev/null --requests 0 \
    --list-rows 450000 --rule-rows 23000 --trigger-rows 145000
export QUORVANE_BENCH_DATA=$work/national/ QUORVANE_BENCH_REQUESTS=$work/requests.jsonl

echo "running the benchmarks ..."
# The machine may be busy: timings are the median of five runs (a mode and its floor alternate within
# each, see bench/bench_process.cpp). Memory is measured once, first.
repeat="--benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json"
for data in national large; do
    for memory in Memory CompiledMemory; do
        QUORVANE_BENCH_DATA=$work/$data/ "$build/bench/bench_prepare" --benchmark_filter="^$memory/" \
            --benchmark_format=json >"$work/$memory-$data.json" 2>/dev/null
    done
    QUORVANE_BENCH_DATA=$work/$data/ "$build/bench/bench_prepare" --benchmark_filter='DecipherAndSplit|Prepare|Compile' \
        $repeat >"$work/prepare-$data.json" 2>/dev/null
done
"$build/bench/bench_process" $repeat >"$work/process.json" 2>/dev/null

echo "counting instructions and simulated misses under callgrind ..."
# Deterministic, unlike the timings: each mode and each floor in a process of its own, all at once.
for mode in APC NAC EM ACC PCC NCC NRD; do
    for kind in group floor; do
        valgrind --tool=callgrind --collect-atstart=no --cache-sim=yes --LL=4194304,16,64 \
            --callgrind-out-file="$work/counts-$mode-$kind.out" "$build/bench/bench_counts" "$mode" "$kind" \
            >"$work/counts-$mode-$kind.txt" 2>/dev/null &
    done
done
wait

# The records per second of one `quorvane group` run, read from its summary (standard error is no
# terminal here, so no progress line runs): rate THREADS ARGUMENTS...
quorvane=$build/tools/quorvane
rate() {
    local threads=$1
    shift
    "$quorvane" group --data "$work/national/" --threads "$threads" "$@" 2>&1 >/dev/null |
        sed -n '1s/.*(\([0-9]*\) records\/s).*/\1/p'
}
# The median of three runs: one run of a busy machine may be off by a third. median3 ARGUMENTS...
median3() {
    printf '%s\n' "$("$@")" "$("$@")" "$("$@")" | sort -n | sed -n 2p
}

# Each thread count runs three times, the median counts.
: >"$work/host.txt"
threads=1
while :; do
    echo "$threads $(median3 rate "$threads" -o /dev/null "$work/requests.jsonl")" >>"$work/host.txt"
    [ "$threads" -ge "$cores" ] && break
    threads=$(( threads * 2 > cores ? cores : threads * 2 ))
done

# The same records as flat files, one extract per mode as an analyst holds them, and the request lines
# the convention makes of those: CSV grouping, with all six outputs, against grouping those lines.
flat=()
for mode in APC NAC EM ACC PCC NCC NRD; do
    grep "\"Group\":\"$mode\"" "$work/requests.jsonl" |
        "$quorvane" convert --data "$work/national/" --to csv --mode "$mode" -q -o "$work/$mode.csv"
    flat+=("$work/$mode.csv")
done
"$quorvane" convert --data "$work/national/" --to jsonl -q "${flat[@]}" -o "$work/flat.jsonl"
: >"$work/flat.txt"
threads=1
while :; do
    echo "$threads $(median3 rate "$threads" -o /dev/null "$work/flat.jsonl")" \
        "$(median3 rate "$threads" --format csv --force --out-dir "$work/flat" "${flat[@]}")" >>"$work/flat.txt"
    [ "$threads" -ge "$cores" ] && break
    threads=$(( threads * 2 > cores ? cores : threads * 2 ))
done
# Like for like: the request lines' responses written to a file as well, both runs timed by the wall
# clock with preparation and the flush of their files; seconds of one run: wall ARGUMENTS...
wall() {
    local start end
    start=$(date +%s.%N)
    "$quorvane" group --data "$work/national/" -q "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}
: >"$work/flatfiles.txt"
for threads in 1 "$cores"; do
    echo "$threads $(median3 wall --threads "$threads" -o "$work/flat-responses.jsonl" "$work/flat.jsonl")" \
        "$(median3 wall --threads "$threads" --format csv --force --out-dir "$work/flat" "${flat[@]}")" \
        >>"$work/flatfiles.txt"
done

# compare against group, both on every core and writing files: group with the national data alone,
# compare with it and a next version whose every tenth trigger row gives another HRG. Wall times, each
# pair run three times, the medians counting.
mkdir -p "$work/national-next-plain"
cp "$work/national/"*.csv "$work/national-next-plain/"
awk -F, -v OFS=, 'NR > 1 && NR % 10 == 0 { $5 = $5 "N" } 1' "$work/national/TriggerAndRulesToHrg.csv" \
    >"$work/national-next-plain/TriggerAndRulesToHrg.csv"
"$build/tools/quorvane" pack "$work/national-next-plain" "$work/national-next" >/dev/null
: >"$work/compare.txt"
for run in 1 2 3; do
    /usr/bin/time -f "group %e" -a -o "$work/compare.txt" \
        "$build/tools/quorvane" group --data "$work/national/" -q -o "$work/responses.jsonl" "$work/requests.jsonl"
    /usr/bin/time -f "compare %e" -a -o "$work/compare.txt" "$build/tools/quorvane" compare --base "$work/national/" \
        --new "$work/national-next/" --out-dir "$work/compared" "$work/requests.jsonl" 2>/dev/null
done
rm -rf "$work/responses.jsonl" "$work/compared"

# One request of a long line: the time and memory of reading it must grow with its length alone.
: >"$work/longlines.txt"
for mb in 10 100 1000; do
    { printf '{"Group":"EM","Pad":"'; head -c $((mb * 1000000)) /dev/zero | tr '\0' x
      printf '","Spell":{"Episodes":[{"Id":"1","Age":"30","Invest":["01"],"Treat":["01"]}]}}\n'; } >"$work/long.jsonl"
    /usr/bin/time -f "$mb %e %M" -a -o "$work/longlines.txt" \
        "$build/tools/quorvane" group --data "$work/national/" --threads 1 -q -o /dev/null "$work/long.jsonl"
done
rm -f "$work/long.jsonl"

echo "load test of quorvane serve ..."
# A few thousand different requests, each client going round them from its own place.
head -n 4096 "$work/requests.jsonl" >"$work/serve-requests.jsonl"
"$build/tools/quorvane" group --data "$work/national/" -q -o "$work/serve-expected.jsonl" "$work/serve-requests.jsonl" 2>/dev/null
for _ in $(seq 100); do cat "$work/serve-requests.jsonl"; done >"$work/serve-group.jsonl"
"$build/tools/quorvane" group --data "$work/national/" -o /dev/null "$work/serve-group.jsonl" 2>&1 >/dev/null \
  | sed -n 's/.*(\([0-9]*\) records\/s).*/\1/p' >"$work/serve-group.txt"
"$build/tools/quorvane" serve --data "$work/national/" --port 0 >"$work/serve.out" 2>"$work/serve.err" &
server=$!
until grep -q '^listening on ' "$work/serve.out"; do
    kill -0 "$server" 2>/dev/null || { cat "$work/serve.err" >&2; exit 1; }
    sleep 0.1
done
url=$(sed -n 's/^listening on //p' "$work/serve.out")
wrk -t32 -c32 -d20s -s "$root/bench/serve_load.lua" "${url}group" -- "$work/serve-requests.jsonl" \
    "$work/serve-expected.jsonl" >"$work/wrk.txt"
kill -TERM "$server"
wait "$server" || { echo "quorvane serve did not stop cleanly" >&2; cat "$work/serve.err" >&2; exit 1; }

python3 - "$work" "$cores" <<'EOF'
import json, re, sys
work, cores = sys.argv[1], int(sys.argv[2])
def load(name):
    runs = json.load(open(f"{work}/{name}"))["benchmarks"]
    return {b["run_name"].split("/min_time")[0].split("/iterations")[0]: b for b in runs
            if b.get("aggregate_name", "median") == "median"}
process = load("process.json")
print(f"\nmachine: {cores} cores")
for data, title in [("national", "national-scale classification"),
                    ("large", "larger classification: 450,000 list rows, 23,000 rule rows, 145,000 trigger rows")]:
    prepare = load(f"prepare-{data}.json") | load(f"Memory-{data}.json") | load(f"CompiledMemory-{data}.json")
    p, f, c, m = prepare["Prepare"], prepare["DecipherAndSplit"], prepare["Compile"], prepare["Memory"]
    cm = prepare["CompiledMemory"]
    print(f"{title}:")
    print(f"CS_Prepare             {p['real_time']:8.0f} ms   decipher and split {f['real_time']:6.0f} ms   "
          f"{p['real_time'] / f['real_time']:4.2f}x (goal <= 3x)")
    print(f"  and compiling        {c['real_time']:8.0f} ms   "
          f"{' ' * 28}{(p['real_time'] + c['real_time']) / f['real_time']:4.2f}x with it")
    print(f"resident after prepare {m['resident_MB']:8.1f} MB   data               {m['data_MB']:6.1f} MB   "
          f"{m['ratio']:4.2f}x (goal <= 4x)")
    print(f"  and compiled         {cm['compiled_MB']:8.1f} MB   {cm['codes']:8.0f} codes{' ' * 13}"
          f"{(m['resident_MB'] + cm['compiled_MB']) / m['data_MB']:4.2f}x with it")
def counts(mode, kind):
    """Instructions and last-level misses per counted request, from callgrind's summary."""
    try:
        requests = int(open(f"{work}/counts-{mode}-{kind}.txt").read().split()[0])
        lines = open(f"{work}/counts-{mode}-{kind}.out").read().splitlines()
    except (OSError, IndexError, ValueError):
        return None
    events = next(l for l in lines if l.startswith("events:")).split()[1:]
    totals = dict(zip(events, map(int, next(l for l in lines if l.startswith("summary:")).split()[1:])))
    return totals["Ir"] / requests, (totals["ILmr"] + totals["DLmr"] + totals["DLmw"]) / requests
print(f"\n{'mode':6} {'requests/s':>12} {'floor/s':>12} {'ratio':>7} {'goal':>6} {'grouped':>8}"
      f" {'instr.':>8} {'floor':>7} {'ratio':>6} {'LL miss':>8} {'floor':>6}   (per request; callgrind, 4 MB LL)")
for mode in ["APC", "NAC", "EM", "ACC", "PCC", "NCC", "NRD"]:
    g = process.get(f"Group/{mode}")
    if not g or "ratio" not in g:
        print(f"{mode:6} (too few requests)")
        continue
    line = (f"{mode:6} {g['group_per_s']:12.0f} {g['floor_per_s']:12.0f} {g['ratio']:6.2f}x "
            f"{'<= 3x' if mode == 'APC' else '<= 2x':>6} {g['success_pct']:7.1f}%")
    grouped, floor = counts(mode, "group"), counts(mode, "floor")
    if grouped and floor:
        line += (f" {grouped[0] / 1000:7.1f}k {floor[0] / 1000:6.1f}k {grouped[0] / floor[0]:5.2f}x"
                 f" {grouped[1]:8.1f} {floor[1]:6.1f}")
    print(line)
rows = [line.split() for line in open(f"{work}/host.txt") if len(line.split()) == 2]
if rows:
    base = float(rows[0][1])
    print(f"\n{'threads':>7} {'records/s':>12} {'of linear':>10}   (quorvane group, goal >= 80%)")
    for t, rate in rows:
        print(f"{t:>7} {float(rate):12.0f} {100 * float(rate) / (base * int(t)):9.0f}%")
rows = [line.split() for line in open(f"{work}/flat.txt") if len(line.split()) == 3]
if rows:
    base = float(rows[0][2])
    print(f"\n{'threads':>7} {'lines/s':>12} {'CSV/s':>12} {'CSV time':>9} {'of linear':>10}"
          "   (the same records as request lines and as CSV, goal <= 1.5x on one thread)")
    for t, lines, flat in rows:
        print(f"{t:>7} {float(lines):12.0f} {float(flat):12.0f} {float(lines) / float(flat):8.2f}x "
              f"{100 * float(flat) / (base * int(t)):9.0f}%")
rows = [line.split() for line in open(f"{work}/flatfiles.txt") if len(line.split()) == 3]
if rows:
    print(f"\n{'threads':>7} {'lines s':>9} {'CSV s':>9} {'CSV time':>9}"
          "   (both writing files, wall time with preparation, goal <= 1.5x and the same across cores)")
    for t, lines, flat in rows:
        print(f"{t:>7} {float(lines):9.2f} {float(flat):9.2f} {float(flat) / float(lines):8.2f}x")
times = {"group": [], "compare": []}
for line in open(f"{work}/compare.txt"):
    command, seconds = line.split()
    times[command].append(float(seconds))
group, compare = (sorted(times[c])[len(times[c]) // 2] for c in ("group", "compare"))
print(f"\nquorvane compare {compare:6.2f} s   quorvane group {group:6.2f} s   {compare / group:4.2f}x (goal <= 2.2x; "
      f"both versions, all cores, outputs to files)")
print(f"\n{'line MB':>7} {'seconds':>8} {'peak MB':>8}   (quorvane group, one request of one long line)")
for line in open(f"{work}/longlines.txt"):
    mb, seconds, kb = line.split()
    print(f"{mb:>7} {float(seconds):8.2f} {int(kb) / 1000:8.0f}")
wrk = open(f"{work}/wrk.txt").read()
def found(pattern):
    match = re.search(pattern, wrk)
    return int(float(match.group(1))) if match else 0
rate = found(r"Requests/sec:\s*([0-9.]+)")
errors = found(r"Non-2xx or 3xx responses: (\d+)") + sum(
    found(rf"Socket errors:.*{kind} (\d+)") for kind in ["connect", "read", "write", "timeout"])
unlike = found(r"mismatches (\d+)")
group_rate = float(open(f"{work}/serve-group.txt").read().strip() or 0)
print(f"\nquorvane serve, 32 clients for 20 s: {rate} requests/s, {errors} errors, {unlike} answers unlike "
      f"quorvane group's; quorvane group on the same requests: {group_rate:.0f} records/s")
EOF

# group_many on one thread and a Dask cluster of one worker per core, next to the host's medians.
PYTHONPATH=$root/python /usr/bin/python3 "$root/bench/python_bench.py" "$work/national/" "$work/requests.jsonl" \
  "$build/libquorvane.so" "$quorvane" "$(sed -n 1p "$work/host.txt" | cut -d' ' -f2)" "$(tail -n 1 "$work/host.txt" | cut -d' ' -f2)"
