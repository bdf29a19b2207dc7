#!/usr/bin/env bash
# The loudspeaker in the notification area and the popup it shows when the
# pointer comes to rest on it: the icon with its two-line tooltip; the popup
# just above the cursor (kept clear of the work area's right end near the
# screen's corner) and in the foreground, where a wheel message sent to the
# focus window steps the volume and the meter follows; the popup staying up
# while the cursor stays within 17 pixels of where the hover began, and going
# at 18. Real notches with the pointer on the icon: test_wheel_notches.sh.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_tray.sh"

fakeaudio_require
fakeaudio_reset 100 40
tw_start_with_icon
# A click on the desktop puts another window in front first.
mouse_move 200 200
mouse_click 1
wait_for 10 "another window in front after a click on the desktop" popup_background

# Onto the icon's left part, away from the screen's corner: no edge correction.
x=$((ICON_L + 2))
y=$((ICON_T + 9))
hover_icon "$x" "$y"
assert_eq "$(place_near "$x" "$y")" "$POPUP_L $POPUP_T" "the popup's place for a hover at $x $y"
assert_eq "$x $y" "$HOVER_X $HOVER_Y" "the hover origin"
wait_for 10 "the popup in the foreground" popup_foreground

# Resting there shows the icon's tooltip: the name, then the instruction.
tips=$(retry_output 15 visible_tooltips) || fail "no tooltip over the icon"
screenshot tooltip
printf '%s\n' "$tips" | grep -qxF 'Tunewell\rDouble click for menu.' ||
    fail "the icon's tooltip: expected 'Tunewell\rDouble click for menu.', shown: $tips"

# The wheel, with the popup in front, as a system that sends the wheel to
# the focus window delivers it (Windows 7 and 8, or Windows 10 and 11 with
# "Scroll inactive windows when I hover over them" off): the bench, like
# Windows 10 and 11 by default, sends a real notch to the window under the
# pointer, so the WM_MOUSEWHEEL such a system posts to the popup, which has
# the focus, is posted to it here. It goes through the program's message loop
# and hook exactly as a real one does. The pointer moves 10 pixels off the
# icon first (the hover goes on) so that the tooltip leaves the meter
# uncovered.
mouse_move $((x - 10)) "$y"
wait_for 30 "the tooltip to go" no_tooltip
assert_true "the popup still up 10 pixels from the hover origin" -- popup_visible
wait_value 10 "$(expected_pattern 40 100)" meter_pattern
assert_true "the popup in the foreground before the wheel" -- popup_foreground
post_wheel 120
wait_current 41 10
wait_value 10 "$(expected_pattern 41 100)" meter_pattern
for _ in 1 2 3 4; do post_wheel -120; done
wait_current 37 10
wait_value 10 "$(expected_pattern 37 100)" meter_pattern
screenshot wheel

# 17 pixels straight away from the hover origin (289 squared) the popup stays
# through a dozen ticks and more; 18 pixels (324) away it goes.
mouse_move $((HOVER_X - 17)) "$HOVER_Y"
hold_for 1.5 "the popup with the cursor 17 pixels from the hover origin" popup_visible
mouse_move $((HOVER_X - 18)) "$HOVER_Y"
wait_for 10 "the popup to go 18 pixels from the hover origin" popup_hidden

# Onto the icon's right part: at the corner of the screen the popup keeps 4
# pixels clear of the work area's right end.
x=$((ICON_R - 4))
y=$((ICON_T + 5))
hover_icon "$x" "$y"
expected=$(place_near "$x" "$y")
assert_eq "$expected" "$POPUP_L $POPUP_T" "the popup's place for a hover at $x $y"
if [ "${expected%% *}" != $((x - 16)) ]; then note "the right-edge correction applied"; fi
wait_for 10 "the popup in the foreground" popup_foreground
screenshot corner

tw_park_pointer
wait_for 10 "the popup to go when the pointer leaves" popup_hidden
tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
