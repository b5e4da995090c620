#!/usr/bin/env bash
# Builds the benchmarks and runs them; each operation is reported beside the raw work it rests on.
#   ./scripts/bench.sh [FILTER]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DONDREL_BUILD_BENCH=ON -DONDREL_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench
for b in build-bench/bench/*_bench; do
  echo "== $(basename "$b")"
  "$b" --benchmark_filter="${1:-.}"
done
