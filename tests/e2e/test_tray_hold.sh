#!/usr/bin/env bash
# A mouse button held on the icon: the left one steps the volume up and the
# right one down, once per 80 ms tick at most, until the release. The hold
# and the hover are independent: the hover can end during a hold (the popup
# goes, the steps go on) and a drift of more than 20 pixels from the press
# ends the hold and takes the popup away while the hover goes on. A press
# whose button is up by the next tick makes no step at all: its release went
# where the icon does not hear it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_tray.sh"

fakeaudio_require
fakeaudio_reset 200 100
tw_start_with_icon

# The icon's button-down callback alone, every button up: on Windows the
# release can go to the taskbar's own drag of the icon or to a neighbouring
# icon. No step comes, at the first tick or later, with or without a hover,
# and the hover goes on.
buttons_down_unheard() {
    local down
    for down in 0x201 0x204 0x207; do # WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN
        STEP_BASE=$(device_current)
        probe post "$TW_TRAY_HWND" WM_USER+1 1 "$down" >/dev/null || fail "the callback $down not posted"
        hold_value 2 "$STEP_BASE" device_current
    done
}
buttons_down_unheard
assert_true "the popup still hidden" -- popup_hidden

hover_icon $((ICON_L + 2)) $((ICON_T + 9))
hx=$HOVER_X
hy=$HOVER_Y
buttons_down_unheard
assert_true "the popup up after the callbacks during the hover" -- popup_visible

# Left button, held still on the icon.
fakeaudio clearlog >/dev/null
start=$(device_current)
press_button 1
check_step_rate 12

# Still held, 17 pixels away: the ticks go on stepping and the hover goes on.
# 18 pixels away the hover ends and the popup goes, but the hold (324, within
# 400) keeps stepping with the popup hidden.
mouse_move $((hx - 17)) "$hy"
STEP_BASE=$(device_current)
wait_steps 10 4
assert_true "the popup up after ticks with the cursor 17 pixels from the hover origin" -- popup_visible
mouse_move $((hx - 18)) "$hy"
wait_for 10 "the popup to go 18 pixels from the hover origin" popup_hidden
STEP_BASE=$(device_current)
wait_steps 10 4
assert_true "the popup still hidden" -- popup_hidden

# Back on the icon, still held: a new hover shows the popup again.
mouse_move "$hx" "$hy"
wait_for 10 "the popup back on the icon during the hold" popup_visible
release_button 1
wait_device_still 10
up=$(($(device_current) - start))
note "$up steps up in all"
assert_eq "VolumeStepUp $up" "$(step_log_kinds)" "steps made while the left button was held"
assert_true "the popup up after the release" -- popup_visible

# Right button, held still on the icon.
fakeaudio clearlog >/dev/null
start=$(device_current)
press_button 3
check_step_rate 12
release_button 3
wait_device_still 10
down=$((start - $(device_current)))
note "$down steps down"
assert_eq "VolumeStepDown $down" "$(step_log_kinds)" "steps made while the right button was held"

# The middle button makes no steps.
STEP_BASE=$(device_current)
press_button 2
hold_value 1.5 "$STEP_BASE" device_current
release_button 2

# The press 12 pixels right of the hover origin, then the cursor leftwards
# with the button held: 20 pixels from the press (400) the steps go on, 21
# pixels away the hold ends and the popup goes, though the cursor is within 9
# pixels of the hover origin and the hover goes on.
px=$((hx + 12))
mouse_move "$px" "$hy"
assert_true "the popup up 12 pixels from the hover origin" -- popup_visible
STEP_BASE=$(device_current)
press_button 1
wait_steps 10 3
mouse_move $((px - 20)) "$hy"
STEP_BASE=$(device_current)
wait_steps 10 4
assert_true "the popup up 20 pixels from the press" -- popup_visible
mouse_move $((px - 21)) "$hy"
wait_for 10 "the popup to go 21 pixels from the press" popup_hidden
wait_device_still 10
release_button 1

tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
