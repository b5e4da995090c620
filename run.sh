#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the application.
#   ./run.sh [--no-sim] [--app-folder DIR]
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

with_sim=1
app_folder=build
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-sim) with_sim=0 ;;
    --app-folder) app_folder="$2"; args+=("$1" "$2"); shift ;;
    *) args+=("$1") ;;
  esac
  shift
done

# The same configuration as ./test.sh, so the two share one build.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDREL_BUILD_TESTS=ON >/dev/null
cmake --build build --target ondrel ondrel-cli ondrel-unit-sim

# The demo unit: a simulated unit beside the application, when it is built. It holds what a unit
# in service holds (configuration and event log), so Retrieve, Program and the log download work at
# once. A fresh application folder gets a demo site that reaches it over TCP.
sim_pid=
if [ $with_sim -eq 1 ] && [ -x build/ondrel-unit-sim ]; then
  build/ondrel-cli site demo --app-folder "$app_folder" --tcp 127.0.0.1:59911 --password 1234
  build/ondrel-unit-sim --tcp 59911 --password 1234 >"${TMPDIR:-/tmp}/ondrel-unit-sim.log" 2>&1 &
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
