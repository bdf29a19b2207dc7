#!/usr/bin/env bash
# The Windows test kit's runner on kits made for failing: the kit's own
# programs with its component tests replaced by a program that hangs and one
# with a test that fails on purpose (both built only in the test tree, never
# packed). The bench's simulated device stands in for the user's sound card:
# the kit itself holds no simulated device and registers nothing.
#
# A hanging program is ended at the run's /timeout and named once, and the
# run goes on; a failing test fails the run by name; each run starts with
# empty logs. A run refuses, changing nothing, while Tunewell runs or while
# another run is going on. The device, muted during a run, gets its level and
# mute back (a device muted before stays muted) after Ctrl+C, after the
# session's end (WM_ENDSESSION to the runner's hidden window, which Wine never
# sends itself), and after a kill, from the next run, on the device recorded:
# with that one unplugged, the next run waits for it and touches no other.
source "$(dirname "$0")/lib_kit.sh"

tw_bench
tw_require
kit_require
tw_park_pointer

# --- what the kit holds and writes --------------------------------------------------
listing=$(unzip -Z1 "$KIT_ZIP" | sort | tr '\n' ' ')
assert_eq "TunewellTests/ TunewellTests/run-tests.cmd TunewellTests/tunewell.exe TunewellTests/twdrive.exe \
TunewellTests/twrun.exe TunewellTests/wine_tests.exe " "$listing" "the kit's files"
class='CLSID\{BCDE0395-E52F-467C-8E3D-C4579291692E}'
bench_server=$(reg_value "HKCR\\$class\\InprocServer32") || fail "the bench's device is not registered"
kit_classes_untouched() {
    assert_false "a per-user class key" -- reg_value "HKCU\\Software\\Classes\\$class\\InprocServer32"
    assert_eq "$bench_server" "$(reg_value "HKCR\\$class\\InprocServer32")" "the bench's registration"
}

kit_unpack kit
kit_icon_point

