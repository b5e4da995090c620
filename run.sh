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
# For the firmware upgrade it also offers its serial port (a pseudo-terminal, given to the window as
# COM5: its boot loader is older than 3.00, so the mainboard files go over the serial port) and its
# network card's FTP server (on port 2121, as root is not needed there), whose folder it watches.
sim_pid=
ftp_pid=
work=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$ftp_pid" ] && kill "$ftp_pid" 2>/dev/null || true
  [ -n "$work" ] && rm -rf "$work" || true
}
if [ $with_sim -eq 1 ] && [ -x build/ondrel-unit-sim ]; then
  trap cleanup EXIT
  work=$(mktemp -d "${TMPDIR:-/tmp}/ondrel-demo-unit.XXXXXX")
  mkdir -p "$work/card"
  build/ondrel-cli site demo --app-folder "$app_folder" --tcp 127.0.0.1:59911 --password 1234
  sim_log="${TMPDIR:-/tmp}/ondrel-unit-sim.log"
  build/ondrel-unit-sim --tcp 59911 --serial --password 1234 --card-ftp-folder "$work/card" >"$sim_log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do grep -q '^ready$' "$sim_log" && break; sleep 0.1; done
  serial_path=$(sed -n 's/^serial //p' "$sim_log")
  if [ -n "$serial_path" ] && [ -z "${ONDREL_COM5:-}" ]; then export ONDREL_COM5="$serial_path"; fi
  ftp_port=2121
  if /usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null; then
    /usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$ftp_port" -d "$work/card" -u Morvane -P kelp -w \
      >"${TMPDIR:-/tmp}/ondrel-card-ftp.log" 2>&1 &
    ftp_pid=$!
    export ONDREL_CARD_FTP_PORT="$ftp_port"
  fi
  echo "Demo unit: TCP 127.0.0.1:59911, serial port COM5 = ${ONDREL_COM5:-none}, card FTP port ${ONDREL_CARD_FTP_PORT:-none}"
fi

# Without a display, the window is shown on a virtual one.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec_prefix=(xvfb-run -a)
else
  exec_prefix=()
fi
# Not exec'd: the demo unit and its FTP server are stopped when the window closes.
"${exec_prefix[@]}" build/ondrel "${args[@]}"
