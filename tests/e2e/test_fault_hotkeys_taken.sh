#!/usr/bin/env bash
# Hot keys that other programs hold when Tunewell starts: one of them, or
# both. Tunewell starts in silence with whatever it got; a held combination
# keeps going to its holder. When the holders let go later, Tunewell does not
# try again: it keeps the one it got, and a combination it did not get stays
# free for anyone, pressing it steps nothing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_fault.sh"

tw_require
fakeaudio_require

# A holder of Alt+NumPad times: once it has had that key, every key pressed
# before it has been routed.
holder_start alt+multiply
barrier_log=$HOLDER_LOG
barrier() {
    local before
    before=$(holder_presses "$barrier_log")
    key alt+KP_Multiply
    _fault_barrier_passed() { [ "$(holder_presses "$barrier_log")" -gt "$before" ]; }
    wait_for 20 "the keys pressed so far to be routed" _fault_barrier_passed
}

# The two combinations: as twprobe names them, as X presses them, their step.
combos=("alt+subtract alt+KP_Subtract down" "alt+add alt+KP_Add up")
press_both() {
    local combo name keys step
    for combo in "${combos[@]}"; do
        read -r name keys step <<<"$combo"
        key "$keys"
    done
    barrier
}
# The steps expected from pressing both, when the program has the keys named.
steps_for() { # NAME...
    local combo name keys step
    for combo in "${combos[@]}"; do
        read -r name keys step <<<"$combo"
        [[ " $* " == *" $name "* ]] && echo "$step"
    done
}
# tryhotkeys' answer when the keys named are taken.
taken() { # NAME...
    local combo name keys step
    for combo in "${combos[@]}"; do
        read -r name keys step <<<"$combo"
        if [[ " $* " == *" $name "* ]]; then echo "$name 0"; else echo "$name 1"; fi
    done
}

# Each row: the combinations other programs hold at the start.
rows=(
    "alt+subtract alt+add"
    "alt+add"
)
for row in "${rows[@]}"; do
    read -r -a held <<<"$row"
    note "held by other programs at the start: ${held[*]}"
    holders=()
    logs=()
    for name in "${held[@]}"; do
        holder_start "$name"
        holders+=("$HOLDER_PID")
        logs+=("$HOLDER_LOG")
    done
    own=()
    for combo in "${combos[@]}"; do
        read -r name _ _ <<<"$combo"
        [[ " ${held[*]} " == *" $name "* ]] || own+=("$name")
    done

    fakeaudio_reset 51 25
    tw_start_with_icon
    hold_value 1 0 program_dialogs
    assert_eq "$(taken alt+subtract alt+add)" "$(probe tryhotkeys)" "the hot keys, all taken"

    # While held: each holder gets its own, the program the others.
    fakeaudio clearlog >/dev/null
    press_both
    for log in "${logs[@]}"; do assert_eq 1 "$(holder_presses "$log")" "presses at $log"; done
    assert_eq "$(steps_for "${own[@]}")" "$(step_sequence | awk '{ print $1 }')" "steps while held"

    # Let go: the program does not take them up.
    for pid in "${holders[@]}"; do helper_stop "$pid"; done
    assert_eq "$(taken "${own[@]}")" "$(probe tryhotkeys)" "the hot keys after the holders let go"
    fakeaudio clearlog >/dev/null
    press_both
    assert_eq "$(steps_for "${own[@]}")" "$(step_sequence | awk '{ print $1 }')" "steps after the holders let go"
    sleep 2
    assert_eq "$(taken "${own[@]}")" "$(probe tryhotkeys)" "the hot keys two seconds later"
    assert_eq 0 "$(program_dialogs)" "message boxes"

    fault_alive "with ${held[*]} taken"
    fault_figures "with ${held[*]} taken"
    tw_close 30
    assert_eq 0 "$TW_EXIT_CODE" "exit code"
done
