#!/usr/bin/env bash
# The icon when the taskbar is not ready for it. At sign-in the program can
# start before the taskbar takes icons, or while it is too busy to answer:
# the add fails, and the program tries again every 2 s until the icon is in,
# then stops trying, so that nothing wakes it at idle. A busy taskbar can
# also take an add that it answered with failure; the program then finds its
# icon with a modify and puts no second one in.
#
# Wine's taskbar comes up with the virtual desktop, before any program, and
# cannot be restarted under a running one. So a stand-in taskbar (twprobe
# stand-in-taskbar) goes in front of it: Shell_NotifyIconW talks to the first
# window of the taskbar's class that it finds. The stand-in refuses every
# request until it is closed, as a taskbar that is not there yet; or it passes
# each request on to the real taskbar and answers the add with failure all
# the same, as a busy one.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_tray.sh"

tw_require
fakeaudio_require
fakeaudio_reset 51 25

# --- this test's helpers --------------------------------------------------------

# The requests the stand-in had: "add 0", "modify 1", ... one a line.
standin_requests() { awk '$1 == "notify" { print $2, $3 }' "$STANDIN_LOG"; }
standin_request_count() { standin_requests | wc -l; }
_standin_requests_at_least() { [ "$(standin_request_count)" -ge "$1" ]; }

# Whether the program sleeps all through SECONDS: false at its first wake-up.
tw_sleeps_for() { # LINUX_PID SECONDS
    local before end
    before=$(tw_wakeups "$1")
    end=$(($(tw_now_ms) + $2 * 1000))
    while [ "$(tw_now_ms)" -lt "$end" ]; do
        [ "$(tw_wakeups "$1")" = "$before" ] || return 1
        sleep 0.1
    done
}
icons_are() { [ "$(tray_icon_count)" = "$1" ]; }

mouse_move 640 400
icons_before=$(tray_icon_count) || fail "the notification area cannot be read"

# --- a taskbar that is not there yet -----------------------------------------

standin_start stand-in-refuse.log stand-in-taskbar refuse 600
tw_start
tw_wait_windows 60
probe find TunewellTrayIcon --pid "$TW_WINPID" >/dev/null || fail "the program has no window for its icon"
# The add at start-up and the tries after it: each a modify first, in case
# the add went in after all, then an add.
wait_for 30 "two tries after the failed add" _standin_requests_at_least 5
assert_eq "add 0
modify 0
add 0
modify 0
add 0" "$(standin_requests | head -n 5)" "the requests of the start-up add and two tries"
note "the tries, at these tick counts: $(awk '$1 == "notify" { printf "%s %s, ", $2, $4 }' "$STANDIN_LOG")"
# A try every 2 s, by the program's own clock: an icon within 3 s of the
# taskbar's coming.
longest=$(awk '$1 == "notify" && $2 == "add" { if (last) { gap = $4 - last; if (gap > most) most = gap } last = $4 }
    END { print most + 0 }' "$STANDIN_LOG")
note "the longest time between two tries: $longest ms"
assert_num "$longest" -le 3000 "ms between two tries"
assert_eq "$icons_before" "$(tray_icon_count)" "icons while the taskbar is not there"
wait_for 30 "the popup hidden after start-up" popup_hidden

# The taskbar comes: the next try puts the icon in.
standin_stop
started=$(tw_now_ms)
wait_for 10 "the icon once the taskbar is there" icons_are $((icons_before + 1))
took=$(($(tw_now_ms) - started))
note "the icon was seen ${took} ms after the taskbar came"
ICON_INDEX=$icons_before
read -r ICON_L ICON_T ICON_R ICON_B < <(tray_icon_rect "$ICON_INDEX")

# No more tries once the icon is in: the program sleeps. (A try every 2 s
# would leave no 5 s without a wake-up.)
pid=$(tw_unix_pid) || fail "the program's Linux process not found"
wait_for 30 "5 s without a wake-up once the icon is in" tw_sleeps_for "$pid" 5

# The icon that came late answers: the popup above the cursor, the tooltip.
hover_icon $((ICON_L + 2)) $((ICON_T + 9))
tips=$(retry_output 15 visible_tooltips) || fail "no tooltip over the icon that came late"
printf '%s\n' "$tips" | grep -qxF 'Tunewell\rDouble click for menu.' ||
    fail "the tooltip of the icon that came late: $tips"
tw_park_pointer
wait_for 10 "the popup to go when the pointer leaves" popup_hidden
tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
wait_value 10 "$icons_before" tray_icon_count

# --- a busy taskbar that takes the add but answers it with failure ---------

standin_start stand-in-land.log stand-in-taskbar land 600
tw_start_with_icon
wait_for 30 "the try that finds the icon" _standin_requests_at_least 2
# Nothing after the modify that found it: the tries stopped.
hold_value 5 2 standin_request_count
assert_eq "add 0
modify 1" "$(standin_requests)" "the requests of the add that went in and the try that found it"
assert_eq $((icons_before + 1)) "$(tray_icon_count)" "icons after the add that went in"
pid=$(tw_unix_pid) || fail "the program's Linux process not found"
wait_for 30 "5 s without a wake-up once the icon is in" tw_sleeps_for "$pid" 5
tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
wait_value 10 "$icons_before" tray_icon_count
standin_stop
