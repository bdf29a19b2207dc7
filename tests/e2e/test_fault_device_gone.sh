#!/usr/bin/env bash
# The playback device goes away for a while: every call to it fails, once
# with a description in the error information and once without. Each step
# tried meanwhile, from the wheel, a hot key or the left button held on the
# icon for 1.5 s, shows exactly one exception report and changes neither the
# volume nor the meter; when the device comes back, the next step works, and
# no report is left behind.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_fault.sh"

tw_require
fakeaudio_require
max=33
level=10
fakeaudio_reset "$max" "$level"
tw_start_with_icon
# The popup shown by a hover stays up while the pointer rests, so the meter
# can be read through every failure.
fault_hover
wait_value 10 "$(expected_pattern "$level" "$max")" meter_pattern
fault_figures "before the device went away"

# What makes a step: a hot key (its id), a wheel message (its distance) or a
# real press of a button on the icon, held for a time. The hover goes on
# through the hold, and its ticks with it: the report's own loop runs them,
# and they must not step again.
at_most_one_report() { [ "$(program_dialogs)" -le 1 ]; }
try_step() { # hotkey ID | wheel DELTA | hold BUTTON SECONDS
    case "$1" in
        hotkey) post_hotkey "$2" ;;
        wheel) post_wheel "$2" ;;
        hold)
            mouse_move "$HOVER_X" "$HOVER_Y"
            press_button "$2"
            hold_for "$3" "at most one report while the button is held" at_most_one_report
            release_button "$2"
            # Aside again, off the icon, whose tooltip would cover the meter.
            mouse_move $((HOVER_X - 12)) "$HOVER_Y"
            wait_for 30 "the icon's tooltip to go" no_tooltip
            ;;
    esac
}

# Each absence: the result the device's calls fail with and the description
# they leave, if any.
absences=(
    "0x88890004|The playback device was removed."
    "0x88890004|"
)
for absence in "${absences[@]}"; do
    IFS='|' read -r result description <<<"$absence"
    note "the device goes away: every call fails with $result${description:+, '$description'}"
    fakeaudio fail gone "$result" ${description:+"$description"} >/dev/null || fail "fakeaudioctl fail gone"
    fakeaudio clearlog >/dev/null
    expected=$(report_text "$result" "$description")
    note "the report to expect: $expected"
    tries=0
    for trigger in "hotkey 1" "wheel -120" "hold 1 1.5" "hotkey 0" "wheel 120" "hotkey 1"; do
        tries=$((tries + 1))
        # shellcheck disable=SC2086
        try_step $trigger
        wait_value 20 1 program_dialogs
        assert_eq Tunewell "$(msgbox_field caption)" "the report's caption ($trigger)"
        assert_eq "$expected" "$(msgbox_field text)" "the report's text ($trigger)"
        assert_eq error "$(msgbox_field icon)" "the report's icon ($trigger)"
        assert_eq "$level" "$(device_current)" "the volume while the report is open ($trigger)"
        assert_eq "$(expected_pattern "$level" "$max")" "$(meter_pattern)" "the meter ($trigger)"
        probe press OK --pid "$TW_WINPID" >/dev/null || fail "could not press OK"
        wait_value 10 0 program_dialogs
        # The step is over with its one report: no second one follows.
        hold_value 1 0 program_dialogs
        assert_eq "$tries" "$(read_sequence)" "the failing reads of the device"
        assert_eq "" "$(step_sequence)" "steps of the device while it is away"
    done
    assert_eq "$(expected_pattern "$level" "$max")" "$(meter_pattern)" "the meter after the failures"
    assert_true "the popup still up" -- popup_visible
    fault_figures "after $tries failing steps"

    # Back: the next step works, up and then down again.
    fakeaudio ok >/dev/null || fail "fakeaudioctl ok"
    fakeaudio clearlog >/dev/null
    try_step hotkey 1
    wait_current $((level + 1)) 20
    wait_value 10 "$(expected_pattern $((level + 1)) "$max")" meter_pattern
    try_step wheel -120
    wait_current "$level" 20
    wait_value 10 "$(expected_pattern "$level" "$max")" meter_pattern
    assert_eq "up $((level + 1))
down $level" "$(step_sequence)" "the steps once the device is back"
    assert_eq 0 "$(program_dialogs)" "message boxes once the device is back"
done

hold_value 1 0 program_dialogs
fault_alive "after the device came back"
fault_figures "at the end"
tw_park_pointer
tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
