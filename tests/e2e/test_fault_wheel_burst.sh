#!/usr/bin/env bash
# A burst of 1,000 wheel messages at the shown popup, faster than the program
# can step: every one of them becomes exactly one device step, in the order
# posted, none lost, none doubled, and the meter ends on the last one's value.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_fault.sh"

tw_require
fakeaudio_require
burst=1000
max=251
first=20
fakeaudio_reset "$max" "$first"
tw_start_with_icon
fault_hover
wait_value 10 "$(expected_pattern "$first" "$max")" meter_pattern
fault_figures "before the burst"

# One cycle of wheel messages: distance and key flags (MK_LBUTTON 1, MK_SHIFT 4,
# MK_CONTROL 8) with the step each makes. Up, down, up, down, up: one step
# higher per cycle, so the device never meets an end and every message moves it.
cycle=(
    "120 0 up"
    "-120 4 down"
    "240 8 up"
    "-120 0 down"
    "30 1 up"
)
args=()
expected=()
current=$first
for i in $(seq 0 $((burst - 1))); do
    read -r delta keys step <<<"${cycle[i % ${#cycle[@]}]}"
    if [ "$i" -lt "${#cycle[@]}" ]; then args+=("$(wheel_wparam "$delta" "$keys")" 0); fi
    if [ "$step" = up ]; then current=$((current + 1)); else current=$((current - 1)); fi
    expected+=("$step $current")
done

fakeaudio clearlog >/dev/null
started=$(tw_now_ms)
assert_eq "posted $burst" "$(probe postn "$burst" "$TW_FORM_HWND" WM_MOUSEWHEEL "${args[@]}")" "the burst"
# Each step reads the step information, then steps: two calls a message.
_all_steps_made() { [ "$(device_calls)" -ge $((2 * burst)) ]; }
wait_for 120 "the device's $((2 * burst)) calls (at $(device_calls))" _all_steps_made
elapsed=$(($(tw_now_ms) - started))
note "$burst wheel messages stepped in $elapsed ms (the device polled every 0.1 s or so)"

assert_eq "$(printf '%s\n' "${expected[@]}")" "$(step_sequence)" "the device's steps, in order"
assert_eq $((2 * burst)) "$(device_calls)" "the device's calls"
assert_eq "$current" "$(device_current)" "the device's step after the burst"
wait_value 10 "$(expected_pattern "$current" "$max")" meter_pattern
assert_true "the popup still up" -- popup_visible
assert_eq 0 "$(program_dialogs)" "message boxes"
screenshot after-burst
fault_figures "after the burst"

fault_alive "after the burst"
tw_park_pointer
tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
