#!/usr/bin/env bash
# Installs what the build needs (Debian's packages, through sudo when not
# root), then builds both programs, the tests and the benchmarks in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_PACKAGES="cmake g++ make pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev libgif-dev libgtest-dev libbenchmark-dev
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev libdecor-0-dev libdecor-0-plugin-1-cairo"

. scripts/install-missing.sh
install_missing $BUILD_PACKAGES ${EXTRA_PACKAGES:-}
# WHIRL_CMAKE_ARGS: more options for the configure step (scripts/test.sh
# turns warnings into errors).
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release ${WHIRL_CMAKE_ARGS:-} >/dev/null
cmake --build build -j "$(nproc)"
