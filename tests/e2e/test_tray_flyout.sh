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
FLYOUT_PID=
FLYOUT_HWND=

# The stand-in, visible or hidden; its requests window is the one the shell
# sends the icon to.
flyout_start() { # [hidden]
    helper_start "flyout${1:+-$1}.log" late-down-flyout "$FLYOUT_L" "$FLYOUT_T" 900 ${1:+"$1"}
    FLYOUT_PID=$HELPER_PID
    FLYOUT_LOG=$HELPER_LOG
    helper_wait "$FLYOUT_LOG" 'flyout 0x[0-9A-Fa-f]+' 30
    FLYOUT_HWND=$(awk '$1 == "hwnd" { print $2; exit }' "$FLYOUT_LOG")
}
flyout_stop() {
    [ -n "$FLYOUT_PID" ] || return 0
    probe post "$FLYOUT_HWND" WM_CLOSE 0 0 >/dev/null
    bench_wait_exit "$FLYOUT_PID" 10 || bench_kill "$FLYOUT_PID"
    FLYOUT_PID=
}
at_exit flyout_stop

# --- the open flyout, before the program, so that its icon goes there -----------

flyout_start
icons_before=$(tray_icon_count) || fail "the notification area cannot be read"
tw_start
tw_wait_windows 60
TW_TRAY_HWND=$(probe find TunewellTrayIcon --pid "$TW_WINPID") ||
    fail "the program has no window for its icon"
helper_wait "$FLYOUT_LOG" "notify add $TW_TRAY_HWND 1" 30
assert_eq "$icons_before" "$(tray_icon_count)" "icons in Wine's taskbar"
wait_for 20 "the popup hidden after start-up" popup_hidden

hover_icon "$x" "$y"
hold_button 1 VolumeStepUp
grep -q '^report WM_LBUTTONDOWN' "$FLYOUT_LOG" || fail "the stand-in reported no press"
hold_button 3 VolumeStepDown

# A short click: at most the one step of a tick between press and release,
# then nothing, however long one waits.
HOLD_BASE=$(device_current)
mouse_click 1
wait_device_still 10
assert_num "$(steps_made)" -le 1 "steps from a short click"
hold_value 1.5 "$(device_current)" device_current

# A double-click opens the menu; its second press holds nothing.
wait_for 10 "the popup in the foreground" popup_foreground
x_focus_to TunewellForm
HOLD_BASE=$(device_current)
xdotool click --repeat 2 --delay 80 1
menu=$(probe menu --wait 10) || fail "no menu after a double-click on the icon"
assert_contains "pid $TW_WINPID" "$menu" "the menu's process"
key Escape
wait_for 10 "the menu to close on Escape" menu_closed
wait_device_still 10
assert_num "$(steps_made)" -le 2 "steps from a double-click"

# --- the same icon in a hidden window of the flyout's class ---------------------

tw_park_pointer
wait_for 10 "the popup hidden once the pointer has gone" popup_hidden
flyout_stop
flyout_start hidden
probe broadcast-taskbarcreated "$TW_WINPID" >/dev/null || fail "TaskbarCreated not posted"
helper_wait "$FLYOUT_LOG" "notify modify $TW_TRAY_HWND 1" 30
hover_icon "$x" "$y"
HOLD_BASE=$(device_current)
press_button 1
hold_value 1 "$HOLD_BASE" device_current
release_button 1
wait_device_still 10
assert_eq 0 "$(steps_made)" "steps from a hold on the icon in a hidden flyout"
assert_false "a press reported by the hidden stand-in" -- grep -q '^report ' "$FLYOUT_LOG"

tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
