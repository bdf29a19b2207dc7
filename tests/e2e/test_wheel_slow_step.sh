#!/usr/bin/env bash
# A slow step does not take the wheel away from the window under the pointer.
# Each step takes 1.5 s (a Bluetooth device, a busy audio service). With the
# popup up, one notch on the icon starts a step; the user moves well away,
# over another program's window, and turns the wheel three notches there
# while the program is still busy with that step. That window gets its three
# notches, the volume moves by the first notch's step alone, and the popup
# goes once the step is done. Real input throughout.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_tray.sh"

tw_require
fakeaudio_require
fakeaudio_reset 100 40

# Another program's window, far from the icon and from the popup's place.
OTHER_L=100
OTHER_T=100
helper_start other-window.log mouse-window "$OTHER_L" "$OTHER_T" 400 300 600
OTHER_LOG=$HELPER_LOG
at_exit helper_stop "$HELPER_PID"
helper_wait "$OTHER_LOG" 'hwnd 0x[0-9A-Fa-f]+.*' 30

tw_start_with_icon
x=$((ICON_L + 4))
y=$((ICON_T + 9))
away_x=$((OTHER_L + 200))
away_y=$((OTHER_T + 150))

# The notches the other window got: "DELTA X Y" lines.
other_notches() { awk '{ sub(/\r$/, "") } $1 == "wheel" { print $2, $3, $4 }' "$OTHER_LOG"; }
other_notch_count() { other_notches | awk 'END { print NR }'; }

hover_icon "$x" "$y"
fakeaudio delay 1500 >/dev/null || fail "fakeaudioctl delay failed"
at_exit fakeaudio delay 0
fakeaudio clearlog >/dev/null

# One notch on the icon: a step, which keeps the program busy for 1.5 s.
wheel_up
wait_value 5 1 device_field busy
# Well away, over the other program's window, three notches.
mouse_move "$away_x" "$away_y"
helper_wait "$OTHER_LOG" "move $away_x $away_y [0-9]+ [0-9]+" 10
wheel_up
wheel_up
wheel_up
wait_value 10 3 other_notch_count
notches=$(other_notches)
note "the other window's notches: $(tr '\n' ';' <<<"$notches")"
if [ "$(device_field busy)" = 1 ]; then note "they came while the first step was still under way"; fi
assert_eq "$(printf '120 %d %d\n' "$away_x" "$away_y" "$away_x" "$away_y" "$away_x" "$away_y")" \
    "$notches" "the other window's notches"

# The first notch's step ends; the popup goes with the tick after it, and no
# other step comes.
wait_for 10 "the popup to go once the step is done" popup_hidden
wait_value 10 0 device_field busy
hold_value 2 41 device_current
assert_eq "VolumeStepUp 1" "$(step_log_kinds)" "the steps"
assert_eq 3 "$(other_notch_count)" "the other window's notches in the end"
fakeaudio delay 0 >/dev/null

tw_park_pointer
tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
