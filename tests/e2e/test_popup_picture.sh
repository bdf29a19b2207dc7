#!/usr/bin/env bash
# What the shown popup puts on the screen, pixel by pixel: the window's region
# is the background picture without its silver pixels; through it the glyph
# shows in the picture's own colours as an island over the meter, the silver
# parts (and the hole in the glyph) show the desktop behind, the meter shows
# the device's level, and the panel's bottom row shows its black border pixel
# as the button face. A move of the mouse onto the meter hides the popup.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_popup.sh"

tw_require
fakeaudio_require
# 50 of 51 steps: 98 percent, 32 of the 33 segments lit, red ones among them.
fakeaudio_reset 51 50
tw_start_with_icon

# The region read back from the window: the picture's non-silver pixels within
# the window's 26 x 163, a few of them named.
mask=$(region_mask)
assert_eq "$(picture_mask)" "$mask" "the window's region"
mask_at() { awk -v x="$1" -v y="$2" 'NR == y + 1 { print substr($0, x + 1, 1) }' <<<"$mask"; }
assert_eq 0 "$(mask_at 3 9)" "the hole in the glyph at (3, 9)"
assert_eq 1 "$(mask_at 2 9)" "the glyph beside the hole"
assert_eq "00000000000000000000000000" "$(sed -n 29p <<<"$mask")" "row 28, between glyph and panel"
assert_eq 0 "$(sed -n '30,163p' <<<"$mask" | grep -c 0)" "rows 29 to 162 of the panel cut"

popup_show_at 400 400
wait_value 20 "$(expected_pattern 50 51)" meter_pattern
assert_eq "$(lit_for 50 51)" 32 "segments lit for 50 of 51"

# The whole window on the screen against what it must show.
desktop=$(pixel $((POPUP_L - 20)) $((POPUP_T + 10)))
button_face=$(probe syscolor 15) || fail "no button face colour"
expected_meter=$(expected_pattern 50 51 --zones)
popup_capture "$TW_ART/popup.txt"
popup_expected "$desktop" "$button_face" "$expected_meter" >"$TW_ART/popup-expected.txt"
differences=$(picture_differences "$TW_ART/popup-expected.txt" "$TW_ART/popup.txt")
[ -z "$differences" ] ||
    fail "the popup on the screen differs from its picture in $(wc -l <<<"$differences") pixels, first: $(head -n 5 <<<"$differences" | tr '\n' ';')"

# The same, named: silver shows the desktop, the glyph its greys, the border
# pixel of the panel's bottom row the button face.
at() { awk -v x="$1" -v y="$2" 'NR == y + 1 { split($0, p, " "); print p[x + 1] }' "$TW_ART/popup.txt"; }
assert_eq "$desktop" "$(at 0 0)" "the silver corner"
assert_eq "$desktop" "$(at 3 9)" "the hole in the glyph"
assert_eq "$desktop" "$(at 12 28)" "the meter's top row, outside the region"
assert_match '([0-9A-F]{2})\2[0-9A-F]{2}' "$(at 12 12)" "a grey of the glyph"
assert_eq "$button_face" "$(at 0 162)" "the transparent border pixel"
assert_eq FFFFFF "$(at 1 162)" "the panel's bottom row"

# A picture to look at: the popup and a margin of desktop, eight times enlarged.
import -display "$DISPLAY" -window root -crop "46x183+$((POPUP_L - 10))+$((POPUP_T - 10))" \
    +repage png:- | convert png:- -scale 800% "$TW_ART/popup.png" &&
    note "picture of the popup: $TW_ART/popup.png"

# The mouse onto the meter's bottom row, 17 pixels above where the popup was
# shown: nearer than the hover's own limit, so only the meter hides it.
mouse_move 400 383
wait_for 20 "the popup hidden by the mouse over the meter" popup_hidden

tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
