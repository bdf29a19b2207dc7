# shellcheck shell=bash
# Helpers for the tests of the notification-area icon and its menu, on top of
# lib.sh:
#
#   source "$(dirname "$0")/lib.sh"
#   source "$(dirname "$0")/lib_tray.sh"
#
# The program's icon (tw_start_with_icon in lib.sh finds it: ICON_L ...)
#   icon_pixels                  the icon's slot as "X Y RRGGBB" lines
#   visible_tooltips             the texts of the visible tooltips, one a line
#   no_tooltip                   no tooltip is shown
#   place_near X Y               "LEFT TOP" where the popup belongs for a hover at (X, Y)
# A held button
#   check_step_rate MIN_STEPS    while a button is held: waits for MIN_STEPS steps and
#                                checks that they came no faster than one per tick
#   hold_button BUTTON KIND      holds BUTTON for at least 10 steps, then lets go: the
#                                steps came at the tick's rate, all of KIND
#                                (VolumeStepUp, VolumeStepDown), at most one after the
#                                release, and the popup is still up
#   steps_made                   the steps from HOLD_BASE in either direction
#   check_late_down_icon X Y     on a stand-in that reports a press only at its release
#                                (late-down-taskbar, late-down-flyout), with real input on
#                                its icon at (X, Y): a hover shows the popup, a left hold
#                                steps up and a right hold down (hold_button), the
#                                stand-in reported the press, a short click makes at most
#                                one step, and a double-click opens the menu and at most
#                                two steps
# A stand-in taskbar (twprobe stand-in-taskbar, late-down-taskbar, late-down-flyout)
#   standin_start LOG ARGS...    starts twprobe ARGS, its output in $TW_ART/LOG, and waits
#                                for its window: STANDIN_PID, STANDIN_LOG (the full path),
#                                STANDIN_HWND (the window that takes the icon's requests);
#                                it is stopped when the test ends
#   standin_stop                 closes it (WM_CLOSE), or ends it after 10 s
#   tw_start_with_kept_icon      tw_start + tw_wait_windows with a stand-in that keeps the
#                                icon it is given (late-down-taskbar, late-down-flyout):
#                                waits for the add of the icon to the stand-in, checks that
#                                none came to Wine's taskbar, and waits for the popup's
#                                start-up hide: TW_TRAY_HWND, TASKBAR_ICONS (the icons in
#                                Wine's taskbar, none of them the program's)
# Other icons
#   start_other_icons N          N icons of other programs, added before the program's,
#                                taken away when the test ends
#   stop_other_icons

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

TRAY_TICK_MS=80

# --- the icon -----------------------------------------------------------------

icon_pixels() { pixels "$ICON_L" "$ICON_T" $((ICON_R - ICON_L)) $((ICON_B - ICON_T)); }

visible_tooltips() {
    local shown
    shown=$(probe tooltip) || return 1
    # "tooltip HWND PID L T R B TEXT": the text is the rest of the line.
    sed -n 's/^tooltip [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* //p' <<<"$shown"
}

no_tooltip() { ! probe tooltip >/dev/null; }

# The popup's place for a hover at (X, Y): 15 pixels above the cursor, the
# cursor over its column 16, kept off the left and top edges and 4 pixels
# clear of the work area's right end. Read against the bench's own display.
place_near() { # X Y
    local screen
    screen=$(probe screen)
    awk -v x="$1" -v y="$2" -v h="$POPUP_HEIGHT" '
        $1 == "metrics" { sw = $2; sh = $3 }
        $1 == "workarea" { ww = $4 - $2; wh = $5 - $3 }
        END {
            left = x - 16; top = y - h - 15
            if (left < 10) left = sw - ww + 5
            if (left > ww - 30) left = ww - 30
            if (top < 0) top = sh - wh + 5
            print left, top
        }' <<<"$screen"
}

# --- a held button ------------------------------------------------------------

