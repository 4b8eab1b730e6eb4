#!/usr/bin/env bash
# Makes the icon's bitmaps from pelmorath-preview.svg (drawn by hand):
# the PNGs of 48 and 256 pixels for the freedesktop icon theme, and
# pelmorath-preview.ico (16, 32, 48 and 256 pixels, PNG-coded entries) for
# the Windows program. The results are committed beside this script, so a
# build needs neither rsvg-convert nor Python; run it again after editing
# the SVG (Debian packages librsvg2-bin and python3).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 32 48 256; do
    rsvg-convert --width "$size" --height "$size" -o "$work/$size.png" pelmorath-preview.svg
done
cp "$work/48.png" pelmorath-preview-48.png
cp "$work/256.png" pelmorath-preview-256.png
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
sizes = [16, 32, 48, 256]
images = [open(f"{work}/{s}.png", "rb").read() for s in sizes]
# ICONDIR, then one ICONDIRENTRY per image (a width of 256 is written as 0),
# then the images themselves.
out = struct.pack("<HHH", 0, 1, len(sizes))
offset = 6 + 16 * len(sizes)
for size, data in zip(sizes, images):
    out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
out += b"".join(images)
open("pelmorath-preview.ico", "wb").write(out)
PY
echo "made pelmorath-preview-48.png, pelmorath-preview-256.png and pelmorath-preview.ico"
