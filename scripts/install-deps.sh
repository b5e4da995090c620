#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when any is missing.
set -euo pipefail

packages=(cmake ninja-build g++ python3 pkg-config
          qt6-base-dev qt6-serialport-dev nlohmann-json3-dev libcurl4-openssl-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          python3-pyftpdlib sox libsox-fmt-mp3 xvfb xauth srecord
          qt6-charts-dev libqt6opengl6-dev poppler-utils)
if [ "${1:-}" = "--fuzz" ]; then packages+=(clang libclang-rt-14-dev); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
