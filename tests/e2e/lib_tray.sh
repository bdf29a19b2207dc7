# shellcheck shell=bash
# Helpers for the tests of the notification-area icon and its menu. Source it
# after lib.sh:
#
#   source "$(dirname "$0")/lib.sh"
#   source "$(dirname "$0")/lib_tray.sh"
#
# Clean-up
#   at_exit CMD...               runs CMD when the test ends, before lib.sh's own
#                                clean-up, latest first
# Buttons
#   press_button B / release_button B   mouse_down / mouse_up, with the buttons still
#                                down let go when the test ends
# The program's icon
#   tray_icon_count              how many icons the notification area shows
#   tray_icon_rect INDEX         "L T R B" of icon INDEX (0: the rightmost)
#   tw_start_with_icon           tw_start + tw_wait_windows, then waits for the icon:
#                                ICON_INDEX, ICON_L ICON_T ICON_R ICON_B, TW_TRAY_HWND
#                                (the icon's hidden window). Icons added earlier sit
#                                to its right.
#   icon_pixels                  the icon's slot as "X Y RRGGBB" lines
#   visible_tooltips             the texts of the visible tooltips, one a line
# The popup
#   place_near X Y               "LEFT TOP" where the popup belongs for a hover at (X, Y)
#   popup_visible / popup_hidden
#   popup_foreground             the popup is the foreground window; popup_background: not
#   hover_icon X Y               moves the pointer onto the icon at (X, Y) from above
#                                and waits until the popup shows: POPUP_L POPUP_T,
#                                HOVER_X HOVER_Y (the hover origin, read back from
#                                where the popup went)
#   meter_pattern                the meter's 33 segments, top first: L lit, u unlit, ?
#   expected_pattern POS MAX     what the meter shows at that position
# The simulated device
#   wait_steps SECONDS N         until the current step has moved N steps from
#                                STEP_BASE (set it first: STEP_BASE=$(device_current))
#   wait_device_still SECONDS    until the current step stays put for half a second
#   check_step_rate MIN_STEPS    while a button is held: waits for MIN_STEPS steps and
#                                checks that they came no faster than one per tick
#   step_log_kinds               the kinds of volume steps logged since `fakeaudio
#                                clearlog`, counted: "VolumeStepUp 12" lines
# Other icons
#   start_other_icons N          N icons of other programs, added before the program's
#   stop_other_icons

TRAY_TICK_MS=80

# --- clean-up ------------------------------------------------------------------

TRAY_AT_EXIT=()
at_exit() { TRAY_AT_EXIT=("$*" "${TRAY_AT_EXIT[@]}"); }

tray_on_exit() {
    local rc=$? cmd
    # The screen as the failure left it, before the clean-up changes it.
    if [ "$rc" != 0 ] && [ "$rc" != 77 ]; then screenshot failure-before-clean-up; fi
    for cmd in "${TRAY_AT_EXIT[@]}"; do eval "$cmd" || true; done
    (exit "$rc")
    tw_on_exit
}
trap tray_on_exit EXIT

# Buttons held down by the test, let go at the end whatever happens, so that
# no test that follows starts with a button stuck down.
HELD_BUTTONS=()
press_button() { # BUTTON
    HELD_BUTTONS+=("$1")
    mouse_down "$1"
}
release_button() { # BUTTON
    local kept=() b
    for b in "${HELD_BUTTONS[@]}"; do [ "$b" = "$1" ] || kept+=("$b"); done
    HELD_BUTTONS=("${kept[@]}")
    mouse_up "$1"
}
release_buttons() {
    local b
    for b in "${HELD_BUTTONS[@]}"; do mouse_up "$b"; done
    HELD_BUTTONS=()
}
at_exit release_buttons

# --- the icon ------------------------------------------------------------------

tray_icon_count() { probe tray | awk '$1 == "icons" { print $2; found = 1 } END { exit !found }'; }

tray_icon_rect() { # INDEX
    probe tray | awk -v i="$1" '$1 == "icon" && $2 == i { print $3, $4, $5, $6; found = 1 }
        END { exit !found }'
}

_tray_icon_count_is() { [ "$(tray_icon_count)" = "$1" ]; }

tw_start_with_icon() {
    local before
    before=$(tray_icon_count) || fail "the notification area cannot be read"
    tw_start
    tw_wait_windows 60
    # shellcheck disable=SC2034 # for the tests
    TW_TRAY_HWND=$(probe find TunewellTrayIcon --pid "$TW_WINPID") ||
        fail "the program has no window for its icon"
    wait_for 30 "the icon in the notification area" _tray_icon_count_is $((before + 1))
    ICON_INDEX=$before
    read -r ICON_L ICON_T ICON_R ICON_B < <(tray_icon_rect "$ICON_INDEX")
    note "the icon is at $ICON_L $ICON_T $ICON_R $ICON_B"
}

icon_pixels() { pixels "$ICON_L" "$ICON_T" $((ICON_R - ICON_L)) $((ICON_B - ICON_T)); }

