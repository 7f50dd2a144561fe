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

# A harbour at a photograph's size (1920 x 1080) for the swinging page: evening sky, a
# row of warehouses with lit windows, a quay of paving slabs, whose straight lines show
# the perspective's squeeze.
windows=()
for row in 0 1 2; do
  for col in $(seq 0 23); do
    x=$((40 + col * 80)); y=$((470 + row * 95))
    windows+=(-draw "rectangle $x,$y $((x + 36)),$((y + 50))")
  done
done
seams=()
for i in $(seq 0 16); do seams+=(-draw "line $((i * 120)),780 $((i * 120)),1080"); done
for j in 1 2 3; do seams+=(-draw "line 0,$((780 + j * 75)) 1920,$((780 + j * 75))"); done
convert -size 1920x1080 gradient:'#3d5a8a'-'#f2b878' \
  -fill '#4a3a34' -draw 'rectangle 0,430 1920,780' \
  -fill '#f6d684' "${windows[@]}" \
  -fill '#8c8478' -draw 'rectangle 0,780 1920,1080' \
  -stroke '#55504a' -strokewidth 4 "${seams[@]}" \
  -strip -quality 88 "$out/harbour.jpg"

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

# Ambient and placed sprites, with alpha: a light shaft (64 x 512) fading to its sides
# and ends, a four-pointed star, a soft fog puff clear at its rim, a jagged bolt, a
# tapered grass blade (aspect 8), a flower on its stem, a sheet of four sparks whose
# frames are red, green, blue and white, a signpost; and the night meadow they play on.
convert -size 64x512 xc:white \( -size 64x512 xc:black -fx 'exp(-((i-31.5)/12)^2)*min(1,min(j/96,(511-j)/96))' \) \
  -alpha off -compose copy_opacity -composite "${stable[@]}" PNG32:"$out/shaft.png"
convert -size 64x64 xc:white \( -size 64x64 xc:black \
  -fx 'dx=abs(i-31.5)/32;dy=abs(j-31.5)/32;max(max(0,1-dx*8)*max(0,1-dy),max(0,1-dy*8)*max(0,1-dx))+max(0,1-hypot(dx,dy)*3)' \) \
  -alpha off -compose copy_opacity -composite "${stable[@]}" PNG32:"$out/star.png"
convert -size 256x256 xc:'#c8ccd0' \( -size 256x256 xc:black -fx 'dd=hypot(i-127.5,j-127.5)/128;max(0,1-dd)^2*0.9' \) \
  -alpha off -compose copy_opacity -composite "${stable[@]}" PNG32:"$out/puff.png"
convert -size 128x256 xc:none -stroke '#9fc4ff' -strokewidth 9 -fill none \
  -draw 'polyline 70,0 52,50 80,96 44,150 76,196 58,256' -blur 0x4 -stroke '#ffffff' -strokewidth 3 \
  -draw 'polyline 70,0 52,50 80,96 44,150 76,196 58,256' -draw 'polyline 80,96 104,130' "${stable[@]}" PNG32:"$out/bolt.png"
convert -size 16x128 xc:none -fill '#3f9a2c' -draw 'polygon 8,0 14,127 2,127' -fill '#6cc040' -draw 'polygon 8,4 9,127 7,127' \
  "${stable[@]}" PNG32:"$out/blade.png"
convert -size 64x192 xc:none -stroke '#3a8a2a' -strokewidth 4 -draw 'line 32,40 32,192' -stroke none -fill '#3a8a2a' \
  -draw 'ellipse 24,120 10,4 0,360' -fill '#d02030' -draw 'circle 32,28 32,6' -fill '#ffd040' -draw 'circle 32,28 32,20' \
  "${stable[@]}" PNG32:"$out/flower.png"
convert -size 256x64 xc:none \
  -fill '#ff3020' -draw 'polygon 32,4 38,28 60,32 38,36 32,60 26,36 4,32 26,28' \
  -fill '#30ff40' -draw 'polygon 96,8 104,26 124,32 104,38 96,56 88,38 68,32 88,26' \
  -fill '#3050ff' -draw 'polygon 160,2 166,30 190,32 166,34 160,62 154,34 130,32 154,30' \
  -fill '#ffffff' -draw 'polygon 224,6 232,28 252,32 232,36 224,58 216,36 196,32 216,28' -blur 0x1 \
  "${stable[@]}" PNG32:"$out/sheet.png"
convert -size 96x160 xc:none -fill '#6b4a2b' -draw 'rectangle 42,30 54,160' -fill '#8a6236' -draw 'rectangle 4,14 92,56' \
  -fill '#f0e0b0' -draw 'rectangle 12,30 84,38' "${stable[@]}" PNG32:"$out/signpost.png"
