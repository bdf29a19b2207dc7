#!/usr/bin/env bash
# Tunewell at other display scales, in a Wine prefix of its own (so the other
# tests keep 96 pixels per inch): the prefix's LogPixels, then a restart of its
# Wine server, brings the desktop and every program up at that DPI. Wine gives
# every process that DPI, so this shows what the per-monitor-aware program
# draws at each scale (not how Windows stretches a program that is not aware).
#
# At 144 (150 %): a stand-in taskbar in front of the real one measures the
# icon the program hands over (24 pixels), and reads its pixels: exactly the
# program's own reduction of the icon's 32-pixel image (twiconref), not an
# image the system scaled; the same also when "TaskbarCreated" comes
# with the icon still in, which is then modified, not added; a real hover shows the popup at 2x,
# 52 x 326, its region the design's key-colour cut with each pixel a 2 x 2
# block; on the screen the popup is the 96-DPI picture of the same volume
# enlarged block for block; the hover's radius is 26 pixels (300 x 1.5^2 =
# 675): 25 to the side keeps it up, 26 hides it. At 192 (200 %) the icon is
# the 32-pixel image itself and the popup again 52 x 326; at 120 (125 %) the
# icon is the 32-pixel image reduced to 20 and the popup 26 x 163. At 240
# (250 %) the start-up show, 78 pixels wide, lies wholly left of the screen,
# and the icon is the 48-pixel image reduced to 40. One program start per
# scale.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_popup.sh"

tw_require
fakeaudio_require

BENCH_PREFIX=$TW_BUILD_DIR/prefix-scale
bench_env
scale_prefix_stop() { wineserver -k >/dev/null 2>&1 || true; timeout 30 wineserver -w >/dev/null 2>&1 || true; }
at_exit scale_prefix_stop
bench_prepare_prefix || fail "the prefix $BENCH_PREFIX could not be made"
bench_register_fakeaudio || fail "the simulated device could not be registered in $BENCH_PREFIX"

# The prefix at DPI, its desktop up, the device at step 30 of 50, the stand-in
# taskbar in front and the program started with its icon in.
start_at_dpi() { # DPI
    bench_wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >/dev/null 2>&1 || fail "LogPixels $1 not set"
    for pid in "${BENCH_PIDS[@]}"; do bench_kill "$pid"; done
    scale_prefix_stop
    bench_start_desktop || fail "the desktop did not come up at $1 DPI"
    # Off the notification area: the pointer left on the last run's icon
    # would hover the new one as it appears, and move the popup from its
    # start-up place.
    tw_park_pointer
    fakeaudio_reset 50 30
    helper_start "stand-in-$1.log" stand-in-taskbar pass 600
    STAND_IN_LOG=$HELPER_LOG
    helper_wait "$STAND_IN_LOG" 'hwnd .*'
    tw_start_with_icon
    note "at $1 DPI the icon is at $ICON_L $ICON_T $ICON_R $ICON_B"
}

# The size of the last icon the program handed to the taskbar.
handed_icon() { awk '$1 == "icon" { s = $2 " " $3 } END { if (s == "") exit 1; print s }' "$STAND_IN_LOG"; }

# The last icon handed over, pixel for pixel, against the program's reduction
# of the icon file's FROM-pixel image to SIZE.
check_handed_pixels() { # SIZE FROM WHAT
    local want got wrong
    want=$(icon_reference "$1" "$2") || fail "twiconref made no $1-pixel icon from the $2-pixel image"
    got=$(awk '$1 == "pixels" { s = $0 } END { print s }' "$STAND_IN_LOG")
    [ -n "$got" ] || fail "the stand-in taskbar read no pixels of the icon ($3)"
    wrong=$(awk -v a="$want" -v b="$got" 'BEGIN { n = split(a, x, / /); m = split(b, y, / /)
        if (n != m) { print "sizes differ: " x[2] "x" x[3] " and " y[2] "x" y[3]; exit }
        for (i = 4; i <= n; i++) if (x[i] != y[i]) { d++; if (d <= 3) s = s " pixel " i - 4 ": " x[i] " wanted, " y[i] }
        if (d) print d " pixels differ," s }')
    [ -z "$wrong" ] || fail "$3: $wrong"
    note "$3: the $2-pixel image at $1 pixels, pixel for pixel"
}

# A real hover on the icon's left part: the popup's outer size.
hover_size() {
    hover_icon $((ICON_L + 2)) $(((ICON_T + ICON_B) / 2))
    window_size "$TW_FORM_HWND"
}