visible_tooltips() {
    local shown
    shown=$(probe tooltip) || return 1
    # "tooltip HWND PID L T R B TEXT": the text is the rest of the line.
    sed -n 's/^tooltip [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* //p' <<<"$shown"
}

# --- the popup -------------------------------------------------------------------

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

popup_visible() { [ "$(probe_get "$TW_FORM_HWND" visible)" = 1 ]; }
popup_hidden() { [ "$(probe_get "$TW_FORM_HWND" visible)" = 0 ]; }
popup_foreground() { [ "$(probe_get "$TW_FORM_HWND" foreground)" = 1 ]; }
popup_background() { [ "$(probe_get "$TW_FORM_HWND" foreground)" = 0 ]; }

# The pointer comes down onto the icon from the desktop above it, as a user's
# would; the icon's first mouse move shows the popup. The hover origin is
# where the cursor was when the program handled that move, which the popup's
# position gives back exactly whenever no edge correction applies.
hover_icon() { # X Y
    local attempt
    popup_hidden || fail "hover_icon: the popup is already shown"
    for attempt in 1 2 3; do
        mouse_move "$1" $(($2 - 200))
        mouse_move "$1" "$2"
        wait_until 10 popup_visible && break
        note "no popup after moving onto the icon (attempt $attempt)"
    done
    popup_visible || fail "hovering the icon at $1 $2 shows no popup"
    read -r POPUP_L POPUP_T _ _ < <(window_rect "$TW_FORM_HWND")
    # shellcheck disable=SC2034 # for the tests
    HOVER_X=$((POPUP_L + 16))
    # shellcheck disable=SC2034
    HOVER_Y=$((POPUP_T + POPUP_HEIGHT + 15))
}

# One pixel column through the middle of the meter: segment a (1 at the top)
# covers window rows 28 + 4a - 2 and 28 + 4a - 1.
meter_pattern() {
    local left top
    read -r left top _ _ < <(window_rect "$TW_FORM_HWND")
    pixels $((left + 12)) $((top + 28)) 1 134 | awk -v top="$((top + 28))" '
        { colour[$2 - top] = $3 }
        END {
            for (a = 1; a <= 33; a++) {
                c = colour[4 * a - 2]
                if (c == "00FF00" || c == "FF0000") s = s "L"
                else if (c == "007F00" || c == "7F0000") s = s "u"
                else s = s "?"
            }
            print s
        }'
}

# The lit segments fill the meter from the bottom: nearest(33 / 100 * P) of
# them, P the position in per cent, each rounded to even on a tie (the tests
# keep clear of ties).
expected_pattern() { # POSITION MAX
    local lit a pattern=
    lit=$(lit_for "$1" "$2")
    for ((a = 1; a <= METER_SEGMENTS; a++)); do
        if ((a > METER_SEGMENTS - lit)); then pattern+=L; else pattern+=u; fi
    done
    echo "$pattern"
}

# --- the simulated device ------------------------------------------------------------


_tray_moved() {
    local now
    now=$(device_current)
    [ -n "$now" ] || return 1
    local moved=$((now - STEP_BASE))
    [ "${moved#-}" -ge "$1" ]
}
wait_steps() { # SECONDS N
    wait_for "$1" "$2 steps from step $STEP_BASE (now $(device_current))" _tray_moved "$2"
}

_tray_still() {
    local a b
    a=$(device_current)
    sleep 0.5
    b=$(device_current)
    [ -n "$a" ] && [ "$a" = "$b" ]
}
wait_device_still() { # SECONDS
    wait_for "$1" "the steps to stop" _tray_still
}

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

step_log_kinds() {
    fakeaudio log | tr -d '\r' | awk '$1 ~ /^VolumeStep/ { n[$1]++ } END { for (k in n) print k, n[k] }' |
        sort
}

# --- icons of other programs ------------------------------------------------------------

OTHER_ICON_PIDS=()
OTHER_ICON_HWNDS=()

_tray_log_has_hwnd() { grep -q '^hwnd 0x' "$1"; }

start_other_icons() { # N
    local i log before
    before=$(tray_icon_count) || fail "the notification area cannot be read"
    for i in $(seq 1 "$1"); do
        log=$TW_ART/other-icon-$i.log
        BENCH_LAUNCH_LOG=$log bench_launch "$TW_PROBE" demo-icon 1800
        OTHER_ICON_PIDS+=("$BENCH_LAUNCHED_PID")
        wait_for 30 "another program's icon" _tray_log_has_hwnd "$log"
        OTHER_ICON_HWNDS+=("$(awk '$1 == "hwnd" { print $2; exit }' "$log")")
        wait_for 30 "another program's icon" _tray_icon_count_is $((before + i))
    done
    at_exit stop_other_icons
}

# Their icons go first, so that no icon is left behind for the next test when
# their processes are ended.
stop_other_icons() {
    local hwnd pid
    for hwnd in "${OTHER_ICON_HWNDS[@]}"; do probe tray-delete "$hwnd" 1 >/dev/null; done
    for pid in "${OTHER_ICON_PIDS[@]}"; do bench_kill "$pid"; done
    OTHER_ICON_HWNDS=()
    OTHER_ICON_PIDS=()
}
