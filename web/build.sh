#!/usr/bin/env bash
# Builds both programs for the browser into build-web/site/: index.html, and
# whirl1.js/.wasm and whirl1b.js/.wasm, and whirl.html, the page with both
# programs inside it. Needs Debian's emscripten package; installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v emcmake >/dev/null; then
  echo "web/build.sh: emcmake not found: apt-get install emscripten" >&2
  exit 1
fi
# Debian's em++ runs its JavaScript tools with whatever node is on PATH; they
# load modules (acorn, ...) that Debian installs for its own nodejs.
if [ -z "${NODE_PATH:-}" ]; then
  for dir in /usr/share/nodejs /usr/lib/nodejs; do
    if [ -d "$dir/acorn" ]; then export NODE_PATH="$dir"; break; fi
  done
fi

emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$(nproc)"
echo "web/build.sh: the site is in build-web/site/; whirl.html there is all of it in one file"
