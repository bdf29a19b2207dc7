#!/usr/bin/env bash
# What holds Tunewell's files never turns a failure into success. The help
# viewer, open on the installed TWHelp.chm, keeps the file open after
# Tunewell has gone: a silent reinstall closes it, replaces the file and
# exits 0, and a silent removal closes it and removes the file and the
# folder. A Tunewell that does not answer (stopped) is ended after its grace
# period, by a silent installation and by the removal that a script waits for
# (the uninstaller run in place with _?=), which then exits 0. A program that
# keeps the help file open and is none of those (not a help viewer window, and
# Wine's Restart Manager names nobody) is left alone: the waiting removal
# gives up with the exit code that says "in use", and leaves the installation
# whole.
source "$(dirname "$0")/lib.sh"
# shellcheck source=../../installer/e2e.sh
source "$TW_SOURCE_DIR/installer/e2e.sh"

rel_start_clean
icons_before=$(tray_icon_count)
built_help=$(dirname "$TW_EXE")/TWHelp.chm
installed_exe=$REL_INSTDIR/tunewell.exe
installed_help=$REL_INSTDIR/TWHelp.chm

# The installed help in the system's help viewer, as Help from Tunewell's
# menu opens it: prints the viewer's window.
open_help() {
    local viewer
    wine start /unix "$installed_help" >>"$TW_ART/installer.log" 2>&1 || fail "the help did not open"
    viewer=$(probe find "HH Parent" --wait 60) || fail "no help viewer window"
    # Only then is the test worth anything: the file is held (a second
    # opening fails with ERROR_SHARING_VIOLATION).
    _help_held() { probe hold "$(win_path "$installed_help")" 1 | tr -d '\r'; }
    wait_value 30 "open failed 32" _help_held
    echo "$viewer"
}

# --- the help viewer --------------------------------------------------------------

rel_install || fail "the first installation failed"
# A mark at the end of the installed help (the viewer shows it all the same),
# so that its replacement shows.
printf 'x' >>"$installed_help"
viewer=$(open_help) || exit 1
screenshot help-open
rel_install || fail "the reinstallation over an open help window failed"
assert_true "the help file replaced" -- cmp -s "$built_help" "$installed_help"
assert_true "the help viewer closed" -- probe gone "$viewer" --wait 10

viewer=$(open_help) || exit 1
rel_uninstall 90
assert_true "the help viewer closed by the removal" -- probe gone "$viewer" --wait 10
rel_installation_gone "after the removal with the help open"

# --- a Tunewell that does not answer -------------------------------------------------

# Started here, so that its Linux process is known; stopped, it takes the
# close message into its queue and never handles it.
start_stopped_tunewell() {
    TW_EXE=$installed_exe
    tw_start
    tw_wait_windows 60
    wait_value 60 "$((icons_before + 1))" tray_icon_count
    local linux_pid
    linux_pid=$(tw_unix_pid) || fail "no Linux process for Tunewell"
    at_exit "kill -CONT $linux_pid 2>/dev/null || true"
    kill -STOP "$linux_pid"
    note "Tunewell (Linux process $linux_pid) stopped"
}

rel_install || fail "the installation failed"
start_stopped_tunewell
rel_install || fail "the installation over a Tunewell that does not answer failed"
tw_wait_exit 30 || fail "the installer left the stopped Tunewell in place"
assert_ne 0 "$TW_EXIT_CODE" "the exit code of the stopped Tunewell (ended, not closed)"
# It was running, so the installation started it again.
restarted=$(probe find TunewellApplication --wait 60) || fail "Tunewell was not started again"
assert_true "the program replaced" -- cmp -s "$TW_EXE" "$installed_exe"
probe post "$restarted" WM_CLOSE 0 0 >/dev/null
_none_running() { [ -z "$(rel_tunewell_pids)" ]; }
wait_for 30 "the restarted Tunewell closed" _none_running
wait_value 60 "$icons_before" tray_icon_count

start_stopped_tunewell
code=0
rel_uninstall_waiting || code=$?
assert_eq 0 "$code" "the waiting removal's exit code with a Tunewell that does not answer"
tw_wait_exit 30 || fail "the removal left the stopped Tunewell in place"
assert_ne 0 "$TW_EXIT_CODE" "the exit code of the stopped Tunewell (ended, not closed)"
rel_installation_gone "after the waiting removal"

# --- a program that keeps the help file ---------------------------------------------------

rel_install || fail "the installation failed"
rel_hold "$installed_help"
code=0
rel_uninstall_waiting || code=$?
assert_eq 4 "$code" "the waiting removal's exit code while another program keeps the help file"
rel_installation_whole "after a removal that could not remove the help file"
assert_true "the program that keeps the help file, left alone" -- probe info "$HOLD_HWND"
helper_stop "$HELPER_PID"
code=0
rel_uninstall_waiting || code=$?
assert_eq 0 "$code" "the waiting removal's exit code once nothing holds the help file"
rel_installation_gone "after the waiting removal"

rel_same_traces "left behind by the removals"
