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

# A cliff with a pale fall of water down its middle, over a pool.
convert -size 1024x768 gradient:'#8fb3cf'-'#d8e4ea' \
  -fill '#4a4038' -draw 'polygon 0,0 400,0 380,200 420,520 360,620 0,620' \
  -draw 'polygon 624,0 1024,0 1024,620 660,620 610,480 640,220' \
  -fill '#c8dce6' -draw 'polygon 400,0 624,0 640,220 610,480 660,620 360,620 420,520 380,200' \
  -fill '#2e5060' -draw 'rectangle 0,620 1024,768' -blur 0x2 \
  "${stable[@]}" PNG24:"$out/cliff.png"

# An open sky over a low horizon, for drifting clouds.
convert -size 1024x768 gradient:'#1f5fa8'-'#a8cce8' \
  -fill '#3c5a34' -draw 'polygon 0,700 260,670 540,690 800,660 1024,684 1024,768 0,768' \
  "${stable[@]}" PNG24:"$out/sky.png"

# A landscape in daylight: fields under a bright sky, a hill and a house.
convert -size 1024x768 gradient:'#6fa8dc'-'#e8f0f6' \
  -fill '#f8e890' -draw 'circle 800,180 800,130' \
  -fill '#5a8a3a' -draw 'polygon 0,520 300,440 620,500 1024,430 1024,768 0,768' \
  -fill '#a0703c' -draw 'rectangle 180,560 300,640' -fill '#7a2c20' -draw 'polygon 170,560 240,510 310,560' \
  "${stable[@]}" PNG24:"$out/landscape.png"

# The waterfall's noise image: smooth tileable fields in red and green, blue at 0.5, so
# its mean displaces nothing.
field() { convert -size 256x256 xc:gray -seed "$1" +noise Random -virtual-pixel tile -blur 0x9 -auto-level \
  -colorspace Gray "$2"; }
field 23 "$out/noise-r.png"
field 29 "$out/noise-g.png"
convert "$out/noise-r.png" "$out/noise-g.png" -size 256x256 xc:'gray(50%)' -colorspace Gray -combine \
  -type TrueColor "${stable[@]}" PNG24:"$out/water-noise.png"
rm "$out/noise-r.png" "$out/noise-g.png"

# A tileable grey cloud image: soft blobs from blurred seeded noise.
convert -size 256x256 xc:gray -seed 31 +noise Random -virtual-pixel tile -blur 0x14 -auto-level \
  -colorspace Gray -colorspace sRGB -type TrueColor "${stable[@]}" PNG24:"$out/clouds.png"