# --- the README lists the options as the runner's usage does -------------------------
kit_run usage.log /?
assert_num "$KIT_RC" -eq 0 "exit code of /?"
readme_usage=$(awk '/^## Testing on Windows/ { section = 1 } section && /^```$/ && block { exit }
    section && block { print } section && /^```$/ { block = 1 }' "$TW_SOURCE_DIR/README.md")
assert_eq "$readme_usage" "$(tr -d '\r' <"$TW_ART/usage.log" | sed -e '/^$/d')" "the usage in README.md"

# --- a hanging program, then a failing test ------------------------------------------
# /timeout reaches the component tests: the run is over long before the
# default time-out of 600 s would have ended the hang.
cp "$KIT_HANG" "$KIT/hang_tests.exe"
cp "$KIT_PLANTED" "$KIT/planted_tests.exe"
mkdir -p "$KIT/logs"
echo "an earlier run's log" >"$KIT/logs/earlier.log"
kit_start failing.log /nodriver /timeout:3
kit_wait_end 120
assert_num "$KIT_RC" -eq 1 "exit code with a hang and a failure"
assert_match ".*
FAILED  hang_tests\\.exe: timed out: ended after [0-9]+ s \\(time-out 3 s\\)
.*" "$(kit_summary)" "the hang, named once"
kit_summary | grep -E '^FAILED  Planted\.FailsOnPurpose: .*planted_tests\.cpp:7$' >/dev/null ||
    fail "the planted failure is not in summary.txt with its place"
assert_contains "PASSED  Planted.Passes" "$(kit_summary)" "the run going on after the hang"
assert_contains "1 passed, 2 failed, 0 skipped" "$(kit_summary)"
grep "^FAILED Planted\.FailsOnPurpose: " "$KIT_LOG" >/dev/null || fail "the failing test is not named on the console"
grep '<testcase name="FailsOnPurpose"' "$KIT/report.xml" >/dev/null || fail "the failing test is not in report.xml"
kit_report_is_whole
assert_false "an earlier run's log left in logs" -- test -e "$KIT/logs/earlier.log"
kit_classes_untouched
nothing_to_undo_left

# --- Tunewell running: the run refuses and changes nothing ---------------------------
rm -f "$KIT/planted_tests.exe"
fakeaudio_reset 51 30
summary_before=$(kit_summary)
tw_start
tw_wait_windows
# (A time-out of its own, so that a run that wrongly goes on ends soon.)
kit_run refused-tunewell.log "/icon:$KIT_ICON" /timeout:20
assert_num "$KIT_RC" -eq 2 "exit code beside a running Tunewell"
assert_contains "Exit it first (double-click its icon, then Exit), then run the tests again. Nothing was changed." \
    "$(tr -d '\r' <"$TW_ART/refused-tunewell.log")"
assert_eq "$summary_before" "$(kit_summary)" "the earlier run's summary"
assert_eq "level=30 muted=0" "$(sound)" "the device"
nothing_to_undo_left
tw_close 30

# --- Ctrl+C while a test program runs; a second run meanwhile refuses ------------------
kit_start interrupted.log "/icon:$KIT_ICON" /timeout:120
kit_wait_said 'running hang_tests\.exe \.\.\.'
assert_eq "level=30 muted=1" "$(sound)" "the device during the run"
entry=$(undo_entry) || fail "no RunOnce entry during the run"
record=$(cat "$(undo_folder)/undo.txt") || fail "no record during the run"
# The driver's steps move the level during a run.
fakeaudio set current 44 >/dev/null
kit_run second.log "/icon:$KIT_ICON" /timeout:20
assert_num "$KIT_RC" -eq 2 "exit code of a second run"
assert_contains "Another run of the Tunewell tests is going on on this machine" \
    "$(tr -d '\r' <"$TW_ART/second.log")"
assert_eq "level=44 muted=1" "$(sound)" "the device after the second run"
assert_eq "$entry" "$(undo_entry)" "the first run's RunOnce entry"
assert_eq "$record" "$(cat "$(undo_folder)/undo.txt")" "the first run's record"
assert_true "the first run's logs" -- test -f "$KIT/logs/hang_tests.log"
assert_false "a summary from the second run" -- test -f "$KIT/summary.txt"
kit_signal INT twrun.exe
kit_wait_end 60
assert_num "$KIT_RC" -eq 3 "exit code of an interrupted run"
assert_eq "level=30 muted=0" "$(sound)" "the device after Ctrl+C"
nothing_to_undo_left
assert_match ".*
FAILED  hang_tests\\.exe: interrupted \\(Ctrl\\+C\\) after [0-9]+ s
FAILED  run-tests: interrupted before the end \\(Ctrl\\+C\\)
0 passed, 2 failed, 0 skipped" "$(kit_summary)" "the summary of an interrupted run"
kit_report_is_whole

# --- a device muted before the run stays muted: Ctrl+C, the session's end ------------
# (The test command's run of the whole kit shows it for a run that ends by itself.)
for end in ctrl-c session-end; do
    fakeaudio_reset 51 30
    fakeaudio set muted 1 >/dev/null
    kit_start "muted-$end.log" "/icon:$KIT_ICON" /timeout:120
    kit_wait_said 'running hang_tests\.exe \.\.\.'
    fakeaudio set current 44 >/dev/null
    if [ "$end" = ctrl-c ]; then
        kit_signal INT twrun.exe
    else
        runner=$(probe find TunewellTestKitRunner) || fail "the runner's hidden window is not there"
        probe endsession "$runner" >/dev/null || fail "WM_ENDSESSION not sent"
    fi
    kit_wait_end 60
    assert_num "$KIT_RC" -eq 3 "exit code of a run ended by $end"
    assert_eq "level=30 muted=1" "$(sound)" "the device muted before a run ended by $end"
    nothing_to_undo_left
done
assert_contains "FAILED  run-tests: interrupted before the end (the session was ending)" "$(kit_summary)"

# --- a kill: the next run puts the sound back first -----------------------------------
fakeaudio_reset 51 30
fakeaudio set muted 1 >/dev/null
kit_start killed.log "/icon:$KIT_ICON" /timeout:120
kit_wait_said 'running hang_tests\.exe \.\.\.'
fakeaudio set current 44 >/dev/null
kit_signal KILL twrun.exe
kit_wait_end 30
# The runner's job goes with it, as when the session ends.
wait_until 30 kit_gone hang_tests.exe || fail "the hanging program outlived the killed runner"
assert_eq "level=44 muted=1" "$(sound)" "the device after the kill"
entry=$(undo_entry) || fail "no RunOnce entry after the kill"
record=$(cat "$(undo_folder)/undo.txt") || fail "no record after the kill"
rm -f "$KIT/hang_tests.exe"
cp "$KIT_PLANTED" "$KIT/planted_tests.exe"
# The recorded device unplugged, another one the default: the run finds the
# recorded one by its ID or not at all, touches the other one and nothing
# else, and keeps the record for when it is back.
fakeaudio set device 1 >/dev/null
fakeaudio set current 20 >/dev/null
fakeaudio set muted 0 >/dev/null
kit_run unplugged.log /nodriver
assert_num "$KIT_RC" -eq 2 "exit code with the recorded device unplugged"
assert_contains "Connect that device and run the tests again" "$(tr -d '\r' <"$TW_ART/unplugged.log")"
assert_eq "level=20 muted=0" "$(sound)" "the device plugged in meanwhile"
assert_eq "$entry" "$(undo_entry)" "the RunOnce entry with the recorded device unplugged"
assert_eq "$record" "$(cat "$(undo_folder)/undo.txt")" "the record with the recorded device unplugged"
fakeaudio set device 0 >/dev/null
fakeaudio set current 44 >/dev/null
fakeaudio set muted 1 >/dev/null
kit_run after-kill.log /nodriver
assert_contains "An earlier run was cut short: the playback device's level and mute are back as they were before it." \
    "$(tr -d '\r' <"$TW_ART/after-kill.log")"
assert_eq "level=30 muted=1" "$(sound)" "the device after the next run"
nothing_to_undo_left
kit_run undo-nothing.log /undo
assert_num "$KIT_RC" -eq 0 "exit code of /undo with nothing to undo"
assert_contains "Nothing to put back." "$(tr -d '\r' <"$TW_ART/undo-nothing.log")"
kit_classes_untouched
note "the runner ended a hang at /timeout, named a failure, refused beside Tunewell and beside another run, and put the sound back after Ctrl+C, the session's end and a kill"
