#!/bin/sh
# A program's --help names every option its manual page describes.
# Usage: check_help.sh PROGRAM PAGE
program=$1 page=$2
help=$("$program" --help) || { echo "$program --help failed"; exit 1; }
# The options are the bold words of the OPTIONS section: .B, .BR or .BI lines
# whose first word starts with a dash.
options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" |
  sed -n 's/^\.B[IR]* //p' | sed 's/\\-/-/g; s/"[^"]*"//g; s/,//g' |
  tr ' ' '\n' | grep '^-')
[ -n "$options" ] || { echo "no options found in $page"; exit 1; }
status=0
for option in $options; do
  # As a word of its own: followed by a blank, a comma or the line's end.
  printf '%s\n' "$help" | grep -Eq -- "(^|[[:space:]|])$option([[:space:],]|\$)" ||
    { echo "$program --help does not name $option"; status=1; }
done
exit $status
