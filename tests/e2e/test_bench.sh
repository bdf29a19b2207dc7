#!/usr/bin/env bash
# The bench itself, checked with twprobe's own windows so that a failure here
# points at the bench and not at the program: the virtual desktop and its
# notification area, pointer, wheel and keyboard input through X, hot keys,
# message boxes and the screen readings the other tests rely on.
source "$(dirname "$0")/lib.sh"

log_has() { grep -qx -- "$2" "$1"; } # FILE LINE

# The virtual desktop.
assert_contains "desktop 1280 800" "$(probe screen)" "desktop"

# A window of another program in front, with the wheel and a posted wheel message.
BENCH_LAUNCH_LOG=$TW_ART/window.log bench_launch "$TW_PROBE" window 300
window_pid=$BENCH_LAUNCHED_PID
wait_for 20 "the probe's window" log_has "$TW_ART/window.log" "hwnd 0x[0-9a-f]*"
window=$(awk '$1 == "hwnd" { print $2 }' "$TW_ART/window.log")
wait_value 10 1 probe_get "$window" foreground
assert_eq "400 300" "$(window_size "$window")" "window size"
assert_eq "0x0" "$(probe_get "$window" owner)" "owner"
assert_eq 1 "$(probe_get "$window" taskbar-button)" "taskbar button"
assert_eq "FFFFFF" "$(pixel 500 350)" "pixel inside the window"
mouse_move 500 350
wheel_up
wait_for 10 "wheel up reaches the window in front" log_has "$TW_ART/window.log" "wheel 120"
wheel_down
wait_for 10 "wheel down reaches the window in front" log_has "$TW_ART/window.log" "wheel -120"
probe post "$window" WM_MOUSEWHEEL "$(wheel_wparam -240 8)" 0 >/dev/null
wait_for 10 "a posted wheel message" log_has "$TW_ART/window.log" "wheel -240"

# Hot keys: one held by another program is refused to others, and X key
# presses reach its holder whichever window is in front.
BENCH_LAUNCH_LOG=$TW_ART/hold.log bench_launch "$TW_PROBE" hotkey-hold alt+add 300
hold_pid=$BENCH_LAUNCHED_PID
wait_for 20 "the hot key holder" log_has "$TW_ART/hold.log" "registered 1"
tried=$(probe tryhotkeys)
assert_contains "alt+subtract 1" "$tried" "free hot key"
assert_contains "alt+add 0" "$tried" "held hot key"
key alt+KP_Add
wait_for 10 "Alt+NumPad plus reaches its holder" log_has "$TW_ART/hold.log" "hotkey 1"
bench_kill "$hold_pid"
wait_value 10 "alt+subtract 1
alt+add 1" probe tryhotkeys
bench_kill "$window_pid"

# The notification area: an icon appears at the right end of the taskbar,
# which takes the bottom 20 rows out of the work area, and the pointer over
# it reaches its owner as callbacks.
BENCH_LAUNCH_LOG=$TW_ART/demo-icon.log bench_launch "$TW_PROBE" demo-icon 300
demo_pid=$BENCH_LAUNCHED_PID
wait_for 20 "an icon in the notification area" tray_icon_center
tray=$(probe tray)
assert_contains "visible 1" "$tray" "taskbar"
assert_contains "rect 0 780 1280 800" "$tray" "taskbar"
assert_contains "icons 1" "$tray" "icons"
assert_eq "1270 790" "$(tray_icon_center)" "icon centre"
assert_contains "workarea 0 0 1280 780" "$(probe screen)" "work area"
mouse_move 1270 790
wait_for 10 "hovering the icon" log_has "$TW_ART/demo-icon.log" "callback WM_MOUSEMOVE"
tip=$(retry_output 10 probe tooltip) || fail "no tooltip over the icon"
assert_contains 'Probe\rsecond line' "$tip" "tooltip"
screenshot tooltip
mouse_click 1
wait_for 10 "a click on the icon" log_has "$TW_ART/demo-icon.log" "callback WM_LBUTTONUP"
xdotool click --repeat 2 --delay 80 1
wait_for 10 "a double-click on the icon" log_has "$TW_ART/demo-icon.log" "callback WM_LBUTTONDBLCLK"
mouse_down 3
mouse_up 3
wait_for 10 "the right button on the icon" log_has "$TW_ART/demo-icon.log" "callback WM_RBUTTONUP"

# A pop-up menu is found with its rectangle (its items cannot be read from
# another process under Wine) and answers its access keys once the pointer is
# over it.
read -r ml mt mr mb < <(menu_rect) || fail "no pop-up menu after a right click on the icon"
assert_num "$ml" -le 1270 "menu left edge"
assert_num "$mr" -ge 1270 "menu right edge"
assert_num "$mb" -le 800 "menu bottom edge"
screenshot menu
menu_key x
wait_for 10 "Exit chosen from the menu by its access key" log_has "$TW_ART/demo-icon.log" "menu 3"
mouse_move 640 400
bench_kill "$demo_pid"

# Message boxes: caption, text, icon and buttons read from another process.
BENCH_LAUNCH_LOG=$TW_ART/msgbox.log bench_launch "$TW_PROBE" show-msgbox Tunewell 'One\rTwo.' 16
box_pid=$BENCH_LAUNCHED_PID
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
