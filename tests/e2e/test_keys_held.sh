#!/usr/bin/env bash
# A hot key that another program holds when Tunewell starts is passed over in
# silence: no message, the combination keeps going to its holder, and the
# other combination steps the volume as usual.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_popup.sh"

tw_require
fakeaudio_require

# The combination held (as the holder names it and as it is pressed), the
# other one's keys and its step.
while read -r held held_keys free_keys free_step; do
    note "another program holds $held"
    holder_start "$held"
    fakeaudio_reset 51 25
    tw_park_pointer
    # The loop shows and hides the popup only after the start-up is done, so a
    # report made at start-up would be open by now.
    tw_start_with_icon
    assert_eq 0 "$(program_dialogs)" "message boxes at start-up"
    assert_eq "alt+subtract 0
alt+add 0" "$(probe tryhotkeys)" "the hot keys taken (one by each program)"

    key "$held_keys"
    wait_value 20 1 holder_presses "$HOLDER_LOG"
    key "$free_keys"
    if [ "$free_step" = up ]; then after=26; else after=24; fi
    wait_current "$after"
    # The program takes the icon's callback after any hot key the held
    # combination could have brought it.
    popup_show_at 400 400
    assert_eq "$free_step $after" "$(step_sequence)" "the steps made"
    wait_value 20 "$(expected_pattern "$after" 51)" meter_pattern
    assert_eq 0 "$(program_dialogs)" "message boxes"

    tw_close 30
    assert_eq 0 "$TW_EXIT_CODE" "exit code"
    helper_stop "$HOLDER_PID"
done <<'EOF'
alt+subtract alt+KP_Subtract alt+KP_Add up
alt+add alt+KP_Add alt+KP_Subtract down
EOF
