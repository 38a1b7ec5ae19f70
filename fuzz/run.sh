#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS
# (default 60) on a scratch copy of its seed corpus. Exits non-zero on the
# first crash, sanitizer report or failed check.
#   FUZZ_SECONDS   time per target, seconds
#   FUZZ_BUILD_DIR build directory (default build-fuzz in the source tree)
#   FUZZ_JOBS      parallel build jobs
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-$src/build-fuzz}
targets=(parse_long line_editor terminal_input)
# More options a target's runs take. The line editor's line holds at most
# 255 characters, so longer inputs mostly repeat work; 320 keys still fill a
# line one character at a time and leave 65 to edit it (Tab fills it in 32).
declare -A options=([line_editor]="-max_len=320")

CC=clang CXX=clang++ cmake -S "$src" -B "$build" -DWHIRL_FUZZ=ON -DWHIRL_TESTS=OFF -DWHIRL_BENCH=OFF >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp "$src/fuzz/corpus/$t/"* "$work/$t/corpus/"
  echo "== fuzz_$t for ${seconds}s"
  rc=0
  # shellcheck disable=SC2086  # the options split into words
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 ${options[$t]:-} \
      -artifact_prefix="$work/$t/artifacts/" "$work/$t/corpus" >"$work/$t/log" 2>&1 || rc=$?
  grep -E '^stat::number_of_executed_units' "$work/$t/log" || true
  if [[ $rc -ne 0 ]]; then
    status=1
    tail -n 40 "$work/$t/log"
    mkdir -p "$build/artifacts"
    cp "$work/$t/artifacts/"* "$build/artifacts/" 2>/dev/null || true
    echo "fuzz_$t failed (exit $rc); reproducers in $build/artifacts"
  fi
done
exit $status
