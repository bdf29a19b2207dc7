#!/usr/bin/env bash
# The Windows test kit with its driver driving the whole program, ended at its
# worst moment: during a held button (TWDRIVE_HOLD_MS lengthens the hold so
# that the end lands in it). Whoever ends the driver lets go of what it held,
# each only if the system reports it down: the driver's own handler at its
# Ctrl+C, the runner after ending the driver's job at its Ctrl+C. A runner
# killed in the middle of the driver runs nothing at all; the RunOnce entry it
# wrote first, run as the next sign-in would run it (the sign-in itself is what
# Wine cannot show), puts the device's level and mute back even with the kit's
# folder gone, and leaves no entry behind. The runner looks for the icon
# before anything else: under Wine, without /icon, it stops at once and says
# why. Without a playback device the driver's checks that need sound are
# skipped, saying so, and the rest run.
source "$(dirname "$0")/lib_kit.sh"

held() { [[ "$(probe keys-down)" == *"down 0x01"* ]]; }
no_key_down() { [ -z "$(probe keys-down)" ]; }

tw_bench
tw_require
kit_require
tw_park_pointer
kit_icon_point
wait_for 10 "no button or key down before the driver runs" no_key_down

# Held buttons get let go within this; a button left down never is.
LET_GO_SECONDS=20

# --- the driver alone, Ctrl+C during a hold: its own handler lets go --------------------
kit_unpack alone
fakeaudio_reset 51 30
log=$(win_path "$TW_ART/alone.log")
xml=$(win_path "$TW_ART/alone.xml")
rm -f "$TW_ART/alone.log" "$TW_ART/alone.xml"
# Named by its Windows path, as the runner starts it, so that kit_pid finds it.
TWDRIVE_HOLD_MS=600000 BENCH_LAUNCH_CWD=$KIT BENCH_LAUNCH_LOG=$TW_ART/alone.out bench_launch \
    "$(win_path "$KIT/twdrive.exe")" --icon "$KIT_ICON" --junit "$xml" --log "$log"
driver=$BENCH_LAUNCHED_PID
_alone_holding() {
    [ -f "$TW_ART/alone.log" ] && tr -d '\r' <"$TW_ART/alone.log" | grep -x 'holding the left button for 600000 ms' >/dev/null
}
wait_for 120 "the driver's hold" _alone_holding
wait_for 10 "the left button down during the hold" held
kit_signal INT twdrive.exe
wait_for "$LET_GO_SECONDS" "no button or key down after the driver's Ctrl+C" no_key_down
bench_wait_exit "$driver" 30 || fail "the driver still runs 30 s after its Ctrl+C"
wait_until 30 kit_gone tunewell.exe || fail "the program outlived the driver's Ctrl+C"
for name in ProgramStarts HoverShowsThePopupAboveTheIcon OneNotchMakesOneStep TenNotchesMakeTenSteps; do
    grep "<testcase name=\"$name\"" "$TW_ART/alone.xml" >/dev/null || fail "the driver's report lacks $name"
done

# --- the runner's Ctrl+C during a hold: it ends the driver, lets go, undoes, reports --------
kit_unpack ctrl-c
fakeaudio_reset 51 30
TWDRIVE_HOLD_MS=600000 kit_start ctrl-c.log "/icon:$KIT_ICON"
kit_wait_said 'holding the left button for 600000 ms' 120
wait_for 10 "the left button down during the hold" held
assert_match "level=[0-9]+ muted=1" "$(sound)" "the device during the run"
kit_signal INT twrun.exe
kit_wait_end 60
wait_for "$LET_GO_SECONDS" "no button or key down after the runner's Ctrl+C" no_key_down
assert_num "$KIT_RC" -eq 3 "exit code of an interrupted run"
assert_eq "level=30 muted=0" "$(sound)" "the device after Ctrl+C"
nothing_to_undo_left
# The checks made before the hold, whatever their outcome, then the driver
# and the run cut short.
assert_match ".*
PASSED  Driver\\.ProgramStarts
.*
[A-Z]+ +Driver\\.TenNotchesMakeTenSteps(: [^
]*)?
FAILED  twdrive\\.exe: interrupted \\(Ctrl\\+C\\) after [0-9]+ s
FAILED  run-tests: interrupted before the end \\(Ctrl\\+C\\)
[0-9]+ passed, [0-9]+ failed, [0-9]+ skipped" "$(kit_summary)" "the summary of a run interrupted in the driver"
kit_report_is_whole

