#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through ctest, ending with ctest's summary.
#   ./test.sh             the normal build (build/)
#   ./test.sh --sanitize  the AddressSanitizer + UndefinedBehaviorSanitizer build (build-sanitize/)
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

build=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  options=(-DCMAKE_BUILD_TYPE=Debug -DONDREL_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

cmake -S . -B "$build" -G Ninja -DONDREL_BUILD_TESTS=ON "${options[@]}" >/dev/null
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300
