#!/usr/bin/env bash
# Renders the SVG sources to the PNGs built into the program. Run by hand after changing a
# picture and commit both (needs rsvg-convert from librsvg2-bin, ImageMagick and python3).
set -euo pipefail
cd "$(dirname "$0")"
for svg in *.svg; do
  rsvg-convert "$svg" -o "${svg%.svg}.png"
done
# The device pictures also at twice the size, for displays scaled to 2x.
for device in brain controller motor touch_led color_sensor gyro_sensor distance_sensor; do
  rsvg-convert --zoom 2 "$device.svg" -o "${device}_2x.png"
done
# The program's icon at the sizes software centres and desktops ask for (installed in hicolor).
for size in 64 128; do
  rsvg-convert -w "$size" -h "$size" program_icon.svg -o "program_icon_$size.png"
done
# The logo is drawn on white and kept without an alpha channel.
convert logo.png -background white -alpha remove -alpha off PNG24:logo.png
# The pictures the window decodes while it opens are stored uncompressed (the logo is shown only
# in the About box; the large icons only by the desktop).
for png in *.png; do
  case "$png" in
    logo.png | program_icon_64.png | program_icon_128.png) ;;
    *) python3 store-uncompressed.py "$png" ;;
  esac
done
