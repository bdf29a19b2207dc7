#!/bin/sh
# Regenerates assets/background.bmp from the text pixel map assets/background.txt
# and writes an enlarged preview next to the build output.
#
# Needs: g++ (Debian package g++); for the preview only, ImageMagick's convert
# (Debian package imagemagick).
#
# Usage: assets/make-background.sh [preview.png]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

g++ -std=c++17 -O1 -Wall -Wextra -Werror -I"$root" \
    "$here/tools/make_background.cpp" "$here/BackgroundPicture.cpp" "$here/BmpFile.cpp" \
    -o "$work/make_background"
"$work/make_background" "$here/background.txt" "$here/background.bmp"
echo "wrote $here/background.bmp"

if [ $# -ge 1 ]; then
    convert "$here/background.bmp" -crop 27x40+0+0 +repage -scale 1600% "$1"
    echo "preview in $1"
fi