convert -size 1024x768 gradient:'#070b1c'-'#1c2a3a' \
  -fill '#142614' -draw 'polygon 0,520 260,490 560,515 820,480 1024,500 1024,768 0,768' \
  -fill '#f4f1d8' -draw 'circle 820,140 820,118' -strip -quality 92 "$out/night-meadow.jpg"
# Sprites, with alpha. A fish facing right (tail on the left, eye at the head, so a
# mirror shows); a bird sheet of four wing frames side by side (64 x 32 each); a soft
# ghost; a bubble ring; an asymmetric leaf (stem to the left); a rain streak, tall and
# thin, long along v.
convert -size 64x32 xc:none -fill '#f08a24' -draw 'ellipse 38,16 22,11 0,360' \
  -draw 'polygon 2,4 18,16 2,28' -fill '#fff4d0' -draw 'circle 52,13 52,10' \
  -fill '#101010' -draw 'circle 52,13 52,12' "${stable[@]}" PNG32:"$out/fish.png"
convert -size 256x32 xc:none -fill '#1c1620' \
  -draw 'ellipse 32,18 8,4 0,360' -draw 'polygon 32,17 10,4 20,16 44,16 54,4' \
  -draw 'ellipse 96,18 8,4 0,360' -draw 'polygon 96,17 72,12 84,18 108,18 120,12' \
  -draw 'ellipse 160,18 8,4 0,360' -draw 'polygon 160,18 138,26 150,19 170,19 182,26' \
  -draw 'ellipse 224,18 8,4 0,360' -draw 'polygon 224,17 202,12 214,18 234,18 246,12' \
  "${stable[@]}" PNG32:"$out/bird-sheet.png"
convert -size 64x64 xc:none -fill 'rgba(235,240,255,0.9)' -draw 'ellipse 32,26 16,18 0,360' \
  -draw 'polygon 16,28 48,28 52,58 42,50 32,58 22,50 12,58' -blur 0x4 \
  "${stable[@]}" PNG32:"$out/ghost.png"
convert -size 32x32 xc:none -fill none -stroke 'rgba(220,245,255,0.85)' -strokewidth 2 \
  -draw 'circle 16,16 16,4' -stroke none -fill 'rgba(255,255,255,0.9)' -draw 'circle 11,11 11,9' \
  "${stable[@]}" PNG32:"$out/bubble.png"
convert -size 48x32 xc:none -fill '#c8642a' -draw 'ellipse 28,16 18,9 0,360' \
  -stroke '#6a3414' -strokewidth 2 -draw 'line 2,18 44,14' "${stable[@]}" PNG32:"$out/leaf.png"
convert -size 4x64 gradient:'rgba(200,220,255,0)'-'rgba(220,235,255,0.9)' "${stable[@]}" PNG32:"$out/raindrop.png"

# Slides for the sprites: an aquarium (water over sand and weed) and a rainy street at
# night (house fronts, lit windows, a wet road).
convert -size 1024x768 gradient:'#1d6f8a'-'#06243a' \
  -fill '#c2a86a' -draw 'polygon 0,690 260,660 540,700 800,670 1024,690 1024,768 0,768' \
  -fill '#2f6a34' -draw 'polygon 120,700 140,480 160,700' -draw 'polygon 820,690 850,420 880,690' \
  -draw 'polygon 900,700 915,560 930,700' "${stable[@]}" PNG24:"$out/aquarium.png"
convert -size 1024x768 gradient:'#1a2030'-'#0a0c12' \
  -fill '#23262e' -draw 'rectangle 0,260 300,560' -draw 'rectangle 330,200 620,560' -draw 'rectangle 660,300 1024,560' \
  -fill '#e0b060' -draw 'rectangle 60,320 100,370' -draw 'rectangle 400,260 440,310' -draw 'rectangle 520,380 560,430' \
  -draw 'rectangle 760,360 800,410' -fill '#2c3340' -draw 'rectangle 0,560 1024,768' \
  -fill '#5a5440' -draw 'rectangle 400,600 440,760' -draw 'rectangle 760,620 800,760' \
  "${stable[@]}" PNG24:"$out/rainy-street.png"
