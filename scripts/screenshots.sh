#!/usr/bin/env bash
# Renders every page of the demo site into docs/screenshots/<page>.png, on a virtual X display.
#   ./scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDREL_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target ondrel-screenshots ondrel-cli

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$build"/ondrel-cli site demo --app-folder "$folder" --tcp 127.0.0.1:59911 --password 1234 >/dev/null
xvfb-run -a -s "-screen 0 1366x768x24" "$build"/ondrel-screenshots --app-folder "$folder" --out docs/screenshots
ls docs/screenshots