# A held button steps once per tick, and every tick comes one full interval
# after the handling of the one before. So between two readings of the device
# at most elapsed / 80 + 1 steps can lie, elapsed running from the start of
# the first reading to the end of the second.
check_step_rate() { # MIN_STEPS
    local t0 c0 t1 c1 steps elapsed
    t0=$(tw_now_ms)
    c0=$(device_current)
    STEP_BASE=$c0
    wait_steps 30 "$1"
    c1=$(device_current)
    t1=$(tw_now_ms)
    steps=$((c1 - c0))
    steps=${steps#-}
    elapsed=$((t1 - t0))
    note "$steps steps in $elapsed ms"
    assert_num "$steps" -ge 2 "steps while the button is held"
    assert_num "$steps" -le $((elapsed / TRAY_TICK_MS + 1)) \
        "steps in $elapsed ms (one per $TRAY_TICK_MS ms at most)"
}

# The steps from HOLD_BASE in the direction of the hold, read now.
steps_made() { local d=$(($(device_current) - HOLD_BASE)); echo "${d#-}"; }

# A hold of about a second: the steps come at the tick's rate at most while
# the button is down, and at most the one under way when it comes up.
hold_button() { # BUTTON KIND
    local at_release
    fakeaudio clearlog >/dev/null
    HOLD_BASE=$(device_current)
    press_button "$1"
    check_step_rate 10
    at_release=$(steps_made)
    release_button "$1"
    wait_device_still 10
    note "$(steps_made) steps in all, $at_release of them before the release"
    assert_num "$(steps_made)" -le $((at_release + 1)) "steps after the release"
    assert_eq "$2 $(steps_made)" "$(step_log_kinds)" "the steps of the hold"
    assert_true "the popup up after the hold" -- popup_visible
}

# A taskbar that reports a press only at its release, as Windows 11's does:
# the down and the up come back to back then, and the hold must start from
# the press itself, which the program's low-level mouse hook sees while the
# popup is up.
check_late_down_icon() { # X Y
    local menu
    hover_icon "$1" "$2"
    hold_button 1 VolumeStepUp
    grep -q '^report WM_LBUTTONDOWN' "$STANDIN_LOG" || fail "the stand-in reported no press"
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
}

# --- a stand-in taskbar -------------------------------------------------------

STANDIN_PID=
STANDIN_HWND=
STANDIN_LOG=
_TW_STANDIN_AT_EXIT=0

standin_start() { # LOG ARGS...
    helper_start "$@"
    STANDIN_PID=$HELPER_PID
    STANDIN_LOG=$HELPER_LOG
    helper_wait "$STANDIN_LOG" 'hwnd 0x[0-9A-Fa-f]+.*' 30
    STANDIN_HWND=$(awk '$1 == "hwnd" { print $2; exit }' "$STANDIN_LOG")
    [ "$_TW_STANDIN_AT_EXIT" = 1 ] || at_exit standin_stop
    _TW_STANDIN_AT_EXIT=1
}

standin_stop() {
    [ -n "$STANDIN_PID" ] || return 0
    probe post "$STANDIN_HWND" WM_CLOSE 0 0 >/dev/null
    bench_wait_exit "$STANDIN_PID" 10 || bench_kill "$STANDIN_PID"
    STANDIN_PID=
}

# Started with the stand-in in front of Wine's taskbar, the program hands its
# icon to the stand-in alone.
TASKBAR_ICONS=
tw_start_with_kept_icon() {
    TASKBAR_ICONS=$(tray_icon_count) || fail "the notification area cannot be read"
    tw_start
    tw_wait_windows 60
    TW_TRAY_HWND=$(probe find TunewellTrayIcon --pid "$TW_WINPID") ||
        fail "the program has no window for its icon"
    helper_wait "$STANDIN_LOG" "notify add $TW_TRAY_HWND 1" 30
    assert_eq "$TASKBAR_ICONS" "$(tray_icon_count)" "icons in Wine's taskbar"
    wait_for 20 "the popup hidden after start-up" popup_hidden
}

# --- icons of other programs --------------------------------------------------

OTHER_ICON_PIDS=()
OTHER_ICON_HWNDS=()

start_other_icons() { # N
    local i before
    before=$(tray_icon_count) || fail "the notification area cannot be read"
    for i in $(seq 1 "$1"); do
        helper_start "other-icon-$i.log" demo-icon 1800
        OTHER_ICON_PIDS+=("$HELPER_PID")
        helper_wait "other-icon-$i.log" 'hwnd 0x.*' 30
        OTHER_ICON_HWNDS+=("$(awk '$1 == "hwnd" { print $2; exit }' "$HELPER_LOG")")
        wait_value 30 $((before + i)) tray_icon_count
    done
    at_exit stop_other_icons
}

# Their icons go first, so that no icon is left behind for the next test when
# their processes are ended.
stop_other_icons() {
    local hwnd pid
    for hwnd in "${OTHER_ICON_HWNDS[@]}"; do probe tray-delete "$hwnd" 1 >/dev/null; done
    for pid in "${OTHER_ICON_PIDS[@]}"; do helper_stop "$pid"; done
    OTHER_ICON_HWNDS=()
    OTHER_ICON_PIDS=()
}
