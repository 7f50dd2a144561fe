#!/usr/bin/env bash
# Makes the demo scene's pictures and the program's splash and lake pictures, all
# procedural (ImageMagick with fixed seeds, so every build makes the same pictures).
#   make-pictures.sh OUTPUT_DIR
# Pictures are truecolour: Wine's D3DX refuses few-colour palette PNGs.
set -euo pipefail
out="$1"
mkdir -p "$out"
stable=(-define png:exclude-chunks=date,time)

# Dusk over hills: a sky gradient, a low sun and two ridges.
convert -size 1024x768 gradient:'#1b2a4a'-'#f0a060' \
  -fill '#ffd890' -draw 'circle 700,470 700,420' \
  -fill '#3a2c40' -draw 'polygon 0,560 180,480 380,540 560,470 760,560 1024,500 1024,768 0,768' \
  -fill '#1e1626' -draw 'polygon 0,650 220,600 470,660 720,590 1024,640 1024,768 0,768' \
  -strip -quality 92 "$out/dusk.jpg"

# Foliage: seeded plasma turned grey, then tinted from deep to sunlit green, with
# dark trunks in front.
convert -size 1024x768 -seed 7 plasma:fractal -colorspace Gray -blur 0x2 -colorspace sRGB -type TrueColor \
  +level-colors '#0b2a14','#9fd070' \
  -fill '#1a120c' -draw 'rectangle 150,0 190,768' -draw 'rectangle 610,0 660,768' \
  -draw 'rectangle 860,0 890,768' \
  -strip -quality 92 "$out/clearing.jpg"

# A night sea: deep blue gradient with a moon path.
convert -size 1280x720 gradient:'#050a1e'-'#10305a' \
  -fill '#f4f1d8' -draw 'circle 900,180 900,140' \
  -fill '#6b7fa8' -draw 'rectangle 860,420 940,720' -blur 0x6 \
  "${stable[@]}" PNG24:"$out/night-sea.png"

# The loading splash (program resource 5): a glowing ember on black.
convert -size 256x256 xc:black -fill '#ff9a30' -draw 'circle 128,128 128,70' -blur 0x18 \
  -fill '#fff0c0' -draw 'circle 128,128 128,112' -blur 0x4 \
  "${stable[@]}" PNG24:"$out/splash.png"

# Hills over a lake: the shore line at row 480 of 768, where the lake light's default
# horizon (0.375 of the picture from the bottom) lies; a low sun above the hills.
convert -size 1024x768 gradient:'#5f86b8'-'#f6c68c' \
  -fill '#fff2cc' -draw 'circle 760,330 760,292' \
  -fill '#34513f' -draw 'polygon 0,480 0,430 150,402 310,444 470,384 650,432 830,398 1024,446 1024,480' \
  -fill '#1b2b2f' -draw 'rectangle 0,480 1024,768' \
  "${stable[@]}" PNG24:"$out/lake-shore.png"

# The lake light's source picture (program resource 2, 512 x 512): still water under a
# pale sky.
convert -size 512x512 gradient:'#9fc4e0'-'#2c5470' "${stable[@]}" PNG24:"$out/lake.png"

# The water's bump image (module resource 89): independent red and green ripples from
# seeded noise blurred over a tiled edge, so the tile repeats without a seam.
convert -size 256x256 xc:gray -seed 11 +noise Random -virtual-pixel tile -blur 0x7 -auto-level \
  -channel B -evaluate set 0 +channel "${stable[@]}" PNG24:"$out/bump.png"

# Pattern brushes, 256 x 128 with alpha: two frames of drifting petals and a still
# lattice.
convert -size 256x128 xc:none -fill 'rgba(255,220,235,0.85)' \
  -draw 'ellipse 40,30 14,7 0,360' -draw 'ellipse 150,90 12,6 0,360' -draw 'ellipse 220,40 10,5 0,360' \
  -blur 0x2 "${stable[@]}" PNG32:"$out/petals-a.png"
convert -size 256x128 xc:none -fill 'rgba(255,220,235,0.85)' \
  -draw 'ellipse 46,36 7,14 0,360' -draw 'ellipse 156,96 6,12 0,360' -draw 'ellipse 226,46 5,10 0,360' \
  -blur 0x2 "${stable[@]}" PNG32:"$out/petals-b.png"
convert -size 256x128 xc:none -stroke 'rgba(255,230,160,0.5)' -strokewidth 3 \
  -draw 'line 0,0 256,128' -draw 'line 0,128 256,0' -draw 'line 128,0 128,128' \
  "${stable[@]}" PNG32:"$out/lattice.png"

# The glyph strip of the falling-glyph light (module resource 40, 64 x 1024): 18 equal
# bands, each an invented symbol of white strokes on transparency. Each symbol takes the
# strokes its bits name from a set of twelve (edges, middles, diagonals, a hook, a dot).
glyph_strokes=()
for k in $(seq 0 17); do
  top=$(( k * 1024 / 18 + 6 ))
  bottom=$(( (k + 1) * 1024 / 18 - 6 ))
  middle=$(( (top + bottom) / 2 ))
  bits=$(( (k * 2654435761 + 40503) >> 7 & 4095 | 1 << (k % 12) ))
  strokes=(
    "line 14,$top 14,$bottom" "line 50,$top 50,$bottom" "line 14,$top 50,$top" "line 14,$bottom 50,$bottom"
    "line 14,$middle 50,$middle" "line 32,$top 32,$bottom" "line 14,$top 50,$bottom" "line 50,$top 14,$bottom"
    "line 32,$top 50,$middle" "line 14,$middle 32,$bottom" "polyline 14,$middle 32,$top 50,$middle"
    "circle 32,$middle 36,$middle"
  )
  for s in $(seq 0 11); do
    (( bits >> s & 1 )) && glyph_strokes+=(-draw "${strokes[$s]}")
  done
done
convert -size 64x1024 xc:none -stroke white -strokewidth 5 -fill none "${glyph_strokes[@]}" \
  "${stable[@]}" PNG32:"$out/glyphs.png"
