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

# No time stamps in the PNGs, so that making them again changes nothing.
stable=(-define png:exclude-chunks=date,time)

quadrants 100 60 PNG24:quadrants.png "${stable[@]}"
quadrants 64 48 quadrants.jpg -strip -quality 95 -interlace none
quadrants 40 30 progressive.jpg -strip -quality 95 -interlace JPEG
convert -size 32x16 xc:'#ffff00' "${stable[@]}" PNG24:module.png
convert -size 20x40 xc:'#ff00ff' "${stable[@]}" PNG32:splash.png
convert -size 64x32 xc:'#00ffff' "${stable[@]}" PNG24:lake.png

# A hostile PNG: its header claims 60000 x 60000 truecolour pixels, its data holds one row.
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
header = struct.pack('>IIBBBBB', 60000, 60000, 8, 2, 0, 0, 0)
rows = zlib.compress(b'\x00' + b'\x80' * 3 * 16)
with open('huge-header.png', 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', rows) + chunk(b'IEND', b''))
PY
