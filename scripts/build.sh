#!/usr/bin/env bash
# Installs what the build needs (Debian's packages, through sudo when not
# root), then builds both programs, the tests and the benchmarks in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_PACKAGES="cmake g++ make pkg-config libsdl2-dev libx11-dev libpng-dev libgif-dev libgtest-dev libbenchmark-dev"

# install_missing PACKAGE...: apt-get installs only those not yet installed.
install_missing() {
  local missing=()
  for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_missing $BUILD_PACKAGES ${EXTRA_PACKAGES:-}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
