#!/bin/sh
# The README stays short: at most 200 lines, none over 300 characters outside
# its code blocks, with a table of contents; and every relative link of the
# README and docs/ names a file that is there, and a heading there when it
# names one.
# Usage: check_docs.sh SOURCE_DIR
src=$1
status=0
bad() { echo "$*"; status=1; }

readme=$src/README.md
[ "$(wc -l < "$readme")" -le 200 ] || bad "README.md: $(wc -l < "$readme") lines, more than 200"
awk '/^```/ { code = !code; next } !code && length($0) > 300 { print "README.md:" NR ": " length($0) " characters" }' \
  "$readme" | grep . && status=1
grep -qx '## Contents' "$readme" || bad "README.md: no table of contents"

# A heading's anchor as GitHub makes it: lower case, punctuation dropped,
# blanks as hyphens.
anchors() { sed -n 's/^#\{1,6\} //p' "$1" | tr 'A-Z' 'a-z' | sed "s/[^a-z0-9 _-]//g; s/ /-/g"; }
for doc in "$readme" "$src"/docs/*.md; do
  dir=$(dirname "$doc")
  for link in $(grep -o '](\([^)h#][^)]*\|#[^)]*\))' "$doc" | sed 's/^](//; s/)$//'); do
    file=${link%%#*} anchor=
    case $link in *'#'*) anchor=${link#*#} ;; esac
    target=$doc
    [ -n "$file" ] && target=$dir/$file
    [ -e "$target" ] || { bad "$(basename "$doc"): $link: no such file"; continue; }
    [ -z "$anchor" ] || anchors "$target" | grep -qx "$anchor" || bad "$(basename "$doc"): $link: no such heading"
  done
done
exit $status
