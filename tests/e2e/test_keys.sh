#!/usr/bin/env bash
# Stepping the volume without a click: Alt with the numeric keypad's plus or
# minus from anywhere, also while another program's window is in front and the
# popup is hidden, while Alt with the main keyboard's plus or minus does
# nothing; and the wheel while the popup is in front, one step per message,
# the sign of wParam read as one signed 32-bit number deciding the direction.
# Each step moves both the device and the meter.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_popup.sh"

tw_require
fakeaudio_require
fakeaudio_reset 51 25
tw_start_with_icon

# A holder of Alt+NumPad times: once it has that key, the system has routed
# every key pressed before it.
holder_start alt+multiply

# Another program's window in front, the popup hidden.
helper_start window.log window 600
window_pid=$HELPER_PID
helper_wait window.log "hwnd 0x[0-9a-f]+"
window=$(awk '$1 == "hwnd" { print $2 }' "$TW_ART/window.log")
wait_value 20 1 probe_get "$window" foreground
fakeaudio clearlog >/dev/null

key alt+KP_Add
wait_current 26
key alt+KP_Subtract
wait_current 25
# Alt with the main keyboard's plus and minus; then the holder's key.
key alt+equal alt+plus alt+minus alt+shift+equal alt+KP_Multiply
helper_wait "$HOLDER_LOG" "hotkey 1"
assert_true "the popup stays hidden" -- popup_hidden
assert_eq 1 "$(probe_get "$window" foreground)" "the other window stays in front"
helper_stop "$window_pid"

# The popup shown by the icon's callback, which the program takes after every
# hot key the keys above could have brought: the steps are all made by now,
# and the meter shows where they left the device.
popup_show_at 400 400
assert_eq "up 26
down 25" "$(step_sequence)" "the steps of the hot keys"
wait_value 20 "$(expected_pattern 25 51)" meter_pattern
hot_keys_up_and_back 25 51

# The wheel, posted to the popup in front as a system that sends the wheel
# to the focus window posts it (real notches: test_wheel_notches.sh). Each row: distance, key flags (MK_SHIFT 4, MK_CONTROL 8),
# messages, the step each makes. Rows alternate so that every row moves the
# device between 25 and 26 (or 29) and the meter with it.
assert_eq 1 "$(probe_get "$TW_FORM_HWND" foreground)" "the popup in front"
fakeaudio clearlog >/dev/null
current=25
expected_steps=()
while read -r delta keys count step; do
    for ((i = 0; i < count; i++)); do
        post_wheel "$delta" "$keys"
        if [ "$step" = up ]; then current=$((current + 1)); else current=$((current - 1)); fi
        expected_steps+=("$step $current")
    done
    wait_current "$current"
    wait_value 20 "$(expected_pattern "$current" 51)" meter_pattern
done <<'EOF'
120 0 1 up
-120 0 1 down
240 0 1 up
0 0 1 down
0 4 1 up
-120 4 1 down
120 8 1 up
-120 8 1 down
30 0 4 up
-30 0 4 down
EOF
# Posted after the wheel messages, the hide comes after their steps.
popup_hide
assert_eq "$(printf '%s\n' "${expected_steps[@]}")" "$(step_sequence)" "the steps of the wheel"

tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
