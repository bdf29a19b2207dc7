#!/bin/sh
# Assembles assets/tunewell.ico, the tray icon, from its sources in assets/icon/:
#   tunewell-48.png, tunewell-32.png  the anti-aliased artwork, with alpha
#   tunewell-16.xpm                   the 16 x 16 picture, placed pixel by pixel
#                                     in 14 colours so that it needs no
#                                     reduction at any depth
# The eight images, in this order: 32 and 16 at 4 bits per pixel; 48, 32 and
# 16 at 8 bits; 48, 32 and 16 at 32 bits with alpha. Every one is stored as a
# bitmap, none as PNG, so that the oldest icon readers can use all of them.
# The 4- and 8-bit images take the artwork's pixels that are at least half
# opaque, without dithering: their transparency is the icon's one-bit mask.
#
# Needs: ImageMagick's convert (Debian package imagemagick) and icotool
# (Debian package icoutils).
#
# Usage: assets/make-icon.sh [preview.png]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
src="$here/icon"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Pixels at least half opaque become fully opaque, the others transparent,
# and the colours are reduced to what the depth's palette holds.
indexed() { # source colours output
    convert "$1" -alpha set -channel A -threshold 50% +channel +dither -colors "$2" \
        -strip "PNG8:$3"
}

indexed "$src/tunewell-32.png" 15 "$work/32-4.png"
convert "$src/tunewell-16.xpm" -strip "PNG8:$work/16-4.png"
indexed "$src/tunewell-48.png" 255 "$work/48-8.png"
indexed "$src/tunewell-32.png" 255 "$work/32-8.png"
cp "$work/16-4.png" "$work/16-8.png"
convert "$src/tunewell-16.xpm" -strip "PNG32:$work/16-32.png"

icotool --create --icon --output="$here/tunewell.ico" \
    --bit-depth=4 "$work/32-4.png" "$work/16-4.png" \
    --bit-depth=8 "$work/48-8.png" "$work/32-8.png" "$work/16-8.png" \
    --bit-depth=32 "$src/tunewell-48.png" "$src/tunewell-32.png" "$work/16-32.png"
icotool --list "$here/tunewell.ico"
echo "wrote $here/tunewell.ico"

if [ $# -ge 1 ]; then
    # Every image enlarged to 192 x 192 on the key colour's silver, in the
    # icon's order.
    mkdir "$work/x"
    icotool --extract --output="$work/x" "$here/tunewell.ico"
    for f in "$work"/x/*.png; do
        convert "$f" -background '#C0C0C0' -flatten -filter point -resize 192x192 "$f.big.png"
    done
    convert "$work"/x/*.big.png -bordercolor white -border 4 +append "$1"
    echo "preview in $1"
fi
