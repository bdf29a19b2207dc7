#!/usr/bin/env bash
# The icon in Windows 11's overflow flyout, where Windows 11 puts every newly
# added icon: a window of its own above the taskbar, on no taskbar. A stand-in
# (twprobe late-down-flyout) shows the icon in a visible window of the
# flyout's class, TopLevelWindowForOverflowXamlIsland, keeps it out of Wine's
# taskbar, reports a mouse move at once and a press only at its release, the
# down and the up back to back, as Windows 11's taskbar does. With real input:
#   - a hover shows the popup;
#   - a left hold steps up at the tick's rate and stops at the release, a
#     right hold steps down: the hold starts from the press the program's
#     mouse hook sees on the icon's place, which lies in the open flyout;
#   - a short click runs away with nothing; a double-click opens the menu.
# Then the same icon in a hidden window of that class, as in a closed flyout:
# a hover there (the stand-in reports the move, as no real flyout would)
# still shows the popup, but the icon is in no place where icons show, so a
# held button makes no step.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_tray.sh"

tw_require
fakeaudio_require
fakeaudio_reset 400 200

FLYOUT_L=600
FLYOUT_T=500
x=$((FLYOUT_L + 12))
y=$((FLYOUT_T + 12))

# The stand-in, visible or hidden; STANDIN_HWND is its requests window, the
# one the shell sends the icon to.
flyout_start() { # [hidden]
    standin_start "flyout${1:+-$1}.log" late-down-flyout "$FLYOUT_L" "$FLYOUT_T" 900 ${1:+"$1"}
    helper_wait "$STANDIN_LOG" 'flyout 0x[0-9A-Fa-f]+' 30
}

# --- the open flyout, before the program, so that its icon goes there -----------

flyout_start
tw_start_with_kept_icon
check_late_down_icon "$x" "$y"

# --- the same icon in a hidden window of the flyout's class ---------------------

tw_park_pointer
wait_for 10 "the popup hidden once the pointer has gone" popup_hidden
standin_stop
flyout_start hidden
probe broadcast-taskbarcreated "$TW_WINPID" >/dev/null || fail "TaskbarCreated not posted"
helper_wait "$STANDIN_LOG" "notify modify $TW_TRAY_HWND 1" 30
hover_icon "$x" "$y"
HOLD_BASE=$(device_current)
press_button 1
hold_value 1 "$HOLD_BASE" device_current
release_button 1
wait_device_still 10
assert_eq 0 "$(steps_made)" "steps from a hold on the icon in a hidden flyout"
assert_false "a press reported by the hidden stand-in" -- grep -q '^report ' "$STANDIN_LOG"

tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
