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
standin_start late-down-taskbar.log late-down-taskbar "$BAR_L" "$BAR_T" 900
tw_start_with_kept_icon
x=$((BAR_L + 12))
y=$((BAR_T + 12))

# --- the late-down taskbar ------------------------------------------------------

check_late_down_icon "$x" "$y"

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

standin_stop
probe broadcast-taskbarcreated "$TW_WINPID" >/dev/null || fail "TaskbarCreated not posted"
wait_value 30 $((TASKBAR_ICONS + 1)) tray_icon_count
read -r ICON_L ICON_T ICON_R ICON_B < <(tray_icon_rect "$TASKBAR_ICONS")
note "the icon is at $ICON_L $ICON_T $ICON_R $ICON_B in Wine's taskbar"
hover_icon $((ICON_L + 2)) $((ICON_T + 9))
hold_button 1 VolumeStepUp

tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
