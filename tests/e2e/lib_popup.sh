# shellcheck shell=bash
# Helpers for the whole-program tests of the popup, its picture and the volume
# steps it shows, on top of lib.sh:
#
#   source "$(dirname "$0")/lib.sh"
#   source "$(dirname "$0")/lib_popup.sh"
#
# The popup's geometry is lib.sh's (POPUP_WIDTH, METER_TOP, ...); row 162 is
# the panel's bottom row.
#
# Showing the popup without the icon
#   popup_show_at X Y          cursor to (X, Y), then the tray icon's "mouse moved"
#                              callback as the shell sends it: the popup shows at
#                              PlaceNear's place and becomes the foreground window;
#                              POPUP_L, POPUP_T
#   popup_hide                 a mouse move over the meter, posted: hides it at once
#   check_popup_window WHEN    the popup's lasting attributes: shape, opacity, top-most,
#                              owner, no taskbar button (WHEN names the moment)
# The volume steps
#   hot_keys_up_and_back FROM COUNT
#                              Alt+NumPad plus, then minus, pressed for real: the device
#                              and the shown meter one step up from FROM of COUNT, and back
# The background picture
#   picture_rows               assets/background.bmp: 166 lines of 27 RRGGBB, top first
#   picture_mask               the window region it makes: 163 lines of 26 0/1
#   region_mask                the region read back from the popup, the same way
#   popup_expected DESKTOP FACE ZONES
#                              what the shown popup must put on the screen at 96 DPI, as
#                              popup_capture writes it: the picture, silver as DESKTOP,
#                              the meter as expected_pattern's --zones letters ZONES, the
#                              transparent black as FACE
#   picture_differences WANT GOT  "(x, y) want != got" for each pixel two such files differ in

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

TRAY_CALLBACK=WM_USER+1

# --- showing the popup without the icon ---------------------------------------

popup_show_at() { # X Y
    wait_for 20 "the popup hidden before showing it" popup_hidden
    mouse_move "$1" "$2"
    wait_value 20 "$1 $2" probe cursor
    local tray
    tray=$(find_window TunewellTrayIcon) || fail "no tray icon window"
    probe post "$tray" "$TRAY_CALLBACK" 0 "$((0x200))" >/dev/null # WM_MOUSEMOVE
    wait_for 20 "the popup shown by the icon's callback" popup_visible
    wait_for 20 "the popup in the foreground" popup_foreground
    read -r POPUP_L POPUP_T _ _ < <(window_rect "$TW_FORM_HWND")
}

popup_hide() {
    # Client point (12, 100) lies on the meter.
    probe post "$TW_FORM_HWND" WM_MOUSEMOVE 0 "$(((100 << 16) | 12))" >/dev/null
    wait_for 20 "the popup hidden by a mouse move over the meter" popup_hidden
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

# --- the volume steps ---------------------------------------------------------

hot_keys_up_and_back() { # FROM COUNT
    key alt+KP_Add
    wait_current $(($1 + 1))
    wait_value 20 "$(expected_pattern $(($1 + 1)) "$2")" meter_pattern
    key alt+KP_Subtract
    wait_current "$1"
    wait_value 20 "$(expected_pattern "$1" "$2")" meter_pattern
}

# --- the background picture ---------------------------------------------------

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

popup_expected() { # DESKTOP FACE ZONES
    picture_rows | awk -v desktop="$1" -v face="$2" -v meter="$3" \
        -v top="$METER_TOP" -v w="$POPUP_WIDTH" -v h="$POPUP_HEIGHT" '
        function colour(letter) {
            return letter == "G" ? "00FF00" : letter == "g" ? "007F00" : letter == "R" ? "FF0000" : "7F0000"
        }
        NR > h { exit }
        {
            y = NR - 1
            line = ""
            for (x = 0; x < w; x++) {
                c = $(x + 1)
                if (c == "C0C0C0") c = desktop                        # cut away
                else if (y > top && y < top + 134) {                  # the meter over the picture
                    r = y - top; a = int((r + 2) / 4)
                    c = (r % 4 >= 2 && x >= 2 && x <= 23) ? colour(substr(meter, a, 1)) : "000000"
                } else if (c == "000000") c = face                    # transparent black
                line = line (x ? " " : "") c
            }
            print line
        }'
}

picture_differences() { # WANT GOT
    paste -d '\n' "$1" "$2" | awk '
        NR % 2 == 1 { n = split($0, want, " "); next }
        { split($0, got, " "); y = (NR / 2) - 1
          for (x = 1; x <= n; x++) if (want[x] != got[x]) print "(" x - 1 ", " y ") " want[x] " != " got[x] }'
}
