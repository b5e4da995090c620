#!/usr/bin/env bash
# Builds the benchmarks and runs each with its own arguments: the Google Benchmark programs with
# benchmark flags (their results also as JSON in build-bench/results/), transfer_bench with its own
# options. Each operation is measured beside the raw work it rests on; the ratios of all of them are
# printed together at the end.
#   ./scripts/bench.sh [--quick] [FILTER]
#   --quick   shorter runs (a first look, not figures to quote)
#   FILTER    a regular expression over benchmark names (Google Benchmark programs only)
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
filter=.
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; shift ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
    *) filter=$1; shift ;;
  esac
done

./scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DONDREL_BUILD_BENCH=ON -DONDREL_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j2
results=build-bench/results
rm -rf "$results"
mkdir -p "$results"

# Google Benchmark flags; benchmarks that fix their own iteration counts ignore the minimum time.
gbench_args=(--benchmark_filter="$filter")
[ "$quick" -eq 1 ] && gbench_args+=(--benchmark_min_time=0.05)
transfer_args=(--runs 7 --serial-runs 1)
[ "$quick" -eq 1 ] && transfer_args=(--runs 3 --serial-runs 1)

failed=()
for b in build-bench/bench/*_bench; do
  name=$(basename "$b")
  echo "== $name"
  case "$name" in
    transfer_bench) "$b" "${transfer_args[@]}" | tee "$results/$name.txt" || failed+=("$name") ;;
    *) "$b" "${gbench_args[@]}" --benchmark_out="$results/$name.json" --benchmark_out_format=json ||
         failed+=("$name") ;;
  esac
done

echo
echo "== ratios (operation / the raw work it rests on)"
python3 - "$results" <<'EOF'
import json, os, sys

results = sys.argv[1]
# (program, operation, yardstick): the yardstick is another benchmark, or a counter of the operation.
PAIRS = [
    ("config_bench", "BM_LoadSiteFile", "BM_RawReadSameBytes"),
    ("config_bench", "BM_SaveSiteFile", "BM_RawAtomicWriteSameBytes"),
    ("config_bench", "BM_List4096Sites", "BM_RawRead4096Headers"),
    ("link_bench", "BM_SendCommandRoundTrip", "BM_BareSocketPingPong"),
    ("link_bench", "BM_Paced38400Exchange", "counter:wire_ms"),
    ("logs_download_bench", "BM_DownloadLog", "BM_BareReplay"),
    ("test_report_bench", "BM_TestReport", "BM_PlainReadLog"),
    ("abort_bench", "BM_AbortPass1024Answering", "BM_BareClient1024"),
    ("firmware_bench", "BM_CheckAndLoadSRecordFile", "BM_SrecInfoSameFile"),
    ("firmware_bench", "BM_ProgramImageTcp", "BM_BareReplayTcp"),
    ("firmware_bench", "BM_ProgramImageSerialPaced38400", "counter:wire_ms"),
    # The chunk exchange through the link layer beside the same frames on a plain socket.
    ("audio_upload_bench", "BM_SendCommandReplay", "BM_BareReplay"),
    ("window_stall_bench", "BM_RebuildPagesInTheWindow", "BM_RebuildPagesBare"),
    # 64 backups 8 at a time beside the sum of the 64 single-site backups divided by 8 (goal: 1.25).
    ("fleet_bench", "BM_FleetBackup64By8", "counter:sum_by_8_ms"),
]
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load(program):
    path = os.path.join(results, program + ".json")
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        runs = json.load(f).get("benchmarks", [])
    return {r["name"].split("/")[0]: r for r in runs if r.get("run_type", "iteration") == "iteration"}


for program, op, base in PAIRS:
    runs = load(program)
    if op not in runs:
        continue
    r = runs[op]
    op_ms = r["real_time"] * TO_MS[r.get("time_unit", "ns")]
    if base.startswith("counter:"):
        counter = base.split(":", 1)[1]
        if counter not in r:
            continue
        base_ms, base_name = r[counter], counter
    elif base in runs:
        b = runs[base]
        base_ms, base_name = b["real_time"] * TO_MS[b.get("time_unit", "ns")], base
    else:
        continue
    print(f"{program:20} {op:26} {op_ms:12.4f} ms  vs {base_name:27} {base_ms:12.4f} ms  ratio {op_ms / base_ms:6.2f}")

wait = load("link_bench").get("BM_WaitForAReplyThatNeverComes")
if wait and "cpu_share_pct" in wait:
    print(f"{'link_bench':20} {'waiting for a silent unit':26} processor busy {wait['cpu_share_pct']:.2f} % of the wait")

transfer = os.path.join(results, "transfer_bench.txt")
if os.path.exists(transfer):
    with open(transfer) as f:
        for line in f:
            if "ratio" in line or " x " in line or "×" in line:
                print("transfer_bench       " + line.rstrip())
EOF

if [ ${#failed[@]} -ne 0 ]; then
  echo "bench.sh: failed: ${failed[*]}" >&2
  exit 1
fi
