#!/bin/sh
# The desktop entries validate with no error, warning or hint, except the
# hint that a screensaver's entry (Categories=Screensaver only, shown by the
# screensavers and in no menu) has no main category.
# Usage: check_desktop.sh ENTRY...
command -v desktop-file-validate >/dev/null || { echo "no desktop-file-validate"; exit 77; }
status=0
for entry in "$@"; do
  out=$(desktop-file-validate "$entry" 2>&1) || status=1
  if grep -qx 'Categories=Screensaver;' "$entry"; then
    out=$(printf '%s\n' "$out" | grep -v 'hint: value "Screensaver;" for key "Categories".*registered main category')
  fi
  [ -n "$out" ] && { printf '%s\n' "$out"; status=1; }
done
exit $status
