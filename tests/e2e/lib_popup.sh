# shellcheck shell=bash
# Helpers for the whole-program tests of the popup, its meter and the volume
# steps, on top of lib.sh. A test script starts with
#
#   source "$(dirname "$0")/lib_popup.sh"
#
# The popup in window coordinates: 26 x 163 pixels; the meter covers rows
# 28..161, and its segment a (1 = top, 33 = bottom) is drawn on rows 28+4a-2
# and 28+4a-1, columns 2..23, everything else of the meter black; the top 11
# segments are the red zone. Row 162 is the panel's bottom row.
#
# Showing and reading the popup
#   park_cursor                the cursor to a spot away from the icon and the popup's
#                              places, so a start does not begin with a hover
#   tw_start_settled [ARGS]    starts the program and waits until its start-up is over:
#                              the windows exist and the popup was shown and hidden
#   popup_show_at X Y          cursor to (X, Y), then the tray icon's "mouse moved"
#                              callback as the shell sends it: the popup shows at
#                              PlaceNear's place and becomes the foreground window;
#                              POPUP_LEFT, POPUP_TOP
#   popup_hover                the same with the real pointer over the tray icon (the
#                              icon added last); HOVER_X, HOVER_Y: the icon's centre
#   tray_icons                 how many icons the notification area shows
#   popup_visible_is 0|1       the popup's visibility
#   popup_hide                 a mouse move over the meter, posted: hides it at once
#   popup_capture FILE         the popup's screen pixels: 163 lines of 26 RRGGBB
#   meter_reading FILE         33 letters, top segment first: G/g lit/dark lime,
#                              R/r lit/dark red, ? anything else
#   meter_expected LIT         the reading of the popup's meter with LIT segments lit
#   wait_meter LIT [SECONDS]   until the shown popup's meter has LIT segments lit
#   check_popup_window WHEN    the popup's lasting attributes: shape, opacity, top-most,
#                              owner, no taskbar button (WHEN names the moment)
#   step_calls                 the step calls of its log, one word each: up, down,
#                              "up-failed", "down-failed"
#   hot_keys_up_and_back FROM COUNT
#                              Alt+NumPad plus, then minus, pressed for real: the device
#                              and the shown meter one step up from FROM of COUNT, and back
# Messages to the program, through its own loop
#   post_wheel DELTA [KEYS]    WM_MOUSEWHEEL to the popup
#   post_hotkey ID             WM_HOTKEY to the application window
# Message boxes
#   wait_no_dialog [SECONDS]
# Helper programs
#   helper_start LOG ARGS...   starts twprobe.exe ARGS in the background, output to
#                              $TW_ART/LOG; HELPER_PID. Stopped when the test ends.
#   helper_stop PID            stops it now
#   helper_wait LOG LINE [SECONDS]
#                              until that helper has printed LINE (a regular expression
#                              for the whole line)
# The background picture
#   picture_rows               assets/background.bmp: 166 lines of 27 RRGGBB, top first
#   picture_mask               the window region it makes: 163 lines of 26 0/1
#   region_mask                the region read back from the popup, the same way

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

METER_TOP=28
METER_RED_SEGMENTS=11
TRAY_CALLBACK=WM_USER+1
POPUP_LEFT=
POPUP_TOP=
TW_HELPER_PIDS=()

# The helpers end with the test, before lib.sh's own clean-up (which keeps
# its exit code); a failure is pictured while they still run.
popup_on_exit() {
    local rc=$? pid
    if [ "$rc" != 0 ] && [ "$rc" != 77 ] && [ "${#TW_HELPER_PIDS[@]}" != 0 ]; then
        screenshot failure-with-helpers
    fi
    for pid in "${TW_HELPER_PIDS[@]}"; do bench_kill "$pid"; done
    (exit "$rc")
    tw_on_exit
}
trap popup_on_exit EXIT

helper_start() { # LOG ARGS...
    local log=$1
    shift
    BENCH_LAUNCH_LOG=$TW_ART/$log bench_launch "$TW_PROBE" "$@"
    HELPER_PID=$BENCH_LAUNCHED_PID
    TW_HELPER_PIDS+=("$HELPER_PID")
}

helper_stop() { # PID
    local pid kept=()
    bench_kill "$1"
    for pid in "${TW_HELPER_PIDS[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
    TW_HELPER_PIDS=("${kept[@]}")
}

helper_wait() { # LOG LINE [SECONDS]
    _helper_said() { grep -qxE -- "$2" "$TW_ART/$1" 2>/dev/null; }
    wait_for "${3:-20}" "'$2' from the helper ($1)" _helper_said "$1" "$2"
}