# Bolt strips (module resources 95 and 98), 256 x 64: two variants stacked in v, each a
# jagged core along u on its half's centre line, tapering in the caps (u < 0.195 and
# u > 0.805) and crossing the centre line where the caps begin, so middle pieces chain.
bolt_strip() {  # colour width output
  convert -size 256x64 xc:none -fill none -stroke "$1" -strokewidth "$2" \
    -draw 'polyline 16,16 50,16 78,10 104,22 130,12 156,21 182,11 206,16 240,16' \
    -draw 'polyline 16,48 50,48 70,54 98,42 126,53 152,43 180,52 206,48 240,48' \
    -blur 0x1 "${stable[@]}" PNG32:"$3"
}
bolt_strip 'rgba(255,255,255,1)' 3 "$out/bolt-strip.png"
bolt_strip 'rgba(200,215,255,1)' 5 "$out/bolt-strip-wide.png"
# The bolt's halo: a soft band on each half's centre line.
convert -size 256x64 xc:'rgba(255,255,255,0)' -fill white -draw 'rectangle 0,12 255,20' \
  -draw 'rectangle 0,44 255,52' -channel A -blur 0x5 +channel "${stable[@]}" PNG32:"$out/bolt-glow.png"
# The explosion's gradient, 256 x 1 from clear dark red to opaque white, and its
# seamless noise, 256 x 256 grey.
convert -size 1x256 gradient:'rgba(255,255,255,1)'-'rgba(90,0,0,0)' -rotate 90 "${stable[@]}" \
  PNG32:"$out/explosion-gradient.png"
convert -size 256x256 xc:gray -seed 5 +noise Random -virtual-pixel tile -blur 0x6 -auto-level \
  -colorspace Gray -type TrueColor "${stable[@]}" PNG24:"$out/explosion-noise.png"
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
# The fire's images (module resources of "common_res.dll"), 256 x 256, each tileable
# across: 7 the flame light's tongues, white-hot at the bottom and fading upwards; 93 the
# fire effect's softer gradient with a ragged top; 8 grey fractal noise (tileable both
# ways); 62 the heat shimmer's bump map, red and green around 128 with its zero level
# (128) in blue.
convert -size 256x256 xc:white -alpha set -channel RGB -fx '0.55+0.45*j/h' \
  -channel A -fx 'max(0,min(1,(j/h-0.5+0.22*sin(2*pi*4*i/w)+0.12*sin(2*pi*7*i/w+1.3))/0.35))' +channel \
  "${stable[@]}" PNG32:"$out/fire-tongues.png"
convert -size 256x256 xc:white -alpha set -channel RGB -fx '0.7+0.3*j/h' \
  -channel A -fx 'max(0,min(1,(j/h-0.3+0.08*sin(2*pi*3*i/w)+0.05*sin(2*pi*11*i/w+0.7)+0.03*sin(2*pi*23*i/w+2.1))/0.6))' +channel \
  "${stable[@]}" PNG32:"$out/fire-gradient.png"
convert -size 256x256 xc:gray -seed 23 +noise Random -virtual-pixel tile -blur 0x4 -colorspace Gray -auto-level \
  -colorspace sRGB -type TrueColor "${stable[@]}" PNG24:"$out/fire-noise.png"
smooth_noise() {
  echo "( -size 256x256 xc:gray -seed $1 +noise Random -virtual-pixel tile -blur 0x9 -colorspace Gray -auto-level +level 30%,70% )"
}
# shellcheck disable=SC2046
convert $(smooth_noise 31) $(smooth_noise 37) -size 256x256 xc:'gray(128)' -colorspace Gray -combine \
  -type TrueColor "${stable[@]}" PNG24:"$out/heat-bump.png"

