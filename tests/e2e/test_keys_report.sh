#!/usr/bin/env bash
# A step whose device call fails shows one exception report (caption
# "Tunewell", the error icon, one OK, the failure's text with its closing full
# stop) and leaves the volume and the meter as they were. While the report is
# open, the wheel and the hot keys make no step: the box's own loop takes their
# messages past the program's hook, so a hot key held down, repeating, opens
# no second report. Once it is closed the program goes on and steps again.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_popup.sh"

tw_require
fakeaudio_require
fakeaudio_reset 51 25
# A holder of Alt+NumPad times: once it has that key, the system has routed
# every key pressed before it.
holder_start alt+multiply

tw_start_with_icon
popup_show_at 400 400
wait_value 20 "$(expected_pattern 25 51)" meter_pattern

# Holds the keys down for SECONDS, counting the report boxes meanwhile: the
# first press steps, the repeats come while its report is open.
hold_keys() { # SPEC SECONDS
    local most=0 n end
    end=$(($(tw_now_ms) + $(awk -v s="$2" 'BEGIN { printf "%d", s * 1000 }')))
    xdotool keydown "$1"
    while [ "$(tw_now_ms)" -lt "$end" ]; do
        n=$(program_dialogs)
        if [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -gt "$most" ]; then most=$n; fi
    done
    xdotool keyup "$1"
    assert_num "$most" -le 1 "report boxes while $1 was held for $2 s"
}

# What fails (a mode of the simulated device, its result, the description it
# leaves in the error information, if any), what makes the step, and the
# device call that fails.
presses=0
while IFS='|' read -r mode result description trigger failed; do
    note "a failing step: $mode $result '$description' by $trigger"
    fakeaudio fail "$mode" "$result" ${description:+"$description"} >/dev/null ||
        fail "fakeaudioctl fail $mode"
    fakeaudio clearlog >/dev/null
    case $trigger in
    wheel-up) post_wheel 120 ;;
    wheel-down) post_wheel -120 ;;
    key-up) key alt+KP_Add ;;
    key-down) key alt+KP_Subtract ;;
    key-up-held) hold_keys alt+KP_Add 1.5 ;;
    esac
    wait_value 20 1 program_dialogs
    box=$(probe msgbox --pid "$TW_WINPID")
    assert_eq Tunewell "$(msgbox_field caption "$box")" "the report's caption"
    assert_eq "$(report_text "$result" "$description")" "$(msgbox_field text "$box")" "the report's text"
    assert_eq error "$(msgbox_field icon "$box")" "the report's icon"
    assert_eq OK "$(msgbox_field button "$box")" "the report's buttons"
    assert_match 'TTunewellForm|TunewellApplication' "$(msgbox_field owner-class "$box")" "the report's owner"

    # Nothing moved.
    assert_eq 25 "$(device_current)" "the device's step after the failure"
    assert_eq 1 "$(device_log | grep -cE "^$failed( [0-9]+)* failed 0x$(printf '%08X' "$((result))")$")" \
        "the failed $failed call"
    assert_true "the popup stays shown" -- popup_visible
    assert_eq "$(expected_pattern 25 51 --zones)" "$(meter_pattern --zones)" "the meter after the failure"

    # The box is open: wheel and hot-key messages, posted and pressed, reach the
    # box's loop, which dispatches them without the hook. OK is posted after
    # them, so the box takes them all before it closes.
    fakeaudio ok >/dev/null
    fakeaudio clearlog >/dev/null
    post_wheel 120
    post_wheel -120
    post_hotkey 1
    post_hotkey 0
    key alt+KP_Add alt+KP_Subtract alt+KP_Multiply
    presses=$((presses + 1))
    wait_value 20 "$presses" holder_presses "$HOLDER_LOG"
    probe press OK --pid "$TW_WINPID" >/dev/null || fail "could not press OK"
    wait_value 20 0 program_dialogs
    # The program's loop again: a hide posted now comes after all of them.
    popup_hide
    assert_eq "" "$(step_sequence)" "steps while the report was open"
    assert_eq 0 "$(program_dialogs)" "message boxes after the one report"

    # The program goes on: a step up and back.
    popup_show_at 400 400
    post_hotkey 1
    wait_current 26
    wait_value 20 "$(expected_pattern 26 51)" meter_pattern
    post_hotkey 0
    wait_current 25
    wait_value 20 "$(expected_pattern 25 51)" meter_pattern
done <<'EOF'
up|0x80070490||wheel-up|VolumeStepUp
down|0x88890004|The audio device went away...|key-down|VolumeStepDown
up|0x88890004||key-up|VolumeStepUp
info|0x80070490|No step information.  |wheel-down|GetVolumeStepInfo
up|0x88890004||key-up-held|VolumeStepUp
EOF

tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
