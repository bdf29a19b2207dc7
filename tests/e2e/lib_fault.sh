# shellcheck shell=bash
# Helpers for the fault suite (test_fault_*.sh): the program under bursts,
# failures and odd input, each case ending with the program alive (or ended
# with exit code 0 where it should end) and its figures printed. On top of
# lib.sh and lib_tray.sh, which it sources:
#
#   source "$(dirname "$0")/lib_fault.sh"
#
# The program
#   fault_start                  tw_start_with_icon, and the popup's start-up hide
#   fault_figures WHAT           a note with the program's resident memory (KiB), its
#                                context switches and CPU time so far, from its Linux
#                                process (Wine runs the Windows process as one)
#   fault_alive WHAT             fails unless the program still runs
# The popup
#   fault_hover                  the pointer onto the icon's middle: the popup shows;
#                                HOVER_X HOVER_Y, where the hover began. The pointer
#                                then rests 12 pixels to the left, clear of the icon
#                                and its tooltip
# The simulated device
#   device_calls                 how many calls it has had
#   step_sequence                the volume steps in its log (since `fakeaudio clearlog`),
#                                one a line: "up N" / "down N", N its step after the
#                                call, "... failed" for a failing call
#   read_sequence                the failing reads of the step information, counted
# Message boxes
#   dialog_field KEY             one field of `probe msgbox` for the program's box
#   no_dialog_for SECONDS        fails if a message box of the program shows within
#                                SECONDS
# Other programs
#   holder_start SPEC            a program that holds the hot key SPEC (twprobe
#                                hotkey-hold); HOLDER_PID, its log HOLDER_LOG
#   holder_presses LOG           how many presses of its hot key it has had
#   holder_stop PID              ends it, which gives its hot key back

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib_tray.sh"

# --- the program -----------------------------------------------------------------

fault_start() {
    tw_start_with_icon
    wait_for 30 "the popup hidden after start-up" popup_hidden
}

# The Linux process that runs the program: TW_PID's, or its child's when Wine
# kept a launcher in between.
fault_unix_pid() {
    local pid child
    [ -n "$TW_PID" ] || return 1
    for pid in "$TW_PID" $(cat "/proc/$TW_PID/task/"*/children 2>/dev/null); do
        if tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -n 1 | grep -qi 'tunewell\.exe$'; then
            echo "$pid"
            return 0
        fi
        for child in $(cat "/proc/$pid/task/"*/children 2>/dev/null); do
            if tr '\0' '\n' <"/proc/$child/cmdline" 2>/dev/null | head -n 1 | grep -qi 'tunewell\.exe$'; then
                echo "$child"
                return 0
            fi
        done
    done
    return 1
}

fault_figures() { # WHAT
    local pid rss switches ticks
    pid=$(fault_unix_pid) || { note "$1: no figures (process not found)"; return 0; }
    rss=$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$pid/status")
    switches=$(cat "/proc/$pid"/task/*/status 2>/dev/null | awk '/ctxt_switches:/ { s += $2 } END { print s + 0 }')
    ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    note "$1: resident ${rss} KiB, ${switches} context switches, CPU $((ticks * 1000 / $(getconf CLK_TCK))) ms"
}

fault_alive() { # WHAT
    tw_running || fail "$1: the program is gone (see $TW_ART/program.log)"
}

# --- the popup -------------------------------------------------------------------

fault_hover() {
    HOVER_X=$(((ICON_L + ICON_R) / 2))
    HOVER_Y=$(((ICON_T + ICON_B) / 2))
    hover_icon "$HOVER_X" "$HOVER_Y"
    # Where the pointer rested is where the hover began (hover_icon reads it
    # from the popup's place, which the screen's corner may have moved).
    HOVER_X=$(((ICON_L + ICON_R) / 2))
    HOVER_Y=$(((ICON_T + ICON_B) / 2))
    # 12 pixels aside, off the icon, the hover goes on, and the icon's
    # tooltip, which would cover the meter, goes for good.
    mouse_move $((HOVER_X - 12)) "$HOVER_Y"
    _fault_no_tooltip() { ! probe tooltip >/dev/null; }
    wait_for 30 "the icon's tooltip to go" _fault_no_tooltip
    popup_visible || fail "the popup went when the pointer moved 12 pixels aside"
}

# --- the simulated device --------------------------------------------------------

device_calls() { fakeaudio get | tr -d '\r' | sed -n 's/.* calls=\([0-9]*\).*/\1/p'; }

step_sequence() {
    fakeaudio log | tr -d '\r' | awk '
        $1 == "VolumeStepUp" || $1 == "VolumeStepDown" {
            kind = ($1 == "VolumeStepUp") ? "up" : "down"
            print kind, ($3 == "failed") ? "failed" : $2
        }'
}

read_sequence() { fakeaudio log | tr -d '\r' | awk '$1 == "GetVolumeStepInfo" && $4 == "failed" { n++ } END { print n + 0 }'; }

# --- message boxes -----------------------------------------------------------------

dialog_field() { # KEY
    probe msgbox --pid "$TW_WINPID" | awk -v k="$1" '$1 == k { sub(/^[^ ]+ ?/, ""); print; exit }'
}

# The device's description, or the system's message for the result ("OLE
# error" and the result when it has none), without trailing blanks and full
# stops; then the report's closing full stop when the last character is above
# ".". Texts are compared escaped, as twprobe prints them.
no_dialog_for() { # SECONDS
    hold_value "$1" 0 program_dialogs
}

# --- other programs ------------------------------------------------------------------

FAULT_HOLDERS=()
HOLDER_SERIAL=0

holder_start() { # SPEC
    HOLDER_SERIAL=$((HOLDER_SERIAL + 1))
    HOLDER_LOG=$TW_ART/holder-$HOLDER_SERIAL-$1.log
    BENCH_LAUNCH_LOG=$HOLDER_LOG bench_launch "$TW_PROBE" hotkey-hold "$1" 900
    HOLDER_PID=$BENCH_LAUNCHED_PID
    FAULT_HOLDERS+=("$HOLDER_PID")
    _holder_ready() { grep -qx 'registered [01].*' "$HOLDER_LOG" 2>/dev/null; }
    wait_for 30 "a program holding $1" _holder_ready
    grep -qx 'registered 1' "$HOLDER_LOG" || fail "the holder could not take $1: $(cat "$HOLDER_LOG")"
}

holder_presses() { grep -c '^hotkey 1' "$1" 2>/dev/null || true; } # LOG

holder_stop() { # PID
    local pid kept=()
    bench_kill "$1"
    for pid in "${FAULT_HOLDERS[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
    FAULT_HOLDERS=("${kept[@]}")
}

holders_stop() {
    local pid
    for pid in "${FAULT_HOLDERS[@]}"; do bench_kill "$pid"; done
    FAULT_HOLDERS=()
}
at_exit holders_stop
