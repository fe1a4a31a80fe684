#!/usr/bin/env bash
# Renders the program's icon at the sizes the desktop asks for from the one scalable drawing.
# The PNGs are checked in; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
icons=data/icons/hicolor
svg=$icons/scalable/apps/tarvelo-utility.svg
for size in 16 22 24 32 48 64; do
  mkdir -p "$icons/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$icons/${size}x${size}/apps/tarvelo-utility.png"
done
