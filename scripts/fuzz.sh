#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (sanitizers on) and runs a campaign per target. Each
# campaign starts from the saved corpus fuzz/corpus/<target>; when it ends without a finding, the
# saved corpus is replaced by the minimised union of the old corpus and what the campaign reached
# (libFuzzer -merge=1), so the replay tests in ./test.sh cover it. A crash, leak, time-out or memory
# blow-up is a finding: its input is kept in build-fuzz/findings/<target>/ and the script fails.
#   ./scripts/fuzz.sh [--time SECONDS] [--runs N] [--no-merge] [TARGET...]
#   With both limits the campaign ends at whichever comes first. A bare number as first argument is
#   taken as --runs (the older form). Default: --time 60.
set -euo pipefail
cd "$(dirname "$0")/.."

limit=()
merge=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) limit+=(-max_total_time="$2"); shift 2 ;;
    --runs) limit+=(-runs="$2"); shift 2 ;;
    --no-merge) merge=0; shift ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    [0-9]*) [ ${#targets[@]} -eq 0 ] || { echo "fuzz.sh: a run count must come first" >&2; exit 2; }
            limit+=(-runs="$1"); shift ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#limit[@]} -gt 0 ] || limit=(-max_total_time=60)

./scripts/install-deps.sh --fuzz
# -O1 with line tables only: the sanitizers' reports keep their lines and the build takes far less time.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DONDREL_FUZZ=ON >/dev/null
if [ ${#targets[@]} -eq 0 ]; then
  cmake --build build-fuzz -j2
else
  cmake --build build-fuzz -j2 --target "${targets[@]}"
fi

# Allocation stacks are not kept: a finding still reports where it happened, and the campaign runs
# several times faster.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0}
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

failed=()
for t in "${targets[@]}"; do
  bin="build-fuzz/fuzz/$t"
  [ -x "$bin" ] || { echo "fuzz.sh: no fuzz target $t" >&2; exit 2; }
  saved="fuzz/corpus/$t"
  reached="build-fuzz/corpus/$t"
  findings="build-fuzz/findings/$t"
  mkdir -p "$saved" "$reached" "$findings"
  before=$(find "$saved" -type f | wc -l)
  echo "== $t: ${limit[*]}"
  log="build-fuzz/$t.log"
  status=0
  "$bin" "${limit[@]}" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$reached" "$saved" >"$log" 2>&1 || status=$?
  # The campaign's last status line gives the coverage it reached (cov: edges, ft: features).
  grep -E "^#[0-9]+[[:space:]]+DONE" "$log" | tail -n 1 || true
  grep -E "^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb|Done)" "$log" || true
  # libFuzzer ends with 72 when it is interrupted (Ctrl-C, kill -INT): what the campaign reached until
  # then is merged as usual.
  if [ "$status" -eq 72 ] && grep -q "libFuzzer: run interrupted" "$log"; then
    echo "   $t: interrupted; what it reached is kept"
    status=0
  fi
  if [ "$status" -ne 0 ]; then
    echo "!! $t: finding (exit $status), input kept in $findings/, log in $log"
    grep -E "==[0-9]+==ERROR|SUMMARY|^artifact_prefix|Test unit written" "$log" || tail -n 20 "$log"
    failed+=("$t")
    continue
  fi
  if [ "$merge" -eq 1 ]; then
    merged="build-fuzz/merged/$t"
    rm -rf "$merged"
    mkdir -p "$merged"
    "$bin" -merge=1 -timeout=10 -rss_limit_mb=4096 "$merged" "$saved" "$reached" >"build-fuzz/$t.merge.log" 2>&1 || {
      echo "!! $t: merge failed, saved corpus left as it was (build-fuzz/$t.merge.log)"
      failed+=("$t")
      continue
    }
    rm -rf "$saved"
    mv "$merged" "$saved"
    echo "   corpus $saved: $before -> $(find "$saved" -type f | wc -l) inputs, $(du -sh "$saved" | cut -f1)"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz.sh: findings or failures in: ${failed[*]}" >&2
  exit 1
fi
