#!/usr/bin/env bash
# Builds the Windows programs from Linux with Debian's MinGW-w64 into
# build-windows/: whirl1.exe, whirl1b.exe and whirl1.scr, linked statically
# (no DLL but the system's), and whirl-windows.zip with the three and a
# README for Windows users and the licence. Installs what is missing, as scripts/build.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/install-missing.sh

install_missing cmake make g++-mingw-w64-x86-64-posix zip ${EXTRA_PACKAGES:-}
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-windows -j "$(nproc)"

# The zip: the programs, the README and the licence, their lines ended as
# Windows ends them.
stage=build-windows/zip/whirl
rm -rf build-windows/zip build-windows/whirl-windows.zip
mkdir -p "$stage"
cp build-windows/whirl1.exe build-windows/whirl1b.exe build-windows/whirl1.scr "$stage/"
sed 's/$/\r/' packaging/windows/README.txt > "$stage/README.txt"
sed 's/$/\r/' LICENSE > "$stage/LICENSE.txt"
# The same bytes from the same sources: the files' times fixed.
touch -d @0 "$stage" "$stage"/*
(cd build-windows/zip && zip -q -X -r ../whirl-windows.zip whirl)
echo "build-windows/whirl-windows.zip"
