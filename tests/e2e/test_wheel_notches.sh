#!/usr/bin/env bash
# Real wheel notches with the pointer resting on the icon, where it is while
# the popup is up. The bench, like Windows 10 and 11, sends a notch to the
# window under the pointer, here the taskbar; the popup takes each one while
# it is shown: one notch up and one down are one step each and the meter
# follows; a burst of 30 is 30 steps in order; a posted wheel message and a
# real notch in the same run are one step each. With the popup hidden a notch
# is the taskbar's and makes no step, and so does a notch while the tray menu
# is open, whose own loop takes the wheel message.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_tray.sh"

fakeaudio_require
fakeaudio_reset 100 40
mouse_move 640 400
tw_start_with_icon
wait_for 30 "the popup hidden after start-up" popup_hidden

x=$((ICON_L + 4))
y=$((ICON_T + 9))

# The volume steps in the device's log since the last `fakeaudio clearlog`,
# one word a line.
logged_steps() {
    device_log | awk '$1 == "VolumeStepUp" { print "up" } $1 == "VolumeStepDown" { print "down" }'
}
# The icon's tooltip covers the meter's bottom rows while the pointer rests on
# the icon: the meter is read with the pointer 10 pixels aside (the hover goes
# on), and the pointer goes back onto the icon after.
meter_shows() { # POSITION
    mouse_move $((x - 10)) "$y"
    wait_for 30 "the icon's tooltip to go" no_tooltip
    wait_value 10 "$(expected_pattern "$1" 100)" meter_pattern
    mouse_move "$x" "$y"
}
# Exactly N steps: the device is at N, and stays there.
steps_to() { # N
    wait_current "$1" 10
    hold_value 1 "$1" device_current
}

# --- the popup hidden: a notch is the taskbar's ----------------------------------
# On the taskbar just left of the icon, where the wheel goes when nothing
# takes it.
mouse_move $((ICON_L - 30)) "$y"
fakeaudio clearlog >/dev/null
wheel_up
wheel_down
hold_value 1.5 40 device_current
assert_eq "" "$(logged_steps)" "steps from notches with the popup hidden"
assert_true "the popup still hidden" -- popup_hidden

# --- one notch up, one down, the pointer on the icon ------------------------------
hover_icon "$x" "$y"
wait_for 10 "the popup in the foreground" popup_foreground
meter_shows 40
fakeaudio clearlog >/dev/null
wheel_up
steps_to 41
assert_true "the popup up after a notch" -- popup_visible
screenshot notch-up-on-icon
meter_shows 41
wheel_down
steps_to 40
meter_shows 40
assert_eq "up
down" "$(logged_steps)" "the steps of one notch up and one down"

# --- a burst of 30 notches: 30 steps, in order ------------------------------------
# Up, up, down, ten times over: 20 up and 10 down, ending 10 higher.
burst=()
expected=()
for _ in $(seq 10); do
    burst+=(click 4 click 4 click 5)
    expected+=(up up down)
done
fakeaudio clearlog >/dev/null
xdotool "${burst[@]}"
steps_to 50
assert_eq "$(printf '%s\n' "${expected[@]}")" "$(logged_steps)" "the steps of a burst of 30 notches"
assert_true "the popup up after the burst" -- popup_visible
meter_shows 50
screenshot after-burst

# --- a posted wheel message and a real notch: one step each ------------------------
# The posted message is what the system sends the focus window where the wheel
# goes by focus (Windows 7 and 8, or the setting turned off); the notch is what
# the hook brings from under the pointer.
fakeaudio clearlog >/dev/null
probe post "$TW_FORM_HWND" WM_MOUSEWHEEL "$(wheel_wparam 120)" 0 >/dev/null || fail "wheel up not posted"
steps_to 51
wheel_up
steps_to 52
assert_eq "up
up" "$(logged_steps)" "the steps of a posted wheel message and a notch"
meter_shows 52

# --- the popup hidden again: notches are the taskbar's once more --------------------
mouse_move $((ICON_L - 30)) "$y"
wait_for 10 "the popup to go when the pointer leaves" popup_hidden
fakeaudio clearlog >/dev/null
wheel_up
wheel_down
hold_value 1.5 52 device_current
assert_eq "" "$(logged_steps)" "steps from notches after the hide"

# --- the tray menu open: its loop takes the wheel message ----------------------------
mouse_move 640 400
hover_icon "$x" "$y"
xdotool click --repeat 2 --delay 80 1
probe menu --wait 10 >/dev/null || fail "no menu after a double-click on the icon"
# A tick may have fallen between the double-click's press and release, and
# stepped once: the count starts once the menu is open.
wait_device_still 10
base=$(device_current)
fakeaudio clearlog >/dev/null
wheel_up
wheel_down
wheel_up
screenshot notches-with-menu
hold_value 1.5 "$base" device_current
# A click elsewhere closes it; no wheel message is left over for afterwards.
mouse_move 200 200
mouse_click 1
wait_for 10 "the menu to close on a click elsewhere" menu_closed
hold_value 1.5 "$base" device_current
assert_eq "" "$(logged_steps)" "steps from notches while the menu was open"

wait_for 10 "the popup to go when the pointer leaves" popup_hidden
tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
