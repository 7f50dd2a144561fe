#!/usr/bin/env bash
# Makes the slide tests' pictures (ImageMagick): solid truecolour pictures, one per
# slide, so a pixel tells which slide shows. No time stamps, so remaking changes nothing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
stable=(-define png:exclude-chunks=date,time)
convert -size 64x48 xc:'#ff0000' "${stable[@]}" PNG24:red.png
convert -size 64x48 xc:'#00ff00' "${stable[@]}" PNG24:green.png
convert -size 64x48 xc:'#0000ff' "${stable[@]}" PNG24:blue.png
