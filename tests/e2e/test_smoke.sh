#!/usr/bin/env bash
# Tunewell starts under Wine, shows its popup once off the left edge of the
# screen (26 pixels wide at x = -60), and ends in order on WM_CLOSE.
source "$(dirname "$0")/lib.sh"

tw_require
if [ -f "$TW_FAKEAUDIOCTL" ]; then
    fakeaudio_reset 50 25
fi

tw_start
tw_wait_windows 60
assert_eq "TunewellForm" "$(probe_get "$TW_FORM_HWND" text)" "popup text"
assert_eq "Tunewell" "$(probe_get "$TW_APP_HWND" text)" "application window title"
read -r left _ right _ < <(window_rect "$TW_FORM_HWND")
assert_num "$((right - left))" -eq 26 "popup width"
assert_num "$left" -eq -60 "popup left edge"
screenshot started

tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