# --- showing and reading the popup ---------------------------------------------

park_cursor() {
    mouse_move 1000 100
    wait_value 20 "1000 100" probe cursor
}

popup_visible_is() { [ "$(probe_get "$TW_FORM_HWND" visible)" = "$1" ]; }

tw_start_settled() { # [ARGS]
    tw_start "$@"
    tw_wait_windows 60
    wait_for 20 "the start-up hide" popup_visible_is 0
}

popup_show_at() { # X Y
    wait_for 20 "the popup hidden before showing it" popup_visible_is 0
    mouse_move "$1" "$2"
    wait_value 20 "$1 $2" probe cursor
    local tray
    tray=$(find_window TunewellTrayIcon) || fail "no tray icon window"
    probe post "$tray" "$TRAY_CALLBACK" 0 "$((0x200))" >/dev/null # WM_MOUSEMOVE
    wait_for 20 "the popup shown by the icon's callback" popup_visible_is 1
    wait_value 20 1 probe_get "$TW_FORM_HWND" foreground
    read -r POPUP_LEFT POPUP_TOP _ _ < <(window_rect "$TW_FORM_HWND")
}

popup_hover() {
    wait_for 20 "the popup hidden before hovering" popup_visible_is 0
    local icons=0
    _has_icons() { icons=$(tray_icons); [ "${icons:-0}" -ge 1 ]; }
    wait_for 20 "an icon in the notification area" _has_icons
    read -r HOVER_X HOVER_Y < <(tray_icon_center $((icons - 1))) || fail "no tray icon"
    # A move onto the icon and one more pixel: the shell reports moves only.
    mouse_move "$HOVER_X" "$HOVER_Y"
    mouse_move "$((HOVER_X + 1))" "$HOVER_Y"
    wait_for 20 "the popup shown by hovering the icon" popup_visible_is 1
    wait_value 20 1 probe_get "$TW_FORM_HWND" foreground
    read -r POPUP_LEFT POPUP_TOP _ _ < <(window_rect "$TW_FORM_HWND")
}

tray_icons() { probe tray | awk '$1 == "icons" { print $2 }'; }

popup_hide() {
    # Client point (12, 100) lies on the meter.
    probe post "$TW_FORM_HWND" WM_MOUSEMOVE 0 "$(((100 << 16) | 12))" >/dev/null
    wait_for 20 "the popup hidden by a mouse move over the meter" popup_visible_is 0
}

