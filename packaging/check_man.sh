#!/bin/sh
# The manual pages render with no warning, through groff and through man.
# Usage: check_man.sh PAGE...
command -v groff >/dev/null || { echo "no groff"; exit 77; }
status=0
for page in "$@"; do
  out=$(groff -ww -man -z "$page" 2>&1)
  if command -v man >/dev/null; then
    out="$out${out:+
}$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  fi
  if [ -n "$out" ]; then
    printf '%s:\n%s\n' "$page" "$out"
    status=1
  fi
done
exit $status
