#!/usr/bin/env bash
# The session ends (log-off or shutdown) as the system ends it: first
# WM_QUERYENDSESSION to every top-level window of the program, then, since
# none objects, WM_ENDSESSION with a true wParam to each. The program lets the
# session end, its icon leaves the notification area and the process ends
# with exit code 0 at once, without hanging, whatever the order of its windows
# and whatever it is doing: idle, with the popup up, with a report open.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_fault.sh"

tw_require
fakeaudio_require

# The program's top-level windows, in the order the system lists them.
program_windows() { probe list "$TW_WINPID" | awk '{ print $1, $4 }'; }
_fault_ended() { ! tw_running; }

# Each row: what the program is doing, and which of its windows hears the
# end of the session first (the others follow in the system's order).
rows=(
    "idle -"
    "idle TunewellApplication"
    "idle TunewellTrayIcon"
    "hover -"
    "report TunewellApplication"
    "report TunewellTrayIcon"
)
for row in "${rows[@]}"; do
    read -r doing first <<<"$row"
    note "the session ends: program $doing, first to hear it: $first"
    fakeaudio_reset 51 25
    icons_before=$(tray_icon_count) || fail "the notification area cannot be read"
    tw_start_with_icon
    case "$doing" in
        hover) fault_hover ;;
        report)
            # A step while the device is gone: its report stays open.
            fakeaudio fail gone >/dev/null || fail "fakeaudioctl fail gone"
            post_hotkey 1
            wait_value 20 1 program_dialogs
            ;;
    esac
    fault_figures "before the end of the session ($doing)"

    windows=$(program_windows)
    if [ "$first" != - ]; then
        windows=$(awk -v c="$first" '$2 == c' <<<"$windows"; awk -v c="$first" '$2 != c' <<<"$windows")
    fi
    [ -n "$windows" ] || fail "no windows of the program"
    while read -r hwnd class; do
        answer=$(probe send "$hwnd" WM_QUERYENDSESSION 0 0) || fail "no answer from $class $hwnd: $answer"
        [ "$answer" != "result 0" ] || fail "$class $hwnd refuses the end of the session"
    done <<<"$windows"
    fault_alive "after WM_QUERYENDSESSION"
    winpid=$TW_WINPID
    told=0
    started=$(tw_now_ms)
    while read -r hwnd class; do
        # Once the program has ended, the rest go unanswered, as they would.
        tw_running || break
        told=$((told + 1))
        if ! probe send "$hwnd" WM_ENDSESSION 1 0 >/dev/null; then
            wait_until 10 _fault_ended || fail "$class $hwnd did not answer WM_ENDSESSION"
        fi
    done <<<"$windows"
    tw_wait_exit 10 || fail "the program still runs 10 s after WM_ENDSESSION"
    note "the program ended $(($(tw_now_ms) - started)) ms after the first WM_ENDSESSION," \
        "$told of its $(wc -l <<<"$windows") windows told"
    assert_eq 0 "$TW_EXIT_CODE" "exit code"
    wait_value 10 "$icons_before" tray_icon_count
    assert_eq "" "$(probe list "$winpid")" "windows left behind"
    fakeaudio ok >/dev/null
done
