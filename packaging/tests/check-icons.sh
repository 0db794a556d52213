#!/usr/bin/env bash
# Checks that the committed icon set is the window's own picture: every file is current with
# ui/window/app_icon.cpp, and librsvg's rendering of the scalable icon matches each PNG pixel for pixel.
# Needs python3, librsvg2-bin (rsvg-convert) and imagemagick (compare).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
ICONS=$ROOT/packaging/icons
python3 "$ICONS/make_icons.py" --check

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 32 48 128; do
  rsvg-convert -w "$size" -h "$size" "$ICONS/hanverto.svg" -o "$work/svg-$size.png"
  # compare prints the number of differing pixels on stderr and exits 1 when there are any.
  if ! differing=$(compare -metric AE "$work/svg-$size.png" "$ICONS/hanverto-$size.png" null: 2>&1) \
     || [ "$differing" != 0 ]; then
    echo "hanverto.svg rendered at $size px differs from hanverto-$size.png: $differing pixels" >&2
    exit 1
  fi
done
echo "hanverto.svg renders to the same pixels as the PNGs at 16, 32, 48 and 128 px"
