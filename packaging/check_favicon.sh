#!/bin/sh
# The page's favicon is the desktop's 48 x 48 icon, pixel for pixel.
#   check_favicon.sh PAGE.html ICON.png
command -v compare >/dev/null 2>&1 || { echo "SKIP: compare (imagemagick) is not installed"; exit 77; }
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
sed -n 's/.*rel="icon"[^>]*href="data:image\/png;base64,\([^"]*\)".*/\1/p' "$1" | base64 -d > "$dir/favicon.png" ||
  { echo "FAIL: no PNG favicon in $1"; exit 1; }
differ=$(compare -metric AE "$dir/favicon.png" "$2" null: 2>&1)
[ "$differ" = 0 ] || { echo "FAIL: the favicon differs from $2 ($differ pixels)"; exit 1; }
echo "favicon: the 48 x 48 icon"
