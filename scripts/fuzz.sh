#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (sanitizers on) and runs each for a number of inputs.
#   ./scripts/fuzz.sh [RUNS] [TARGET...]     RUNS defaults to 1000000
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --fuzz
runs=${1:-1000000}
shift || true
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDREL_FUZZ=ON >/dev/null
cmake --build build-fuzz
# Allocation stacks are not kept: a finding still reports where it happened, and the campaign runs
# several times faster.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  echo "== $t: $runs inputs"
  "build-fuzz/fuzz/$t" -runs="$runs" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    "build-fuzz/corpus/$t" "fuzz/corpus/$t" 2>&1 | grep -E "^(stat::|Done|==[0-9]+==ERROR|SUMMARY)" || true
done
