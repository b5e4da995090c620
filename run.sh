#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the application.
#   ./run.sh [--no-sim] [--app-folder DIR]
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

with_sim=1
args=()
for a in "$@"; do
  case "$a" in
    --no-sim) with_sim=0 ;;
    *) args+=("$a") ;;
  esac
done

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDREL_BUILD_TESTS=OFF >/dev/null
cmake --build build

# The demo unit: a simulated unit beside the application, when it is built.
sim_pid=
if [ $with_sim -eq 1 ] && [ -x build/ondrel-unit-sim ]; then
  build/ondrel-unit-sim --tcp 59911 >/tmp/ondrel-unit-sim.log 2>&1 &
  sim_pid=$!
  trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true' EXIT
fi

# Without a display, the window is shown on a virtual one.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec_prefix=(xvfb-run -a)
else
  exec_prefix=()
fi
"${exec_prefix[@]}" build/ondrel "${args[@]}"