popup_capture() { # FILE
    import -display "$DISPLAY" -window root \
        -crop "${POPUP_WIDTH}x${POPUP_HEIGHT}+$POPUP_LEFT+$POPUP_TOP" +repage -depth 8 txt:- |
        awk -F '[,: ]+' -v w="$POPUP_WIDTH" -v h="$POPUP_HEIGHT" '
            NR > 1 { for (i = 3; i <= NF; i++) if ($i ~ /^#/) { c[$2, $1] = substr($i, 2, 6); break } }
            END { for (y = 0; y < h; y++) { line = ""
                      for (x = 0; x < w; x++) line = line (x ? " " : "") c[y, x]
                      print line } }' >"$1"
}

meter_reading() { # FILE
    awk -v top="$METER_TOP" -v n="$METER_SEGMENTS" '
        { row[NR - 1] = $0 }
        END {
            out = ""
            for (a = 1; a <= n; a++) {
                letter = ""
                for (r = top + 4 * a - 2; r <= top + 4 * a - 1; r++) {
                    split(row[r], px, " ")
                    for (x = 3; x <= 24; x++) { # columns 2..23
                        c = px[x]
                        l = c == "00FF00" ? "G" : c == "007F00" ? "g" : c == "FF0000" ? "R" : c == "7F0000" ? "r" : "?"
                        if (letter == "") letter = l; else if (letter != l) letter = "?"
                    }
                }
                out = out letter
            }
            print out
        }' "$1"
}

meter_expected() { # LIT
    local a out=
    for ((a = 1; a <= METER_SEGMENTS; a++)); do
        local letter=g
        [ "$a" -le "$METER_RED_SEGMENTS" ] && letter=r
        [ "$a" -gt $((METER_SEGMENTS - $1)) ] && letter=${letter^^}
        out+=$letter
    done
    echo "$out"
}

wait_meter() { # LIT [SECONDS]
    local expected last=
    expected=$(meter_expected "$1")
    _meter_shows() {
        popup_capture "$TW_ART/meter.txt"
        last=$(meter_reading "$TW_ART/meter.txt")
        [ "$last" = "$expected" ]
    }
    wait_until "${2:-20}" _meter_shows ||
        fail "the meter: expected $expected ($1 lit), shows $last"
}

check_popup_window() { # WHEN
    local info app
    info=$(probe info "$TW_FORM_HWND") || fail "$1: the popup window is gone"
    _field() { awk -v k="$1" '$1 == k { sub(/^[^ ]+ /, ""); print; exit }' <<<"$info"; }
    assert_eq "$POPUP_WIDTH $POPUP_HEIGHT" "$(_field size)" "$1: the popup's size"
    assert_eq 1 "$(_field popup)" "$1: a pop-up window"
    assert_eq 1 "$(_field layered)" "$1: layered"
    assert_eq 180 "$(_field alpha)" "$1: opacity"
    assert_eq none "$(_field colorkey)" "$1: no colour key"
    assert_eq 1 "$(_field topmost)" "$1: top-most"
    assert_eq "$TW_APP_HWND" "$(_field owner)" "$1: owned by the application window"
    assert_eq 0 "$(_field taskbar-button)" "$1: the popup's taskbar button"
    app=$(probe info "$TW_APP_HWND")
    [[ "$app" == *$'\nvisible 0\n'* ]] || fail "$1: the application window is shown"
    [[ "$app" == *$'\ntaskbar-button 0'* ]] || fail "$1: the application window has a taskbar button"
    # No other window of the program carries a button either.
    local hwnd
    for hwnd in $(probe list "$TW_WINPID" | awk '$3 == 1 { print $1 }'); do
        assert_eq 0 "$(probe_get "$hwnd" taskbar-button)" "$1: the taskbar button of $hwnd"
    done
    assert_eq "$(picture_mask)" "$(region_mask)" "$1: the window's region"
}

# --- the simulated device --------------------------------------------------------

step_calls() {
    device_log | awk '
        $1 == "VolumeStepUp" { print ($3 == "failed" ? "up-failed" : "up") }
        $1 == "VolumeStepDown" { print ($3 == "failed" ? "down-failed" : "down") }
        $1 == "(fakeaudioctl" { print }'
}

hot_keys_up_and_back() { # FROM COUNT
    key alt+KP_Add
    wait_current $(($1 + 1))
    wait_meter "$(lit_for $(($1 + 1)) "$2")"
    key alt+KP_Subtract
    wait_current "$1"
    wait_meter "$(lit_for "$1" "$2")"
}

# --- messages to the program -------------------------------------------------------

post_once() { # HWND MSG WPARAM WHAT
    probe post "$1" "$2" "$3" 0 >/dev/null || fail "$4 not posted"
}

post_wheel() { # DELTA [KEYS]
    post_once "$TW_FORM_HWND" WM_MOUSEWHEEL "$(wheel_wparam "$1" "${2:-0}")" WM_MOUSEWHEEL
}

post_hotkey() { # ID
    post_once "$TW_APP_HWND" WM_HOTKEY "$1" WM_HOTKEY
}

# --- message boxes -------------------------------------------------------------------

wait_no_dialog() { # [SECONDS]
    wait_value "${1:-20}" 0 program_dialogs
}

# --- the background picture -------------------------------------------------------------

picture_rows() {
    od -An -v -tu1 "$TW_SOURCE_DIR/assets/background.bmp" | awk '
        { for (i = 1; i <= NF; i++) b[n++] = $i }
        function u32(o) { return b[o] + 256 * (b[o + 1] + 256 * (b[o + 2] + 256 * b[o + 3])) }
        END {
            offset = u32(10); w = u32(18); h = u32(22)
            stride = int((w * 3 + 3) / 4) * 4
            for (y = 0; y < h; y++) {          # bottom-up: file row h-1-y is picture row y
                base = offset + (h - 1 - y) * stride
                line = ""
                for (x = 0; x < w; x++)
                    line = line (x ? " " : "") sprintf("%02X%02X%02X", b[base + 3 * x + 2], b[base + 3 * x + 1], b[base + 3 * x])
                print line
            }
        }'
}

picture_mask() {
    picture_rows | awk -v w="$POPUP_WIDTH" -v h="$POPUP_HEIGHT" 'NR <= h {
        line = ""
        for (x = 1; x <= w; x++) line = line ($x == "C0C0C0" ? "0" : "1")
        print line }'
}

region_mask() {
    probe region "$TW_FORM_HWND" --mask "$POPUP_WIDTH" "$POPUP_HEIGHT" | grep -E '^[01]+$'
}