# A dark hearth for the flame light: a wall of dim stones over a black floor.
convert -size 1024x768 gradient:'#1a120e'-'#050302' \
  -fill '#241913' -draw 'rectangle 120,140 400,300' -draw 'rectangle 430,120 700,290' -draw 'rectangle 730,150 960,310' \
  -draw 'rectangle 60,330 330,480' -draw 'rectangle 360,320 640,470' -draw 'rectangle 670,340 990,500' \
  -blur 0x3 -fill '#0a0605' -draw 'rectangle 0,560 1024,768' \
  "${stable[@]}" PNG24:"$out/hearth.png"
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
# A garden for the butterflies: sky, a hedge, a lawn with flowers in seeded places.
flowers=()
RANDOM=5
for i in $(seq 1 60); do
  # Every draw in this shell: a command substitution's subshell reseeds RANDOM.
  x=$((RANDOM % 1024)); y=$((560 + RANDOM % 200)); r=$((4 + RANDOM % 5))
  red=$((200 + RANDOM % 56)); green=$((80 + RANDOM % 120)); blue=$((120 + RANDOM % 100))
  flowers+=(-fill "$(printf '#%02x%02x%02x' $red $green $blue)"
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
  -stroke '#7a3010' -strokewidth 3 -draw 'line 6,64 122,64' "${stable[@]}" PNG32:"$out/autumn-leaf.png"

# The glass ball's images (module pictures of "common_res.dll"), with alpha. 58 and 59
# are framed like the ball quad, whose glass is the centred disc of radius 508/512 (254
# of 512 pixels): 58 a soft highlight upper left, 59 a darker rim with a faint
# reflection lower right. 60, the stand, has the stand quad's proportions (463.3 x
# 186.6 units): a wooden cradle whose cup follows the ball's lower rim (centre
# (255, -205), radius 281 in its pixels) and overlaps it, on a base.
convert -size 512x512 xc:none -fill 'rgba(255,255,255,0.6)' \
  -draw 'translate 178,150 rotate -35 ellipse 0,0 92,48 0,360' -blur 0x16 \
  -fill 'rgba(255,255,255,0.85)' -draw 'translate 160,140 rotate -35 ellipse 0,0 30,14 0,360' -blur 0x3 \
  "${stable[@]}" PNG32:"$out/glass-highlight.png"
convert -size 512x512 xc:none -fill none -stroke 'rgba(8,16,36,0.55)' -strokewidth 18 \
  -draw 'circle 256,256 256,10' -blur 0x6 -stroke 'rgba(255,255,255,0.22)' -strokewidth 5 \
  -draw 'path "M 458.8,310.4 A 210,210 0 0,1 310.4,458.8"' "${stable[@]}" PNG32:"$out/glass-rim.png"
convert -size 512x206 xc:none -fill none -stroke '#5a3a20' -strokewidth 26 -draw 'circle 255,-205 255,84' \
  -stroke none -fill '#5a3a20' -draw 'rectangle 226,90 284,132' \
  -fill '#4a2e18' -draw 'polygon 96,205 414,205 372,128 138,128' \
  -fill '#7a5230' -draw 'rectangle 138,128 372,136' "${stable[@]}" PNG32:"$out/glass-stand.png"

# A night sky over dark hills for the night slide: stars and an aurora come as objects.
convert -size 1024x768 gradient:'#02040e'-'#0e1a34' \
  -fill '#05070c' -draw 'polygon 0,640 160,590 330,620 520,560 700,610 880,570 1024,600 1024,768 0,768' \
  "${stable[@]}" PNG24:"$out/night-sky.png"

# A festival night for the celebration slide: a dusky sky over dark rooftops.
convert -size 1024x768 gradient:'#0c0a22'-'#3a1e3c' \
  -fill '#0a0810' -draw 'polygon 0,768 0,600 90,600 90,560 150,520 210,560 210,610 330,610 330,540 420,540 420,620 560,620 560,500 600,470 640,500 640,630 780,630 780,570 860,570 860,610 1024,610 1024,768' \
  "${stable[@]}" PNG24:"$out/festival-night.png"

# A soft white dot (32 x 32) for twinkles and glint halos.
convert -size 32x32 radial-gradient:white-none "${stable[@]}" PNG32:"$out/soft-dot.png"

# Glint rays (64 x 64): a thin white cross, brightest at its middle.
convert -size 64x64 xc:black -stroke white -strokewidth 2 -draw 'line 32,2 32,62' -draw 'line 2,32 62,32' \
  -blur 0x1 \( -size 64x64 radial-gradient:white-black \) -compose Multiply -composite \
  -alpha copy -channel RGB -evaluate set 100% +channel "${stable[@]}" PNG32:"$out/glint-rays.png"

# An aurora strip (32 x 128): green at the foot, fading upward.
convert -size 32x128 gradient:'rgba(90,255,170,0)'-'rgba(90,255,170,0.9)' "${stable[@]}" PNG32:"$out/aurora-strip.png"

# The custom brush's three frames (32 x 32, shown 0.2 s each): a confetti star turning
# gold, pink, cyan.
brush_colours=('#ffd040' '#ff60b0' '#60e0ff')
for k in 0 1 2; do
  convert -size 32x32 xc:none -fill "${brush_colours[$k]}" \
    -draw "translate 16,16 rotate $((k * 24)) polygon 0,-14 4,-4 14,0 4,4 0,14 -4,4 -14,0 -4,-4" \
    "${stable[@]}" PNG32:"$out/brush-$((k + 1)).png"
done

# The lettering "JOY" (64 x 64 a glyph), drawn in strokes, two or three frames each:
#   glyph LETTER "COLOURS" DRAW-ARGUMENTS...   writes glyph-LETTER-1.png, -2.png, ...
glyph() {
  local letter=$1 colours=$2 frame=1
  shift 2
  for colour in $colours; do
    convert -size 64x64 xc:none -stroke "$colour" -strokewidth 7 -fill none "$@" \
      "${stable[@]}" PNG32:"$out/glyph-$letter-$frame.png"
    frame=$((frame + 1))
  done
}
glyph j "#ffe070 #ff9030" -draw 'polyline 40,8 40,44 34,54 24,56 16,50'
glyph o "#ffffff #ffd0f0 #a0e0ff" -draw 'ellipse 32,32 20,24 0,360'
glyph y "#ff7060 #ffe070" -draw 'line 12,8 32,32' -draw 'line 52,8 32,32' -draw 'line 32,32 32,58'

# A smoke puff: pale grey with a soft, irregular alpha (seeded plasma inside a radial
# fall-off), so a turning puff shows.
convert -size 128x128 xc:'#dcdce4' \
  \( -size 128x128 -seed 23 plasma:fractal -colorspace Gray -blur 0x5 \
     \( -size 128x128 radial-gradient:white-black \) -compose multiply -composite -level 0,45% \) \
  -alpha off -compose CopyOpacity -composite "${stable[@]}" PNG32:"$out/smoke-puff.png"
# A flier facing right in four wing frames (64 x 32 each, one file a frame): the head at
# the front (right) and the wing on top, so turning and mirroring show.
for frame in 0 1 2 3; do
  tip=$((4 + frame * 5))
  convert -size 64x32 xc:none -fill '#3a2a4a' -draw 'ellipse 30,20 18,6 0,360' \
    -fill '#e0c040' -draw 'circle 52,19 52,14' -fill '#101010' -draw 'circle 54,18 54,17' \
    -fill 'rgba(150,120,200,0.9)' -draw "polygon 20,16 40,16 30,$tip" \
    "${stable[@]}" PNG32:"$out/flier-$frame.png"
done
# A firefly in three frames (32 x 32): a yellow-green glow, dim, bright, dimmer.
frame=0
for glow in 0.45 1.0 0.7; do
  convert -size 32x32 xc:none -fill "rgba(220,255,120,$glow)" -draw 'circle 16,16 16,6' -blur 0x3 \
    -fill "rgba(255,255,220,$glow)" -draw 'circle 16,16 16,13' "${stable[@]}" PNG32:"$out/firefly-$frame.png"
  frame=$((frame + 1))
done

# A storm sky for the lightning: dark cloud banks over a black horizon.
convert -size 1024x768 gradient:'#2a2e3c'-'#06070c' -seed 11 \
  \( -size 1024x768 plasma:fractal -colorspace Gray -blur 0x12 \) -compose multiply -composite \
  -fill '#040406' -draw 'polygon 0,690 200,650 420,700 640,660 860,700 1024,670 1024,768 0,768' \
  "${stable[@]}" PNG24:"$out/storm-sky.png"
# The lightning's strip, 128 x 32: white, opaque along v = 0.5 and fading across; the
# same along u, so it tiles.
convert -size 128x32 xc:none -fill white -draw 'rectangle 0,12 127,19' -virtual-pixel tile \
  -channel A -blur 0x2 +channel "${stable[@]}" PNG32:"$out/lightning-strip.png"
# A plant, 256 x 512, rooted at the bottom centre with clear margins for its sway: a
# stem and paired leaves.
convert -size 256x512 xc:none -fill none -stroke '#2e6a22' -strokewidth 8 \
  -draw 'path "M 128,511 C 124,380 136,240 128,60"' -stroke none -fill '#3f8a2c' \
  -draw 'ellipse 96,400 36,14 20,340' -draw 'ellipse 160,330 36,14 200,520' \
  -draw 'ellipse 100,250 30,12 20,340' -draw 'ellipse 156,180 30,12 200,520' \
  -fill '#e0b020' -draw 'circle 128,56 128,34' "${stable[@]}" PNG32:"$out/plant.png"
# Four animation frames, 64 x 64 flat colours: red, green, blue, yellow.
frame=1
for colour in '#ff0000' '#00ff00' '#0000ff' '#ffff00'; do
  convert -size 64x64 xc:"$colour" -type TrueColorAlpha "${stable[@]}" PNG32:"$out/frame-$frame.png"
  frame=$((frame + 1))
done
# A sun ray, 256 x 32: bright at u = 0 fading out along u, soft across v.
convert -size 256x32 xc:'rgb(255,244,210)' \
  \( -size 32x256 gradient:white-black -rotate -90 \
     \( -size 256x32 xc:black -fill white -draw 'rectangle 0,8 255,23' -blur 0x4 \) -compose multiply -composite \) \
  -alpha off -compose CopyOpacity -composite "${stable[@]}" PNG32:"$out/ray.png"
