#!/usr/bin/env bash
# One Tunewell per session. A second tunewell.exe started while one runs
# takes nothing: no icon, no window, no hot keys, no call to the playback
# device. It asks the running one to make itself known and ends at once with
# exit code 0; the running one shows a notification from its icon, saying
# that Tunewell is already running and where its loudspeaker is, and goes on
# as before: the hot keys step, a hover shows the popup.
#
# Then the same with the running one hung (its process stopped): the second
# start does not wait for it, and the notification comes once it runs again.
# Last, two started at once: one runs, the other ends with 0, and the one
# left says it is already running, whichever of them lost the race, and
# whether or not it had its window yet when the other looked for it.
#
# What the icon hands the notification area is read from a stand-in taskbar
# (twprobe stand-in-taskbar pass) in front of Wine's own, which passes every
# request on; Wine's taskbar then shows the notification as a balloon.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_tray.sh"

tw_require
fakeaudio_require
fakeaudio_reset 51 25

# The notification's words, as the program says them.
TITLE='Tunewell is already running'
TEXT='Its loudspeaker is in the notification area by the clock, or behind the ^ (Show hidden icons) there. Rest the pointer on it to see the volume; Alt + NumPad plus or minus changes it from anywhere.'
# NIIF_USER (the icon's own picture) | NIIF_NOSOUND
FLAGS=0x14
# A start that takes nothing ends well within this (in 0.1 to 0.3 s here, on
# a loaded machine); one that waits for a hung first copy (a message sent
# without a time-out, or with one of seconds) does not. The time each start
# took is printed.
SECOND_LIMIT=3

# --- this test's helpers --------------------------------------------------------

# The requests the stand-in has passed on: "add", "modify", ... one a line.
standin_requests() { awk '$1 == "notify" { print $2 }' "$STANDIN_LOG"; }
standin_request_count() { standin_requests | wc -l; }
# The notifications it was handed, one "TITLE|TEXT|FLAGS" line each.
notifications() {
    awk '$1 == "info-title" { sub(/^info-title /, ""); title = $0 }
         $1 == "info-text" { sub(/^info-text /, ""); text = $0 }
         $1 == "info-flags" { print title "|" text "|" $2 }' "$STANDIN_LOG"
}
notification_count() { notifications | wc -l; }
_notifications_at_least() { [ "$(notification_count)" -ge "$1" ]; }
wait_notifications() { # N
    wait_for 20 "notification $1 from the running copy's icon" _notifications_at_least "$1"
}
check_notifications() { # N
    local expected=() i
    for ((i = 0; i < $1; i++)); do expected+=("$TITLE|$TEXT|$FLAGS"); done
    assert_eq "$(printf '%s\n' "${expected[@]}")" "$(notifications)" "the notifications handed over"
}

tunewell_count() { probe pids "$(basename "$TW_EXE")" | wc -l; }

# Starts tunewell.exe once more from inside the prefix and waits for its end:
# SECOND_EXIT, SECOND_MS (from the call that creates the process to its end).
EXE_WIN=
second_start() { # WHAT
    local out
    [ -n "$EXE_WIN" ] || EXE_WIN=$(win_path "$TW_EXE")
    out=$(probe run "$EXE_WIN" "$SECOND_LIMIT") ||
        fail "$1: still running after $SECOND_LIMIT s ($out)"
    SECOND_EXIT=$(awk '$1 == "exit" { print $2 }' <<<"$out")
    SECOND_MS=$(awk '$1 == "ms" { print $2 }' <<<"$out")
    note "$1: ended after $SECOND_MS ms with exit code $SECOND_EXIT"
    assert_eq 0 "$SECOND_EXIT" "$1: exit code"
}

# --- a second start while one runs ----------------------------------------------

tw_start_with_icon
icons=$(tray_icon_count)
standin_start stand-in.log stand-in-taskbar pass 900
calls=$(device_field calls)
[ -n "$calls" ] || fail "the device's call count cannot be read"

second_start "a second start"
wait_notifications 1
hold_value 1 1 notification_count
check_notifications 1
# Nothing but the one modify that carries it: the second start added no icon.
assert_eq modify "$(standin_requests)" "the requests the notification area had"
assert_eq "$icons" "$(tray_icon_count)" "icons after the second start"
assert_eq 1 "$(tunewell_count)" "tunewell.exe processes"
assert_eq "$calls" "$(device_field calls)" "calls to the playback device during the second start"

# Wine's own notification area shows it, by the icon.
_balloon_shown() {
    local tips
    tips=$(visible_tooltips) || return 1
    [[ "$tips" == *"$TEXT"* ]]
}
wait_for 15 "the notification shown by Wine's notification area" _balloon_shown
screenshot notification

# The running copy goes on as before: the hot keys step (the second start
# took none of them), and a hover on its icon shows the popup.
key alt+KP_Add
wait_current 26
key alt+KP_Subtract
wait_current 25
hover_icon $((ICON_L + 2)) $((ICON_T + 9))
screenshot hover-after
tw_park_pointer
wait_for 10 "the popup to go when the pointer leaves" popup_hidden

# --- the running copy hung ------------------------------------------------------

unix_pid=$(tw_unix_pid) || fail "the program's Linux process not found"
kill -STOP "$unix_pid"
at_exit "kill -CONT $unix_pid 2>/dev/null || true"
second_start "a second start while the first is hung"
hold_value 1 1 notification_count
kill -CONT "$unix_pid"
wait_notifications 2
check_notifications 2
key alt+KP_Add
wait_current 26
tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
wait_value 10 $((icons - 1)) tray_icon_count

# --- two started at once --------------------------------------------------------

standin_stop
standin_start stand-in.log stand-in-taskbar pass 900
BENCH_LAUNCH_LOG=$TW_ART/program-a.log BENCH_LAUNCH_CWD=$TW_ART bench_launch "$TW_EXE"
first_pid=$BENCH_LAUNCHED_PID
BENCH_LAUNCH_LOG=$TW_ART/program-b.log BENCH_LAUNCH_CWD=$TW_ART bench_launch "$TW_EXE"
other_pid=$BENCH_LAUNCHED_PID
_one_ended() { ! bench_alive "$first_pid" || ! bench_alive "$other_pid"; }
wait_for 60 "one of the two to end" _one_ended
if bench_alive "$first_pid"; then
    TW_PID=$first_pid ended=$other_pid
else
    TW_PID=$other_pid ended=$first_pid
fi
bench_wait_exit "$ended" 10 || fail "the start that lost did not end"
assert_eq 0 "$BENCH_EXIT_CODE" "exit code of the start that lost"
hold_for 2 "the start that won runs on" tw_running
assert_eq 1 "$(tunewell_count)" "tunewell.exe processes"
TW_WINPID=$(probe pids "$(basename "$TW_EXE")") || fail "no tunewell.exe runs"
tw_wait_windows 60
wait_value 30 "$icons" tray_icon_count
wait_notifications 1
hold_value 1 1 notification_count
check_notifications 1
key alt+KP_Add
wait_current 27
tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
