#!/usr/bin/env bash
# Builds the Debian package in a build folder (cpack -G DEB) and checks it:
# the contents list holds the programs, menu entries, icons, manual pages,
# the screensaver's files, the AppStream metainfo and the package's own
# documents; its dependencies were computed from the executables; lintian
# --pedantic reports nothing but the tag every first upload has; the MIT
# licence is in the copyright file and the metainfo; the
# metainfo validates; and a second build of the same commit in a fresh
# folder elsewhere gives the same bytes. Installs nothing.
# Usage: scripts/package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "${1:-build}"

fail() { echo "package: $*" >&2; exit 1; }

# Every time stamp in the package is the commit's.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 0)}
export SOURCE_DATE_EPOCH

# build_deb: the package of the build folder here; prints its name.
build_deb() {
  rm -f whirl_*.deb
  local log version deb
  log=$(cpack -G DEB 2>&1) || { printf '%s\n' "$log" >&2; fail "cpack failed in $PWD"; }
  version=$(dpkg-deb -f whirl_*.deb Version 2>/dev/null) || fail "no whirl_*.deb built in $PWD"
  deb=whirl_${version}_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || fail "expected $deb, got: $(ls whirl_*.deb)"
  echo "$deb"
}

deb=$(build_deb)
echo "$deb"

contents=$(dpkg-deb -c "$deb" | awk '{print $1, ($NF ~ /^\.\.\//) ? $(NF-2) : $NF}')
expected="-rwxr-xr-x ./usr/games/whirl1
-rwxr-xr-x ./usr/games/whirl1b
-rwxr-xr-x ./usr/games/whirl-record
lrwxrwxrwx ./usr/libexec/xscreensaver/whirl1
-rw-r--r-- ./usr/share/applications/whirl1.desktop
-rw-r--r-- ./usr/share/applications/whirl1b.desktop
-rw-r--r-- ./usr/share/applications/screensavers/whirl1.desktop
-rw-r--r-- ./usr/share/xscreensaver/config/whirl1.xml
-rw-r--r-- ./usr/share/metainfo/example.whirl.whirl1.metainfo.xml
-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/whirl.png
-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/whirl.png
-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/whirl.png
-rw-r--r-- ./usr/share/man/man7/whirl.7.gz
-rw-r--r-- ./usr/share/man/man6/whirl1.6.gz
-rw-r--r-- ./usr/share/man/man6/whirl1b.6.gz
-rw-r--r-- ./usr/share/man/man1/whirl-record.1.gz
-rw-r--r-- ./usr/share/doc/whirl/copyright
-rw-r--r-- ./usr/share/doc/whirl/changelog.Debian.gz
-rw-r--r-- ./usr/share/lintian/overrides/whirl"
missing=$(grep -vxF -f <(printf '%s\n' "$contents") <<<"$expected" || true)
[ -z "$missing" ] || fail "missing from $deb:"$'\n'"$missing"
link=$(dpkg-deb -c "$deb" | awk '$NF ~ /^\.\.\// && $(NF-2) ~ /xscreensaver\/whirl1$/ {print $NF}')
[ "$link" = ../../games/whirl1 ] || fail "the screensaver module links to '$link', not ../../games/whirl1"

[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section is not games"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libsdl2 libx11 libpng16 libgif libdecor-0-0 libdecor-0-plugin-1-cairo; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

# The files that are checked as they are in the package.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

# The menu entries start the packaged programs by their full paths.
for entry in "$unpacked"/usr/share/applications/whirl1.desktop "$unpacked"/usr/share/applications/whirl1b.desktop \
             "$unpacked"/usr/share/applications/screensavers/whirl1.desktop; do
  unnamed=$(grep -E '^(Try)?Exec=' "$entry" | grep -vE '[ =]/usr/games/whirl1b?$' || true)
  [ -z "$unnamed" ] || fail "${entry#"$unpacked"} does not start /usr/games: $unnamed"
done

command -v appstreamcli >/dev/null || fail "appstreamcli is not installed (apt-get install appstream): the metainfo was not checked"
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml >&2 ||
  fail "appstreamcli finds fault with the metainfo"
grep -q '<project_license>MIT</project_license>' "$unpacked"/usr/share/metainfo/*.metainfo.xml ||
  fail "the metainfo's project_license is not MIT"
# The copyright file says the licence in DEP-5's words and carries its terms.
copyright=$unpacked/usr/share/doc/whirl/copyright
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat (MIT) licence"
diff <(sed -n '/^Permission/,$p' "$source_dir/LICENSE") \
     <(sed -n '/^ Permission/,$p' "$copyright" | sed 's/^ //; s/^\.$//') >&2 ||
  fail "the copyright file's terms are not LICENSE's"
python3 -c 'import sys, xml.dom.minidom as m; m.parse(sys.argv[1])' \
  "$unpacked"/usr/share/xscreensaver/config/whirl1.xml || fail "the XScreenSaver description is not well-formed XML"

command -v lintian >/dev/null || fail "lintian is not installed (apt-get install lintian): $deb was built but not checked"
status=0
report=$(lintian --pedantic -I "$deb" 2>&1) || status=$?
report=$(grep -v '^running with root privileges' <<<"$report" || true)
[ -n "$report" ] && printf '%s\n' "$report"
# A first upload closes no bug; nothing else may be reported.
others=$(grep -v ': initial-upload-closes-no-bugs' <<<"$report" || true)
[ -z "$others" ] || fail "lintian --pedantic reports more than initial-upload-closes-no-bugs"
[ $status -eq 0 ] || fail "lintian failed (status $status)"

# The same commit built again in another folder: the same package, byte for byte.
again=$(mktemp -d)
trap 'rm -rf "$unpacked" "$again"' EXIT
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' CMakeCache.txt)
cmake -S "$source_dir" -B "$again" -DCMAKE_BUILD_TYPE="${build_type:-Release}" \
  -DWHIRL_TESTS=OFF -DWHIRL_BENCH=OFF >/dev/null
cmake --build "$again" -j "${PACKAGE_JOBS:-8}" >/dev/null || fail "the second build failed"
deb_again=$(cd "$again" && build_deb)
cmp "$deb" "$again/$deb_again" || fail "two builds of the same commit differ: $PWD/$deb and $again/$deb_again"
echo "package: contents, dependencies, metainfo, lintian --pedantic and a second build's bytes fine"
