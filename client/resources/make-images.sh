#!/usr/bin/env bash
# Draws the client's bitmap images into image/ (ImageMagick). The results are
# kept in the repository; run this again only to change them.
set -euo pipefail
cd "$(dirname "$0")/image"

# Logo: a camera lens on a rounded blue tile.
convert -size 256x256 xc:none \
  -fill '#2F5FC4' -draw 'roundrectangle 8,8 247,247 48,48' \
  -fill '#FFFFFF' -draw 'circle 128,128 128,40' \
  -fill '#1B2B4F' -draw 'circle 128,128 128,66' \
  -fill '#3D77DA' -draw 'circle 128,128 128,96' \
  -fill '#FFFFFF' -draw 'circle 108,108 108,98' \
  logo-256.png
convert logo-256.png -resize 64x64 scenara.png
convert logo-256.png -define icon:auto-resize=256,48,32,16 scenarapro.ico
rm logo-256.png

# Busy indicator: twelve frames of a turning arc.
frames=()
for i in $(seq 0 11); do
  start=$((i * 30))
  convert -size 48x48 xc:none -stroke '#D4D4D4' -strokewidth 5 -fill none -draw 'circle 24,24 24,6' \
    -stroke '#3D77DA' -draw "arc 6,6 42,42 $start,$((start + 90))" "frame-$i.png"
  frames+=("frame-$i.png")
done
convert -dispose background -delay 8 -loop 0 "${frames[@]}" wait.gif
rm "${frames[@]}"

# Tool-bar tips: a green check and a red cross in 16-pixel discs.
convert -size 16x16 xc:none -fill '#2FA84F' -draw 'circle 7.5,7.5 7.5,0' \
  -stroke '#FFFFFF' -strokewidth 2 -fill none -draw 'polyline 4,8 7,11 12,5' pv_toolbar_tip_success.png
convert -size 16x16 xc:none -fill '#D9363E' -draw 'circle 7.5,7.5 7.5,0' \
  -stroke '#FFFFFF' -strokewidth 2 -draw 'line 5,5 10,10' -draw 'line 10,5 5,10' pv_toolbar_tip_error.png

# Drop-down arrow of the calendars' combo boxes: a grey chevron in a
# 15-pixel square.
convert -size 15x15 xc:none -stroke '#5A5B5D' -strokewidth 1.6 -fill none \
  -draw 'polyline 3.5,5.5 7.5,9.5 11.5,5.5' -strip down_arrow.png

# Live view channel states: a camera (blue online, grey offline, red while a
# shown channel records) with small marks for play, recording and alarm.
camera() {
  convert -size 24x24 xc:none -fill "$1" -draw 'roundrectangle 2,7 15,18 2,2' \
    -draw 'polygon 16,10 22,6 22,19 16,15' -strip "$2"
}
camera '#3D77DA' pv_chnstate_online.png
camera '#9A9CA0' pv_chnstate_offline.png
camera '#D9363E' pv_chnstate_recod.png
convert -size 11x11 xc:none -fill '#2FA84F' -draw 'circle 5,5 5,0' \
  -fill '#FFFFFF' -draw 'polygon 4,3 8,5 4,8' -strip pv_chnstate_play.png
convert -size 11x11 xc:none -fill '#FFFFFF' -draw 'circle 5,5 5,0' \
  -fill '#D9363E' -draw 'circle 5,5 5,2' -strip pv_chnstate_recording.png
convert -size 11x11 xc:none -fill '#F0A020' -draw 'polygon 5,0 10,10 0,10' \
  -fill '#FFFFFF' -draw 'rectangle 5,3 5,7' -draw 'point 5,9' -strip pv_chnstate_alarm.png

# The channel list tab's icon: a play window.
convert -size 26x26 xc:none -stroke '#5A5B5D' -strokewidth 2 -fill none -draw 'rectangle 2,4 23,21' \
  -stroke none -fill '#5A5B5D' -draw 'polygon 10,8 17,12.5 10,17' -strip preview.png

# The AI alarm dialogs' stand-in for a missing picture: a grey head and
# shoulders on a light card.
convert -size 120x160 xc:'#EEF0F4' -fill '#B5B9C8' -draw 'circle 60,58 60,28' \
  -draw 'ellipse 60,160 46,44 180,360' -strip ais_def_userpic.png
