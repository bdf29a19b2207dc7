#!/usr/bin/env bash
# Odd input changes nothing, or does only what the message rules say:
# hot-key messages with ids no one registered step down (only id 1 steps up);
# wheel messages read wParam as one signed number, so a zero distance steps up
# with any key flag and down with none; icon callbacks with mouse messages the
# icon does not know do nothing at all; a flood of mouse moves over the icon
# while the popup is up neither moves the popup nor the place its hover is
# measured from; a flood of notification-area announcements leaves one icon.
# (A double-click while the About box is open is test_menu_commands.sh's.)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_fault.sh"

tw_require
fakeaudio_require
max=100
level=50
fakeaudio_reset "$max" "$level"
tw_start_with_icon
app=$TW_APP_HWND
fault_hover
read -r popup_rect < <(window_rect "$TW_FORM_HWND")

# --- hot-key ids and wheel words: each row the window, the message, wParam, the step.
rules=(
    "app WM_HOTKEY 0 down"
    "app WM_HOTKEY 1 up"
    "app WM_HOTKEY 2 down"
    "app WM_HOTKEY 3 down"
    "app WM_HOTKEY 16 down"
    "app WM_HOTKEY 0xBFFF down"
    "app WM_HOTKEY 0xC000 down"
    "app WM_HOTKEY 0x7FFFFFFF down"
    "app WM_HOTKEY -1 down"
    "app WM_HOTKEY -2 down"
    "form WM_HOTKEY 5 down"
    "tray WM_HOTKEY 1 up"
    "form WM_MOUSEWHEEL $(wheel_wparam 0 0) down"
    "form WM_MOUSEWHEEL $(wheel_wparam 0 0x01) up"
    "form WM_MOUSEWHEEL $(wheel_wparam 0 0x02) up"
    "form WM_MOUSEWHEEL $(wheel_wparam 0 0x04) up"
    "form WM_MOUSEWHEEL $(wheel_wparam 0 0x08) up"
    "form WM_MOUSEWHEEL $(wheel_wparam 0 0x10) up"
    "form WM_MOUSEWHEEL $(wheel_wparam 0 0x20) up"
    "form WM_MOUSEWHEEL $(wheel_wparam 0 0x40) up"
    "form WM_MOUSEWHEEL $(wheel_wparam 0 0x7F) up"
    "form WM_MOUSEWHEEL $(wheel_wparam 0 0xFFFF) up"
    "form WM_MOUSEWHEEL $(wheel_wparam 1 0) up"
    "form WM_MOUSEWHEEL $(wheel_wparam -1 0x7F) down"
    "form WM_MOUSEWHEEL $(wheel_wparam -32768 0xFFFF) down"
    "form WM_MOUSEWHEEL $(wheel_wparam 32767 0) up"
    "app WM_MOUSEWHEEL $(wheel_wparam 0 0) down"
    "tray WM_MOUSEWHEEL $(wheel_wparam 0 0x04) up"
)
declare -A window=([app]=$app [form]=$TW_FORM_HWND [tray]=$TW_TRAY_HWND)
fakeaudio clearlog >/dev/null
expected=()
current=$level
for rule in "${rules[@]}"; do
    read -r target message wparam step <<<"$rule"
    probe post "${window[$target]}" "$message" "$wparam" 0 >/dev/null || fail "$rule: not posted"
    if [ "$step" = up ]; then current=$((current + 1)); else current=$((current - 1)); fi
    expected+=("$step $current")
done
_fault_steps_made() { [ "$(step_sequence | wc -l)" -ge "${#rules[@]}" ]; }
wait_for 30 "a step for each of the ${#rules[@]} messages" _fault_steps_made
assert_eq "$(printf '%s\n' "${expected[@]}")" "$(step_sequence)" "the steps of the odd messages"
wait_value 10 "$(expected_pattern "$current" "$max")" meter_pattern
assert_eq 0 "$(program_dialogs)" "message boxes"
fault_figures "after ${#rules[@]} odd hot-key and wheel messages"

# --- a flood of mouse moves over the icon while the popup is up. The pointer
# rests 12 pixels left of where the hover began; a move that took the hover's
# origin along would put it there.
calls=$(device_calls)
assert_eq "posted 1000" "$(probe postn 1000 "$TW_TRAY_HWND" WM_USER+1 0 "$((0x200))")" "the flood"
# Posted after the flood, the hot key's step comes after every move in it.
probe post "$app" WM_HOTKEY 1 0 >/dev/null
current=$((current + 1))
wait_current "$current" 30
assert_eq "$popup_rect" "$(window_rect "$TW_FORM_HWND")" "the popup's place after the flood"
assert_true "the popup up after the flood" -- popup_visible
# 8 pixels right of the origin is 20 from where the flood found the pointer:
# the popup stays only if the hover is still measured from the origin.
mouse_move $((HOVER_X + 8)) "$HOVER_Y"
hold_for 1.5 "the popup 8 pixels from where the hover began" popup_visible
mouse_move $((HOVER_X - 18)) "$HOVER_Y"
wait_for 10 "the popup to go 18 pixels from where the hover began" popup_hidden
fault_figures "after 1000 mouse moves over the icon"

# --- icon callbacks with mouse messages the icon does not know, sent one by
# one while the popup is hidden: no popup, no menu, no message, no step, no
# hold (a tick would step).
tw_park_pointer
calls=$(device_calls)
unknown=(
    0x0000 0x007B 0x020A 0x020B 0x020C 0x020D 0x020E 0x02A1 0x02A3
    0x0400 0x0401 0x0402 0x0403 0x0404 0x0405 0x0406 0x0407 0xFFFF
)
for mouse in "${unknown[@]}"; do
    answer=$(probe send "$TW_TRAY_HWND" WM_USER+1 0 "$mouse") || fail "callback $mouse: no answer ($answer)"
    assert_true "the popup hidden after callback $mouse" -- popup_hidden
    assert_false "a menu open after callback $mouse" -- probe menu
    assert_eq 0 "$(program_dialogs)" "message boxes after callback $mouse"
done
sleep 0.5
assert_eq "$calls" "$(device_calls)" "the device's calls after ${#unknown[@]} unknown callbacks"
# The icon answers as before.
probe send "$TW_TRAY_HWND" WM_USER+1 0 "$((0x200))" >/dev/null
wait_for 10 "the popup shown by a known callback" popup_visible
# Posted over the meter, a mouse move hides it again.
probe post "$TW_FORM_HWND" WM_MOUSEMOVE 0 "$(((100 << 16) | 12))" >/dev/null
wait_for 10 "the popup hidden by a move over the meter" popup_hidden

# --- the notification area announced anew, twenty times over: one icon, and
# it answers.
icons=$(tray_icon_count)
for _ in $(seq 1 20); do probe broadcast-taskbarcreated >/dev/null || fail "TaskbarCreated not posted"; done
hold_value 1.5 "$icons" tray_icon_count
probe send "$TW_TRAY_HWND" WM_USER+1 0 "$((0x200))" >/dev/null
wait_for 10 "the popup shown after the announcements" popup_visible
assert_eq "$calls" "$(device_calls)" "the device's calls"
assert_eq 0 "$(program_dialogs)" "message boxes"

fault_alive "after the odd input"
fault_figures "at the end"
tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
