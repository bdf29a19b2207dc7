#!/usr/bin/env bash
# The bench itself, checked with twprobe's own windows so that a failure here
# points at the bench and not at the program: the virtual desktop and its
# notification area, pointer, wheel and keyboard input through X, hot keys,
# message boxes, the screen readings the other tests rely on, and a crash
# that ends its program at once.
source "$(dirname "$0")/lib.sh"

# The virtual desktop.
assert_contains "desktop 1280 800" "$(probe screen)" "desktop"

# A program that crashes ends at once and fails: no crash dialog of Wine's
# debugger holds it until the test's time-out.
crash_started=$(tw_now_ms)
crash_rc=0
timeout 60 wine "$TW_PROBE" crash >"$TW_ART/crash.log" 2>&1 || crash_rc=$?
[ "$crash_rc" != 124 ] || fail "a crashing program still ran after 60 s: Wine's crash debugger holds it"
assert_num "$crash_rc" -ne 0 "exit code of a crashing program"
note "a crashing program ended in $(($(tw_now_ms) - crash_started)) ms with exit code $crash_rc"

# A window of another program in front, with the wheel and a posted wheel message.
helper_start window.log window 300
window_pid=$HELPER_PID
helper_wait window.log "hwnd 0x[0-9a-f]*"
window=$(awk '$1 == "hwnd" { print $2 }' "$TW_ART/window.log")
wait_value 10 1 probe_get "$window" foreground
assert_eq "400 300" "$(window_size "$window")" "window size"
assert_eq "0x0" "$(probe_get "$window" owner)" "owner"
assert_eq 1 "$(probe_get "$window" taskbar-button)" "taskbar button"
assert_eq "FFFFFF" "$(pixel 500 350)" "pixel inside the window"
mouse_move 500 350
wheel_up
helper_wait window.log "wheel 120" 10
wheel_down
helper_wait window.log "wheel -120" 10
probe post "$window" WM_MOUSEWHEEL "$(wheel_wparam -240 8)" 0 >/dev/null
helper_wait window.log "wheel -240" 10

# Hot keys: one held by another program is refused to others, and X key
# presses reach its holder whichever window is in front.
holder_start alt+add
tried=$(probe tryhotkeys)
assert_contains "alt+subtract 1" "$tried" "free hot key"
assert_contains "alt+add 0" "$tried" "held hot key"
key alt+KP_Add
helper_wait "$HOLDER_LOG" "hotkey 1" 10
helper_stop "$HOLDER_PID"
wait_value 10 "alt+subtract 1
alt+add 1" probe tryhotkeys
helper_stop "$window_pid"

# The notification area: an icon appears at the right end of the taskbar,
# which takes the bottom 20 rows out of the work area, and the pointer over
# it reaches its owner as callbacks.
helper_start demo-icon.log demo-icon 300
demo_pid=$HELPER_PID
wait_for 20 "an icon in the notification area" tray_icon_center
tray=$(probe tray)
assert_contains "visible 1" "$tray" "taskbar"
assert_contains "rect 0 780 1280 800" "$tray" "taskbar"
assert_contains "icons 1" "$tray" "icons"
assert_eq "1270 790" "$(tray_icon_center)" "icon centre"
assert_contains "workarea 0 0 1280 780" "$(probe screen)" "work area"
mouse_move 1270 790
helper_wait demo-icon.log "callback WM_MOUSEMOVE" 10
tip=$(retry_output 10 probe tooltip) || fail "no tooltip over the icon"
assert_contains 'Probe\rsecond line' "$tip" "tooltip"
screenshot tooltip
mouse_click 1
helper_wait demo-icon.log "callback WM_LBUTTONUP" 10
xdotool click --repeat 2 --delay 80 1
helper_wait demo-icon.log "callback WM_LBUTTONDBLCLK" 10
mouse_down 3
mouse_up 3
helper_wait demo-icon.log "callback WM_RBUTTONUP" 10

# A pop-up menu is found with its rectangle (its items cannot be read from
# another process under Wine) and answers its access keys once the pointer is
# over it.
read -r ml _ mr mb < <(menu_rect) || fail "no pop-up menu after a right click on the icon"
assert_num "$ml" -le 1270 "menu left edge"
assert_num "$mr" -ge 1270 "menu right edge"
assert_num "$mb" -le 800 "menu bottom edge"
screenshot menu
menu_key x
helper_wait demo-icon.log "menu 3" 10
tw_park_pointer
helper_stop "$demo_pid"

# Message boxes: caption, text, icon and buttons read from another process.
helper_start msgbox.log show-msgbox Tunewell 'One\rTwo.' 16
box_pid=$HELPER_PID
box=$(probe msgbox --exe twprobe.exe --wait 20) || fail "no message box"
assert_contains "count 1" "$box" "message boxes"
assert_contains "caption Tunewell" "$box" "message box"
assert_contains 'text One\rTwo.' "$box" "message box"
assert_contains "icon error" "$box" "message box"
assert_contains "button OK" "$box" "message box"
probe press OK --exe twprobe.exe >/dev/null || fail "could not press OK"
bench_wait_exit "$box_pid" 20 || fail "the message box did not close"
assert_contains "result 1" "$(cat "$TW_ART/msgbox.log")" "message box result"
note "bench checked"
