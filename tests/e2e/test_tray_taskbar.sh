#!/usr/bin/env bash
# The icon's life beside the taskbar: when the notification area is made
# anew, which the shell announces with the "TaskbarCreated" message, the
# program puts its icon back, once, with its picture and tooltip, and it
# answers as before. Wine's explorer cannot be restarted under a running
# program, so the test takes the icon out of the notification area itself,
# as a new taskbar would lack it, and then sends the announcement. At the end
# of a session the icon lets the session end and leaves.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_tray.sh"

tw_require
fakeaudio_require
# A device of its own, whatever an earlier test left failing.
fakeaudio_reset 51 25
icons_before=$(tray_icon_count) || fail "the notification area cannot be read"
tw_start_with_icon
picture=$(icon_pixels)
screenshot icon

# The announcement while the icon is there adds no second one.
probe broadcast-taskbarcreated "$TW_WINPID" >/dev/null || fail "TaskbarCreated not posted"
hold_value 2 $((icons_before + 1)) tray_icon_count

# Taken away from outside, the icon comes back with the announcement, in the
# same place with the same picture.
assert_eq "deleted 1" "$(probe tray-delete "$TW_TRAY_HWND" 1)" "the icon removed from outside"
wait_value 10 "$icons_before" tray_icon_count
probe broadcast-taskbarcreated "$TW_WINPID" >/dev/null || fail "TaskbarCreated not posted"
wait_value 10 $((icons_before + 1)) tray_icon_count
assert_eq "$ICON_L $ICON_T $ICON_R $ICON_B" "$(tray_icon_rect "$ICON_INDEX")" "the icon's place"
assert_eq "$picture" "$(icon_pixels)" "the icon's picture"
hold_value 2 $((icons_before + 1)) tray_icon_count

# The icon that came back answers: the popup above the cursor, the tooltip.
x=$((ICON_L + 2))
y=$((ICON_T + 9))
hover_icon "$x" "$y"
assert_eq "$(place_near "$x" "$y")" "$POPUP_L $POPUP_T" "the popup's place for a hover at $x $y"
tips=$(retry_output 15 visible_tooltips) || fail "no tooltip over the icon that came back"
printf '%s\n' "$tips" | grep -qxF 'Tunewell\rDouble click for menu.' ||
    fail "the tooltip of the icon that came back: $tips"
screenshot back
tw_park_pointer
wait_for 10 "the popup to go when the pointer leaves" popup_hidden

# The end of the session: the icon's window lets it end, and the icon leaves.
session=$(probe endsession "$TW_TRAY_HWND") || fail "the session messages were not answered: $session"
assert_contains "queryendsession 1" "$session" "the answer to WM_QUERYENDSESSION"
wait_value 10 "$icons_before" tray_icon_count

tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
