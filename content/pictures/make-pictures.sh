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

# A garden for the butterflies: sky, a hedge, a lawn with flowers in seeded places.
flowers=()
RANDOM=5
for i in $(seq 1 60); do
  x=$((RANDOM % 1024)); y=$((560 + RANDOM % 200)); r=$((4 + RANDOM % 5))
  flowers+=(-fill "$(printf '#%02x%02x%02x' $((200 + RANDOM % 56)) $((80 + RANDOM % 120)) $((120 + RANDOM % 100)))"
            -draw "circle $x,$y $((x + r)),$y")
done
convert -size 1024x768 gradient:'#8fc4f0'-'#e8f4ff' \
  -fill '#2f5d2a' -draw 'rectangle 0,360 1024,540' \
  -fill '#5d9a3c' -draw 'rectangle 0,540 1024,768' "${flowers[@]}" \
  -strip -quality 92 "$out/garden.jpg"

# A brick wall behind the clock: the built-in brick pattern enlarged and coloured.
convert -size 128x96 pattern:bricks -scale 800% +level-colors '#7a7068','#a8482e' \
  "${stable[@]}" PNG24:"$out/brick-wall.png"

# The butterfly's body (module picture 6): dark with pale rings along v.
convert -size 64x128 xc:'#241a12' -fill '#6a5638' \
  -draw 'rectangle 0,30 64,36' -draw 'rectangle 0,50 64,56' -draw 'rectangle 0,70 64,76' -draw 'rectangle 0,90 64,96' \
  "${stable[@]}" PNG24:"$out/butterfly-body.png"

# A wing (u from the hinge to the tip, v from front to back): a fore and a hind wing,
# orange at alpha 0.85 with black veins and rims.
convert -size 256x256 xc:none -fill 'rgba(236,128,24,0.85)' -stroke 'rgba(16,8,0,0.85)' -strokewidth 6 \
  -draw 'ellipse 118,66 112,56 0,360' -draw 'ellipse 92,178 86,62 0,360' -strokewidth 3 \
  -draw 'line 8,60 200,30' -draw 'line 8,76 214,96' -draw 'line 8,170 150,214' -draw 'line 8,160 160,140' \
  "${stable[@]}" PNG32:"$out/butterfly-wing.png"

# The dial (module picture 71): an ivory disc of radius 0.4 of the side with twelve hour
# marks, clear corners.
marks=()
for hour in $(seq 0 11); do marks+=(-draw "translate 128,128 rotate $((hour * 30)) rectangle -3,-100 3,-84"); done
convert -size 256x256 xc:none -fill '#f4ecd8' -stroke '#3a3024' -strokewidth 3 -draw 'circle 128,128 128,26' \
  -stroke none -fill '#2a2018' "${marks[@]}" "${stable[@]}" PNG32:"$out/clock-dial.png"

# The hands (module picture 72): a dark bar with its tip at the top.
convert -size 64x256 xc:none -fill '#1a1410' -draw 'polygon 8,255 56,255 56,28 32,0 8,28' \
  "${stable[@]}" PNG32:"$out/clock-hands.png"

# An autumn leaf with a clear outline and a darker vein.
convert -size 128x128 xc:none -fill '#c8641e' -draw 'ellipse 64,64 60,34 0,360' \
  -stroke '#7a3010' -strokewidth 3 -draw 'line 6,64 122,64' "${stable[@]}" PNG32:"$out/leaf.png"
