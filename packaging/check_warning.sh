#!/bin/sh
# The photosensitivity warning comes first wherever a user meets the programs
# before the rings: the README above its first command, the menu entries'
# comments, XScreenSaver's description in its first paragraph, the Windows
# README as its first paragraph, and each manual page's first section after
# NAME and SYNOPSIS.
# Usage: check_warning.sh SOURCE_DIR
src=$1
status=0
bad() { echo "$*"; status=1; }
warns() { grep -qi 'flash'; }

# README: a line of the warning before the first code block.
awk '/^```/ { exit } { print }' "$src/README.md" | warns ||
  bad "README.md: no warning above the first command"
for entry in whirl1.desktop whirl1b.desktop xscreensaver/whirl1-screensaver.desktop; do
  sed -n 's/^Comment=//p' "$src/packaging/$entry" | warns || bad "$entry: its Comment= has no warning"
done
# The description's first paragraph: up to its first blank line.
awk '/<_description>/ { inside = 1; next } inside && /^[[:space:]]*$/ { exit } inside { print }' \
  "$src/packaging/xscreensaver/whirl1.xml" | warns ||
  bad "whirl1.xml: the description's first paragraph has no warning"
awk '/^[[:space:]]*$/ { exit } { print }' "$src/packaging/windows/README.txt" | warns ||
  bad "windows/README.txt: the first paragraph has no warning"
# Each manual page: the warning is the first section after NAME and SYNOPSIS.
for page in whirl.7 whirl1.6 whirl1b.6 whirl-record.1; do
  sections=$(sed -n 's/^\.SH //p' "$src/docs/man/$page" | head -3 | tr '\n' ,)
  [ "$sections" = "NAME,SYNOPSIS,PHOTOSENSITIVITY WARNING," ] || bad "$page: the sections begin $sections, not with the warning after NAME and SYNOPSIS"
done
exit $status
