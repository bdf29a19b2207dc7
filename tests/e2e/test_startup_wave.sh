#!/usr/bin/env bash
# On a system that reports a version below 6 the program steps the wave
# mapper's volume and never touches Core Audio. Wine's wave mapper refuses
# both volume calls, so the meter starts empty (0 of 65535) and every step
# moves it by 1310 as if the write had worked: 26 steps up light 17 segments
# (34060 of 65535, 52 percent), one down leaves 16 (32750, 50 percent: the
# tie goes to the even count).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_popup.sh"

tw_require
fakeaudio_require

# A copy under a name of its own, so the version Wine reports to it cannot
# reach the other tests' runs of tunewell.exe.
cp "$TW_EXE" "$TW_ART/tunewell-wave.exe" || fail "could not copy tunewell.exe"
TW_EXE=$TW_ART/tunewell-wave.exe
at_exit bench_clear_windows_version tunewell-wave.exe
bench_set_windows_version tunewell-wave.exe winxp || fail "could not set the reported version"

fakeaudio_reset 51 25
tw_start_with_icon
assert_eq 0 "$(program_dialogs)" "message boxes at start-up"

popup_show_at 400 400
wait_value 20 "$(expected_pattern 0 65535)" meter_pattern
key alt+KP_Add
wait_value 20 "$(expected_pattern 1310 65535)" meter_pattern # 2 percent: 1 segment
key --repeat 25 --delay 20 alt+KP_Add
wait_value 20 "$(expected_pattern 34060 65535)" meter_pattern # 17 segments
key alt+KP_Subtract
wait_value 20 "$(expected_pattern 32750 65535)" meter_pattern # 16 segments
assert_eq "" "$(device_log)" "Core Audio calls"

tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
