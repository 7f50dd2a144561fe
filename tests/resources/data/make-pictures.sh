#!/usr/bin/env bash
# Makes the test pictures (ImageMagick). Pictures are truecolour: Wine's D3DX refuses
# the 2-bit palette PNGs ImageMagick writes for few colours unless told otherwise.
# The .x meshes beside them are written by hand.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# Quadrants: red, green / blue, white.
quadrants() {  # width height output [options...]
  local w=$1 h=$2 out=$3; shift 3
  local hw=$((w / 2)) hh=$((h / 2))
  convert -size "${w}x${h}" xc:white \
    -fill '#ff0000' -draw "rectangle 0,0 $((hw - 1)),$((hh - 1))" \
    -fill '#00ff00' -draw "rectangle $hw,0 $((w - 1)),$((hh - 1))" \
    -fill '#0000ff' -draw "rectangle 0,$hh $((hw - 1)),$((h - 1))" \
    "$@" "$out"
}

quadrants 100 60 PNG24:quadrants.png
quadrants 64 48 quadrants.jpg -strip -quality 95 -interlace none
quadrants 40 30 progressive.jpg -strip -quality 95 -interlace JPEG
convert -size 32x16 xc:'#ffff00' PNG24:module.png
convert -size 20x40 xc:'#ff00ff' PNG32:splash.png
convert -size 64x32 xc:'#00ffff' PNG24:lake.png
