#!/bin/sh
# Draws the program's logo, a 160 x 50 bitmap of 24 bits per pixel, with
# ImageMagick. The bitmap is kept in the repository; run this only to change it.
set -eu
cd "$(dirname "$0")"
convert -size 160x50 gradient:'#0b3d91-#1565c0' \
    -fill '#ffb300' -stroke '#ffb300' -strokewidth 2 \
    -draw "polyline 6,44 26,36 40,40 58,30 74,34 96,24 116,28 154,12" \
    -stroke none -font DejaVu-Sans-Bold -pointsize 24 -fill white \
    -gravity north -annotate +0+2 'Zorvane' \
    -font DejaVu-Sans -pointsize 9 -fill '#ffe082' \
    -gravity southeast -annotate +4+1 'Melbrix' \
    -type TrueColor -alpha off BMP3:logo.bmp
