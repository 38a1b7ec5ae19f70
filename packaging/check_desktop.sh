#!/bin/sh
# The desktop entries validate with no error, warning or hint.
# Usage: check_desktop.sh ENTRY...
command -v desktop-file-validate >/dev/null || { echo "no desktop-file-validate"; exit 77; }
out=$(desktop-file-validate "$@" 2>&1)
status=$?
[ -n "$out" ] && printf '%s\n' "$out"
[ $status -eq 0 ] && [ -z "$out" ]
