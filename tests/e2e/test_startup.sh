#!/usr/bin/env bash
# A normal start and end: Tunewell reads the volume of the default playback
# device at start-up, shows its popup once off the left edge of the screen and
# hides it again at once; the popup keeps its shape, opacity, top-most state,
# owner and taskbar-less state through every hide and show; hovering the tray
# icon shows it next to the cursor, in front, with the meter at the device's
# level; the hot keys move the device and the meter one step; WM_CLOSE to the
# application window ends the program with exit code 0 and takes the icon away.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_popup.sh"

tw_require
fakeaudio_require
fakeaudio_reset 51 25
icons_before=$(tray_icon_count)

tw_start
tw_wait_windows 60

# The first showing: at (-60, 114), 26 pixels wide, wholly left of the screen.
# The window may already be hidden again; its place stays until it is shown
# next to the cursor.
assert_eq "-60 114 -34 277" "$(window_rect "$TW_FORM_HWND")" "the popup's first place"
wait_for 20 "the start-up hide" popup_hidden
assert_eq "TunewellForm" "$(probe_get "$TW_FORM_HWND" text)" "the popup's window text"
assert_eq "Tunewell" "$(probe_get "$TW_APP_HWND" text)" "the application window's title"

# Start-up read the volume once: enumerator, default render endpoint for the
# multimedia role, the volume control activated in-process or out, its steps.
calls=$(device_log)
assert_eq "Create
GetDefaultAudioEndpoint 0 1
Activate 7 1
GetVolumeStepInfo 25 51" "$calls" "the device calls at start-up"
check_popup_window "after the start-up hide"

# Nothing shows the popup again by itself: a step made through the loop after
# the start-up finds it still hidden.
post_hotkey 1
wait_current 26
assert_true "the popup after the start-up hide" -- popup_hidden
post_hotkey 0
wait_current 25

# Hovering the icon: the popup stands 15 pixels above the cursor, in front;
# at the icon, near the right end of the work area, its left edge is held 30
# pixels inside it (a cursor further left puts it 16 pixels left of itself).
wait_value 20 $((icons_before + 1)) tray_icon_count
read -r icon_x icon_y < <(tray_icon_center "$icons_before") || fail "no tray icon"
hover_icon "$icon_x" "$icon_y"
wait_for 20 "the popup in the foreground" popup_foreground
read -r cursor_x cursor_y < <(probe cursor)
read -r _ _ _ work_right _ < <(probe screen | grep '^workarea ')
expected_left=$((cursor_x - 16 < work_right - 30 ? cursor_x - 16 : work_right - 30))
assert_eq "$expected_left $((cursor_y - 178))" "$POPUP_L $POPUP_T" \
    "the popup's place for the cursor at ($cursor_x, $cursor_y)"
check_popup_window "shown by a hover"
popup_hide
check_popup_window "hidden again"

# Shown away from the icon and its tooltip, the meter shows 25 of 51 steps.
popup_show_at 400 400
assert_eq "384 222" "$POPUP_L $POPUP_T" "the popup's place for the cursor at (400, 400)"
check_popup_window "shown again"
wait_value 20 "$(expected_pattern 25 51)" meter_pattern
screenshot shown

# The hot keys step the device and the meter through the message loop.
hot_keys_up_and_back 25 51
assert_eq "up 26
down 25
up 26
down 25" "$(step_sequence)" "the device's steps"

# The end: exit code 0, the windows and the icon gone, the hot keys free.
form=$TW_FORM_HWND
tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
assert_true "the popup window destroyed" -- probe gone "$form" --wait 20
wait_value 20 "$icons_before" tray_icon_count
wait_value 20 "alt+subtract 1
alt+add 1" probe tryhotkeys