# Each character and each line of a mask, or each value of a picture, K times.
enlarge() { # K
    awk -v k="$1" '{ line = ""; n = split($0, v, / /)
        if (n > 1) { for (i = 1; i <= n; i++) for (j = 0; j < k; j++) line = line (line == "" ? "" : " ") v[i] }
        else { for (i = 1; i <= length($0); i++) for (j = 0; j < k; j++) line = line substr($0, i, 1) }
        for (j = 0; j < k; j++) print line }'
}

# --- 150 % -------------------------------------------------------------------
start_at_dpi 144
wait_value 20 "24 24" handed_icon
check_handed_pixels 24 32 "the icon at 150 %"

# "TaskbarCreated" with the icon still in, as after a change of scale: the
# icon is modified in place, at the size of now, and not added again.
lines_before=$(wc -l <"$STAND_IN_LOG")
probe broadcast-taskbarcreated "$TW_WINPID" >/dev/null || fail "TaskbarCreated not posted"
new_requests() { tail -n +"$((lines_before + 1))" "$STAND_IN_LOG" | awk '$1 == "notify" { print $2, $3 }' | tr '\n' ';'; }
wait_value 10 "modify 1;" new_requests
hold_value 1 "modify 1;" new_requests
assert_eq "24 24" "$(handed_icon)" "the icon handed over again"
check_handed_pixels 24 32 "the icon handed over again"
assert_eq "52 326" "$(hover_size)" "the popup's outer size after a hover at 144 DPI"
hover_x=$((ICON_L + 2))
hover_y=$(((ICON_T + ICON_B) / 2))
assert_eq "$(picture_mask | enlarge 2)" \
    "$(probe region "$TW_FORM_HWND" --mask 52 326 | grep -E '^[01]+$')" "the region at 2x"

# The hover's radius: 25 pixels along the taskbar keeps the popup up (625 is
# within 675; at 96 DPI it would end at 18), 26 pixels ends it.
mouse_move $((hover_x - 25)) "$hover_y"
hold_for 1 "the popup up 25 pixels from where the hover began" popup_visible
mouse_move $((hover_x - 26)) "$hover_y"
wait_for 10 "the popup hidden 26 pixels from where the hover began" popup_hidden

# The popup on the screen against the 96-DPI picture of the same volume,
# block for block: the cursor (moved for real) where no tooltip covers it.
popup_show_at 400 400
desktop=$(pixel $((POPUP_L - 20)) $((POPUP_T + 10)))
face=$(probe syscolor 15) || fail "no button face colour"
popup_expected "$desktop" "$face" "$(expected_pattern 30 50 --zones)" | enlarge 2 \
    >"$TW_ART/popup-expected-2x.txt"
popup_as_expected_2x() {
    POPUP_WIDTH=52 POPUP_HEIGHT=326 popup_capture "$TW_ART/popup-2x.txt"
    differences=$(picture_differences "$TW_ART/popup-expected-2x.txt" "$TW_ART/popup-2x.txt")
    [ -z "$differences" ]
}
wait_until 20 popup_as_expected_2x ||
    fail "the popup at 2x differs from the 96-DPI picture enlarged in $(wc -l <<<"$differences") pixels, first: $(head -n 5 <<<"$differences" | tr '\n' ';')"
import -display "$DISPLAY" -window root -crop "72x346+$((POPUP_L - 10))+$((POPUP_T - 10))" \
    +repage png:- | convert png:- -scale 400% "$TW_ART/popup-2x.png" &&
    note "picture of the popup at 150 %: $TW_ART/popup-2x.png"
popup_hide
tw_close 30

# --- 200 % and 125 % ---------------------------------------------------------
start_at_dpi 192
wait_value 20 "32 32" handed_icon
check_handed_pixels 32 32 "the icon at 200 %"
assert_eq "52 326" "$(hover_size)" "the popup's outer size after a hover at 192 DPI"
tw_close 30

start_at_dpi 120
wait_value 20 "20 20" handed_icon
check_handed_pixels 20 32 "the icon at 125 %"
assert_eq "26 163" "$(hover_size)" "the popup's outer size after a hover at 120 DPI"
tw_close 30

# --- 250 % -------------------------------------------------------------------
# The start-up show, 3x the design at 78 pixels wide, where it was shown and
# hidden again: its right edge at or left of the virtual screen's left edge,
# so no pixel of it was on any monitor.
start_at_dpi 240
read -r form_l _ form_r _ < <(window_rect "$TW_FORM_HWND")
virtual_l=$(probe screen | awk '$1 == "virtual" { print $2 }')
note "the start-up show at $form_l..$form_r, the virtual screen from $virtual_l"
assert_eq 78 $((form_r - form_l)) "the start-up show's width at 240 DPI"
assert_num "$form_r" -le "$virtual_l" "the start-up show's right edge against the screen's left"
wait_value 20 "40 40" handed_icon
check_handed_pixels 40 48 "the icon at 250 %"
tw_close 30
