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
