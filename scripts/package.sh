#!/usr/bin/env bash
# Builds the Debian package in a build folder (cpack -G DEB) and checks it:
# the contents list holds the programs, menu entries, icons, manual pages and
# the package's own documents; its dependencies were computed from the
# executables; lintian reports no error. Installs nothing.
# Usage: scripts/package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "${1:-build}"

fail() { echo "package: $*" >&2; exit 1; }

rm -f whirl_*.deb
log=$(cpack -G DEB 2>&1) || { printf '%s\n' "$log" >&2; fail "cpack failed"; }
version=$(dpkg-deb -f whirl_*.deb Version 2>/dev/null) || fail "no whirl_*.deb built"
deb=whirl_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "expected $deb, got: $(ls whirl_*.deb)"
echo "$deb"

contents=$(dpkg-deb -c "$deb" | awk '{print $1, $NF}')
expected="-rwxr-xr-x ./usr/games/whirl1
-rwxr-xr-x ./usr/games/whirl1b
-rwxr-xr-x ./usr/games/whirl-record
-rw-r--r-- ./usr/share/applications/whirl1.desktop
-rw-r--r-- ./usr/share/applications/whirl1b.desktop
-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/whirl.png
-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/whirl.png
-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/whirl.png
-rw-r--r-- ./usr/share/man/man6/whirl1.6.gz
-rw-r--r-- ./usr/share/man/man6/whirl1b.6.gz
-rw-r--r-- ./usr/share/man/man1/whirl-record.1.gz
-rw-r--r-- ./usr/share/doc/whirl/copyright
-rw-r--r-- ./usr/share/doc/whirl/changelog.Debian.gz"
missing=$(grep -vxF -f <(printf '%s\n' "$contents") <<<"$expected" || true)
[ -z "$missing" ] || fail "missing from $deb:"$'\n'"$missing"

[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section is not games"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libsdl2 libx11 libpng16 libgif; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
grep -v '^running with root privileges' <<<"$report" || true
[ $status -eq 0 ] || fail "lintian reports errors"
echo "package: contents, dependencies and lintian fine"
