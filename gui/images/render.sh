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
# The logo is drawn on white and kept without an alpha channel.
convert logo.png -background white -alpha remove -alpha off PNG24:logo.png
# The pictures the window decodes while it opens are stored uncompressed (the logo is shown only
# in the About box).
for png in *.png; do
  [ "$png" = logo.png ] || python3 store-uncompressed.py "$png"
done