# --- the runner killed during the driver, then the next sign-in --------------------------
kit_unpack killed
fakeaudio_reset 51 30
fakeaudio set muted 1 >/dev/null
TWDRIVE_HOLD_MS=600000 kit_start killed.log "/icon:$KIT_ICON"
kit_wait_said 'holding the left button for 600000 ms' 120
kit_signal KILL twrun.exe
kit_wait_end 30
wait_until 30 kit_gone twdrive.exe || fail "the driver outlived the killed runner"
wait_until 30 kit_gone tunewell.exe || fail "the program outlived the killed runner"
assert_match "level=[0-9]+ muted=1" "$(sound)" "the device after the kill"
# Wherever the hold had taken the level, it is elsewhere now.
fakeaudio set current 44 >/dev/null
# The session ends, and with it the button the killed driver held.
probe let-go >/dev/null
entry=$(undo_entry) || fail "no RunOnce entry after the kill"
note "the RunOnce entry: $entry"
assert_num "${#entry}" -le 260 "the length of the RunOnce command"
rm -rf "$KIT"
signin=$(probe signin-runonce "$KIT_UNDO_VALUE") || fail "the RunOnce entry's command did not run"
assert_match ".*
exit 0" "$(tr -d '\r' <<<"$signin")" "the RunOnce command's end"
assert_eq "level=30 muted=1" "$(sound)" "the device after the next sign-in"
nothing_to_undo_left

# --- no /icon under Wine: the icon check stops the run before anything else -------------
kit_unpack no-icon
cp "$KIT_PLANTED" "$KIT/planted_tests.exe"
fakeaudio_reset 51 30
kit_run no-icon.log
assert_num "$KIT_RC" -eq 1 "exit code without /icon under Wine"
assert_contains "FAILED  Driver.IconFound: Wine's Shell_NotifyIconGetRect is a stub" "$(kit_summary)"
assert_contains "give its point on the screen with run-tests.cmd /icon:X,Y" "$(kit_summary)"
assert_false "a component test run after the failed icon check" -- \
    grep 'running planted_tests.exe' "$TW_ART/no-icon.log"
assert_eq "level=30 muted=0" "$(sound)" "the device after the failed icon check"
nothing_to_undo_left

# --- no playback device: the checks that need sound are skipped, the rest run -------------
kit_unpack no-device
fakeaudio_reset 51 30
fakeaudio fail create >/dev/null
at_exit 'fakeaudio ok >/dev/null'
kit_run no-device.log "/icon:$KIT_ICON"
fakeaudio ok >/dev/null
assert_contains "playback device: none, the checks that need sound skipped" "$(kit_summary)"
for name in StartupTellsOfTheMissingDevice HoverShowsThePopupAboveTheIcon MovingAwayHidesThePopup \
    DoubleClickOpensTheMenu EscapeClosesTheMenu SecondDoubleClickOpensTheMenuAgain ExitEndsWithCodeZero \
    ExitFreesBothHotKeys; do
    assert_contains "PASSED  Driver.$name" "$(kit_summary)"
done
for name in OneNotchMakesOneStep TenNotchesMakeTenSteps LeftHoldStepsUp RightHoldStepsDown \
    NotchWithThePopupHiddenMakesNoStep AltNumPadPlusStepsUp AltNumPadMinusStepsDown; do
    assert_contains "SKIPPED Driver.$name: no playback device: needs sound" "$(kit_summary)"
done
assert_eq "level=30 muted=0" "$(sound)" "the device"
nothing_to_undo_left
note "the driver let go of its held button at its Ctrl+C and the runner at its own; a killed run's RunOnce entry put the sound back; the icon check and a machine without sound were reported as such"
