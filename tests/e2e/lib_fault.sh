# shellcheck shell=bash
# Helpers for the fault suite (test_fault_*.sh): the program under bursts,
# failures and odd input, each case ending with the program alive (or ended
# with exit code 0 where it should end) and its figures printed. On top of
# lib.sh and lib_tray.sh, which it sources:
#
#   source "$(dirname "$0")/lib.sh"
#   source "$(dirname "$0")/lib_fault.sh"
#
# The program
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
#   read_sequence                the failing reads of the step information, counted

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source=lib_tray.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib_tray.sh"

# --- the program -----------------------------------------------------------------

fault_figures() { # WHAT
    local pid rss switches ticks
    pid=$(tw_unix_pid) || { note "$1: no figures (process not found)"; return 0; }
    rss=$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$pid/status")
    switches=$(tw_wakeups "$pid")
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
    wait_for 30 "the icon's tooltip to go" no_tooltip
    popup_visible || fail "the popup went when the pointer moved 12 pixels aside"
}

# --- the simulated device --------------------------------------------------------

device_calls() { device_field calls; }

read_sequence() {
    device_log | awk '$1 == "GetVolumeStepInfo" && $4 == "failed" { n++ } $1 == "(fakeaudioctl" { print }
        END { print n + 0 }'
}
