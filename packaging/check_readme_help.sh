#!/bin/sh
# A document quotes a program's --help in full: the code block that follows
# the line "`NAME --help` says:" must be exactly what the program writes.
# Usage: check_readme_help.sh PROGRAM DOCUMENT
program=$1 readme=$2
name=$(basename "$program")
quoted=$(awk -v line="\`$name --help\` says:" '
  $0 == line { found = 1; next }
  found && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }' "$readme")
[ -n "$quoted" ] || { echo "$readme quotes no $name --help"; exit 1; }
help=$("$program" --help) || { echo "$program --help failed"; exit 1; }
[ "$quoted" = "$help" ] && exit 0
echo "$readme's $name --help differs from the program's:"
printf '%s\n' "$quoted" > "${TMPDIR:-/tmp}/readme-help.$$"
printf '%s\n' "$help" | diff "${TMPDIR:-/tmp}/readme-help.$$" - 
rm -f "${TMPDIR:-/tmp}/readme-help.$$"
exit 1
