#!/usr/bin/env bash
# A held button on the icon where the taskbar reports a press only at its
# release, as Windows 11's does: the down and the up come back to back then,
# and the hold must start from the press itself, which the program's
# low-level mouse hook sees while the popup is up. A stand-in taskbar (twprobe
# late-down-taskbar) shows the icon as a window of its own and passes nothing
# to Wine's. With real input:
#   - a left hold steps up at the tick's rate and stops at the release, a
#     right hold steps down, a short click runs away with nothing, and a
#     double-click still opens the menu;
#   - a step that takes 1.5 s (a device reconnecting, past the system's
#     limit for a low-level hook) does not hold up the mouse events of another
#     program's window while the popup is up: the hook has a thread of its own;
#   - with the icon back in Wine's own taskbar, which reports the down at the
#     press, a hold makes no more steps than the ticks allow, and none at the
#     release.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_tray.sh"

tw_require
fakeaudio_require
fakeaudio_reset 400 200

# --- the stand-in taskbar, before the program, so that its icon goes there ---

BAR_L=600
BAR_T=560
helper_start late-down-taskbar.log late-down-taskbar "$BAR_L" "$BAR_T" 900
BAR_PID=$HELPER_PID
BAR_LOG=$HELPER_LOG
helper_wait "$BAR_LOG" 'hwnd 0x[0-9A-Fa-f]+.*' 30
BAR_HWND=$(awk '$1 == "hwnd" { print $2; exit }' "$BAR_LOG")
bar_stop() {
    [ -n "$BAR_PID" ] || return 0
    probe post "$BAR_HWND" WM_CLOSE 0 0 >/dev/null
    bench_wait_exit "$BAR_PID" 10 || bench_kill "$BAR_PID"
    BAR_PID=
}
at_exit bar_stop

icons_before=$(tray_icon_count) || fail "the notification area cannot be read"
tw_start
tw_wait_windows 60
TW_TRAY_HWND=$(probe find TunewellTrayIcon --pid "$TW_WINPID") ||
    fail "the program has no window for its icon"
helper_wait "$BAR_LOG" "notify add $TW_TRAY_HWND 1" 30
assert_eq "$icons_before" "$(tray_icon_count)" "icons in Wine's taskbar"
wait_for 20 "the popup hidden after start-up" popup_hidden
x=$((BAR_L + 12))
y=$((BAR_T + 12))

# --- the late-down taskbar ------------------------------------------------------

hover_icon "$x" "$y"
hold_button 1 VolumeStepUp
grep -q '^report WM_LBUTTONDOWN' "$BAR_LOG" || fail "the stand-in reported no press"
hold_button 3 VolumeStepDown

# A short click: at most the one step of a tick between press and release,
# then nothing, however long one waits.
HOLD_BASE=$(device_current)
mouse_click 1
wait_device_still 10
assert_num "$(steps_made)" -le 1 "steps from a short click"
hold_value 1.5 "$(device_current)" device_current

# A double-click still opens the menu; its second press holds nothing.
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

# --- a step that takes 1.5 s, and another program's mouse -----------------------

MOUSE_L=100
MOUSE_T=100
helper_start mouse-window.log mouse-window "$MOUSE_L" "$MOUSE_T" 300 200 600
MOUSE_PID=$HELPER_PID
MOUSE_LOG=$HELPER_LOG
at_exit helper_stop "$MOUSE_PID"
helper_wait "$MOUSE_LOG" 'hwnd 0x.*' 30
popup_visible || hover_icon "$x" "$y"
steps_under_way() { device_field busy; }
fakeaudio delay 1500 >/dev/null || fail "fakeaudioctl delay failed"
at_exit fakeaudio delay 0
key alt+KP_Add
wait_value 5 1 steps_under_way
# While the program's one user-interface thread makes the step, the pointer
# crosses the other program's window; each move reaches it promptly, as that
# program measures, at a time the step was under way.
for i in 1 2 3; do
    mouse_move $((MOUSE_L + 40 * i)) $((MOUSE_T + 50 + 10 * i))
    helper_wait "$MOUSE_LOG" "move $((MOUSE_L + 40 * i)) $((MOUSE_T + 50 + 10 * i)) [0-9]+ [0-9]+" 10
done
wait_value 10 0 steps_under_way
fakeaudio delay 0 >/dev/null
began=$(device_field began)
ended=$(device_field ended)
note "the step took $((ended - began)) ms"
during=0
worst=0
while read -r _ mx my lag tick; do
    note "move to $mx $my: $lag ms late, at $((tick - began)) ms into the step"
    [ "$tick" -gt "$began" ] && [ "$tick" -lt "$ended" ] && during=$((during + 1))
    [ "$lag" -le "$worst" ] || worst=$lag
done < <(grep '^move ' "$MOUSE_LOG" | tr -d '\r')
assert_num "$during" -ge 2 "moves that came while the step was under way"
assert_num "$worst" -lt 400 "the worst lag of the other program's mouse moves (ms)"
wait_for 10 "the popup to go once the step is done" popup_hidden
helper_stop "$MOUSE_PID"

# --- Wine's own taskbar: the down at the press ----------------------------------

bar_stop
probe broadcast-taskbarcreated "$TW_WINPID" >/dev/null || fail "TaskbarCreated not posted"
wait_value 30 $((icons_before + 1)) tray_icon_count
read -r ICON_L ICON_T ICON_R ICON_B < <(tray_icon_rect "$icons_before")
note "the icon is at $ICON_L $ICON_T $ICON_R $ICON_B in Wine's taskbar"
hover_icon $((ICON_L + 2)) $((ICON_T + 9))
hold_button 1 VolumeStepUp

tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
