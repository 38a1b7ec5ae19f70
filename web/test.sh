#!/usr/bin/env bash
# Builds the site, then runs the browser tests in Debian's headless Chromium
# (playwright-core from web/test/package-lock.json drives it). Needs the
# emscripten and chromium packages; installs only the npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."

web/build.sh
if ! command -v chromium >/dev/null && [ -z "${CHROMIUM:-}" ]; then
  echo "web/test.sh: chromium not found: apt-get install chromium" >&2
  exit 1
fi
(cd web/test && { [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --silent; })
cd web/test
node --test --test-concurrency=1 browser.test.mjs
