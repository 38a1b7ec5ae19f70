#!/usr/bin/env bash
# Installs what the tests need, builds (with g++ and with clang, warnings as
# errors), and runs every test: the unit and
# end-to-end tests (headless, in tmux, in a window under Xvfb), the Debian
# package's contents and lintian, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer and under ThreadSanitizer,
# the fuzzers, both programs built for the browser and tested in headless
# Chromium, and the Windows programs built with MinGW-w64 and tested under
# Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

export EXTRA_PACKAGES="tmux xterm kitty xvfb xdotool imagemagick x11-utils clang libclang-rt-14-dev
  konsole foot mlterm xfce4-terminal alacritty stterm rxvt-unicode xfonts-base
  emscripten chromium fonts-dejavu-core lintian appstream desktop-file-utils dpkg-dev groff-base man-db
  wine64 python3 unzip weston g++-multilib mutter dbus-daemon sway grim libglib2.0-bin cage xwayland
  ${EXTRA_PACKAGES:-}"
# npm comes with Debian's nodejs or with another nodejs already on the machine.
command -v npm >/dev/null || EXTRA_PACKAGES="$EXTRA_PACKAGES npm"
WHIRL_CMAKE_ARGS=-DWHIRL_WERROR=ON scripts/build.sh

echo "== everything built with clang, warnings as errors"
CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DWHIRL_WERROR=ON >/dev/null
cmake --build build-clang -j "$(nproc)"

echo "== the portable layers for i386: the same start picture as on x86-64"
CFLAGS=-m32 CXXFLAGS=-m32 LDFLAGS=-m32 cmake -S . -B build-i386 -DCMAKE_BUILD_TYPE=Release -DWHIRL_PORTABLE_ONLY=ON \
  -DCMAKE_SYSTEM_PROCESSOR=i686 -DWHIRL_WERROR=ON >/dev/null
cmake --build build-i386 -j "$(nproc)"
build-i386/picture_check

echo "== tests"
ctest --test-dir build --output-on-failure -j "$(nproc)"

echo "== the Debian package"
scripts/package.sh build

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWHIRL_SANITIZE=ON -DWHIRL_BENCH=OFF >/dev/null
cmake --build build-asan -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

echo "== tests under ThreadSanitizer"
# Every test again, the end-to-end ones of both programs among them (window
# under Xvfb, terminal display in tmux, headless): a report fails the test
# through its exit code or the errors it writes. No sleep at exit, which
# the key-to-end timings would count. The suppressions name only libraries
# ThreadSanitizer does not instrument (the window decorations' fonts).
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWHIRL_TSAN=ON -DWHIRL_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$(nproc)"
TSAN_OPTIONS="atexit_sleep_ms=0 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j "$(nproc)"

echo "== fuzzers"
FUZZ_SECONDS=${FUZZ_SECONDS:-60} fuzz/run.sh

echo "== the web build in headless Chromium"
web/test.sh

echo "== the Windows build under Wine"
scripts/build-windows.sh
# Exit code 77: wine could not start here, which the script has said.
status=0
bash tests/windows/windows.sh build-windows build/whirl1b build/tests/row_phases || status=$?
[ "$status" = 0 ] || [ "$status" = 77 ] || exit "$status"
