#!/usr/bin/env bash
# Start-ups whose playback device cannot be opened: one message at start-up
# (the exception report with the failure's text, or ":(" when the device
# gives no volume control at all), and then the program runs on with
# everything start-up puts in place before the volume: the icon with its hint,
# both hot keys, the popup with the meter's stored values (all dark). Its
# steps then change nothing and report nothing.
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
    park_cursor
    icons_before=$(tray_icons)
    tw_start

    # One message, owned by the application window, no form being active yet.
    wait_value 30 1 program_dialogs
    box=$(probe msgbox --pid "$TW_WINPID")
    field() { awk -v k="$1" '$1 == k { sub(/^[^ ]+ ?/, ""); print }' <<<"$box"; }
    assert_eq Tunewell "$(field caption)" "the message's caption"
    assert_eq "$message" "$(field text)" "the message"
    assert_eq "$icon" "$(field icon)" "the message's icon"
    assert_eq OK "$(field button)" "the message's buttons"
    assert_eq TunewellApplication "$(field owner-class)" "the message's owner"
    probe press OK --pid "$TW_WINPID" >/dev/null || fail "could not press OK"

    # The start-up goes on: the loop shows and hides the popup only once it is
    # done, so a second message would be open by now.
    tw_wait_windows 60
    wait_for 20 "the start-up hide" popup_visible_is 0
    assert_eq 0 "$(program_dialogs)" "message boxes after the first"
    assert_eq "alt+subtract 0
alt+add 0" "$(probe tryhotkeys)" "the hot keys, taken by the program"
    wait_value 20 $((icons_before + 1)) tray_icons

    popup_show_at 400 400
    wait_meter 0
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
    popup_hover
    tip=$(probe tooltip --wait 20) || fail "no tooltip over the icon"
    assert_contains 'Tunewell\rDouble click for menu.' "$tip" "the icon's hint"
    park_cursor

    tw_close 30
    assert_eq 0 "$TW_EXIT_CODE" "exit code"
done <<'EOF'
device|0x80070490||{result}|error
create|0x80040154||{result}, ClassID: {BCDE0395-E52F-467C-8E3D-C4579291692E}|error
activate|0x88890004|No volume control on this device.|{result}|error
enumerator|||Interface not supported|error
null|||:(|none
EOF
