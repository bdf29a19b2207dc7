#!/usr/bin/env bash
# Start-ups whose playback device cannot be opened: one message at start-up
# (the exception report with the failure's text, or ":(" when the device
# gives no volume control at all), and then the program runs on with
# everything start-up puts in place before the volume: the icon with its hint,
# both hot keys, the popup with the meter's stored values (all dark). Its
# steps then change nothing and report nothing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_popup.sh"

tw_require
fakeaudio_require

# The failure (a mode of the simulated device, its result, the description it
# leaves in the error information, if any), the message the program shows
# ({result}: the failing call's own text) and the message box's icon.
while IFS='|' read -r mode result description message icon; do
    note "start-up with the device failing: $mode $result '$description'"
    fakeaudio_reset 51 25
    fakeaudio fail "$mode" ${result:+"$result"} ${description:+"$description"} >/dev/null ||
        fail "fakeaudioctl fail $mode"
    message=${message//\{result\}/$(failure_text "${result:-0}" "$description")}
    [ "$icon" = error ] && message=$(report_of "$message")
    tw_park_pointer
    icons_before=$(tray_icon_count)
    tw_start

    # One message, owned by the application window, no form being active yet.
    wait_value 30 1 program_dialogs
    box=$(probe msgbox --pid "$TW_WINPID")
    assert_eq Tunewell "$(msgbox_field caption "$box")" "the message's caption"
    assert_eq "$message" "$(msgbox_field text "$box")" "the message"
    assert_eq "$icon" "$(msgbox_field icon "$box")" "the message's icon"
    assert_eq OK "$(msgbox_field button "$box")" "the message's buttons"
    assert_eq TunewellApplication "$(msgbox_field owner-class "$box")" "the message's owner"
    probe press OK --pid "$TW_WINPID" >/dev/null || fail "could not press OK"

    # The start-up goes on: the loop shows and hides the popup only once it is
    # done, so a second message would be open by now.
    tw_wait_windows 60
    wait_for 20 "the start-up hide" popup_hidden
    assert_eq 0 "$(program_dialogs)" "message boxes after the first"
    assert_eq "alt+subtract 0
alt+add 0" "$(probe tryhotkeys)" "the hot keys, taken by the program"
    wait_value 20 $((icons_before + 1)) tray_icon_count

    popup_show_at 400 400
    wait_value 20 "$(expected_pattern 0 1)" meter_pattern # all dark
    fakeaudio clearlog >/dev/null
    post_wheel 120
    post_wheel -120
    post_hotkey 1
    post_hotkey 0
    # Posted after the steps, the hide comes after them.
    popup_hide
    assert_eq "" "$(device_log)" "device calls of the steps"
    assert_eq 0 "$(program_dialogs)" "message boxes after the steps"

    # The icon's hint, and the popup shown by hovering it.
    read -r icon_x icon_y < <(tray_icon_center "$icons_before") || fail "no tray icon"
    hover_icon "$icon_x" "$icon_y"
    wait_for 20 "the popup in the foreground" popup_foreground
    tip=$(probe tooltip --wait 20) || fail "no tooltip over the icon"
    assert_contains 'Tunewell\rDouble click for menu.' "$tip" "the icon's hint"
    tw_park_pointer

    tw_close 30
    assert_eq 0 "$TW_EXIT_CODE" "exit code"
done <<'EOF'
device|0x80070490||{result}|error
create|0x80040154||{result}, ClassID: {BCDE0395-E52F-467C-8E3D-C4579291692E}|error
activate|0x88890004|No volume control on this device.|{result}|error
enumerator|||Interface not supported|error
null|||:(|none
EOF
