#!/usr/bin/env bash
# The Windows test kit's runner on kits made for failing: the kit's own
# programs with its component tests replaced by a program that hangs and one
# with a test that fails on purpose (both built only in the test tree, never
# packed). A hanging program is ended at its time-out and named, and the run
# goes on to the next; a failing test makes the run fail and is named; the
# simulated device's registration is gone after every run, also one that is
# interrupted; /keep leaves it, and the next run removes it at its start. On
# a playback device the run mutes it, and a Ctrl+C puts its level and mute
# back.
source "$(dirname "$0")/lib.sh"

tw_bench
zip=$(find "$TW_BUILD_DIR/tests/kit" -maxdepth 1 -name 'tunewell-*-windows-tests.zip' | head -n 1)
hang=$TW_BUILD_DIR/tests/kit/kit_hang_tests.exe
planted=$TW_BUILD_DIR/tests/kit/kit_planted_tests.exe
[ -f "$zip" ] && [ -f "$hang" ] && [ -f "$planted" ] || skip "the test kit or its test programs are not built"

key='HKCU\Software\Classes\CLSID\{BCDE0395-E52F-467C-8E3D-C4579291692E}'
registered() { bench_wine reg query "$key" >/dev/null 2>&1; }
at_exit 'bench_wine reg delete "$key" /f >/dev/null 2>&1 || true'

rm -rf "$TW_ART/kit"
mkdir -p "$TW_ART/kit"
(cd "$TW_ART/kit" && unzip -q "$zip") || fail "cannot unpack $zip"
kit=$TW_ART/kit/TunewellTests
rm -f "$kit"/*_tests.exe
assert_false "registered before the first run" -- registered

# RUN LOG ARGS...: run-tests.cmd with ARGS; KIT_RC its exit code.
run() {
    local log=$TW_ART/$1
    shift
    KIT_RC=0
    (cd "$kit" && bench_wine cmd /c run-tests.cmd /yes /simulated /nodriver "$@") >"$log" 2>&1 || KIT_RC=$?
    note "run-tests.cmd $*: exit code $KIT_RC"
}
summary() { tr -d '\r' <"$kit/summary.txt"; }

# --- a hanging program, then a failing test ----------------------------------------
cp "$hang" "$kit/hang_tests.exe"
cp "$planted" "$kit/planted_tests.exe"
run failing.log /timeout:3
assert_num "$KIT_RC" -ne 0 "exit code with a hang and a failure"
assert_contains "FAILED  hang_tests.exe.hang_tests.exe: timed out after 3 s and was ended" "$(summary)"
summary | grep -qE '^FAILED  Planted\.FailsOnPurpose: .*planted_tests\.cpp:7$' ||
    fail "the planted failure is not in summary.txt with its place"
assert_contains "PASSED  Planted.Passes" "$(summary)" "the run going on after the hang"
assert_contains "1 passed, 2 failed, 0 skipped" "$(summary)"
grep -q "^FAILED Planted\.FailsOnPurpose: " "$TW_ART/failing.log" || fail "the failing test is not named on the console"
grep -q '<testcase name="FailsOnPurpose"' "$kit/report.xml" || fail "the failing test is not in report.xml"
assert_false "registered after a failing run" -- registered

# --- /keep, then a run that removes what it left -----------------------------------
rm -f "$kit/hang_tests.exe"
run keep.log /keep
assert_true "registered after a run with /keep" -- registered
assert_contains 'reg delete "HKCU\Software\Classes\CLSID\{BCDE0395-E52F-467C-8E3D-C4579291692E}" /f' \
    "$(tr -d '\r' <"$TW_ART/keep.log")" "how to remove it"
run after-keep.log
assert_contains "Removed the simulated playback device left registered by an earlier run" \
    "$(tr -d '\r' <"$TW_ART/after-keep.log")"
assert_false "registered after the run after /keep" -- registered

# START LOG ARGS...: run-tests.cmd in the background, until its hanging
# program runs; KIT_CMD is the process of Wine's cmd.
start() {
    local log=$TW_ART/$1
    shift
    BENCH_LAUNCH_CWD=$kit BENCH_LAUNCH_LOG=$log bench_launch cmd /c run-tests.cmd /yes /nodriver /timeout:120 "$@"
    KIT_CMD=$BENCH_LAUNCHED_PID
    wait_for 60 "the hanging program to start" grep -q "running hang_tests.exe" "$log"
}
# Ctrl+C for the runner. Wine starts each Windows process apart from its
# parent, so the runner's is found by its program's path, which is this
# test's own kit; Wine turns SIGINT into the console's Ctrl+C event for the
# process that gets it. KIT_RC: the exit code.
interrupt() {
    local path runner='' cmdline
    path=$(bench_wine winepath -w "$kit/twrun.exe" 2>/dev/null | tr -d '\r')
    for cmdline in /proc/[0-9]*/cmdline; do
        tr '\0' '\n' <"$cmdline" 2>/dev/null | grep -qxF "$path" || continue
        runner=${cmdline#/proc/}
        runner=${runner%/cmdline}
    done
    [ -n "$runner" ] || fail "the runner's process ($path) was not found"
    kill -INT "$runner"
    bench_wait_exit "$KIT_CMD" 30 || fail "run-tests.cmd still running 30 s after Ctrl+C"
    KIT_RC=$BENCH_EXIT_CODE
    note "interrupted run: exit code $KIT_RC"
}

# --- Ctrl+C while a test program runs on the simulated device -------------------------
rm -f "$kit/planted_tests.exe"
cp "$hang" "$kit/hang_tests.exe"
start interrupted.log /simulated
assert_true "registered while the tests run" -- registered
interrupt
assert_num "$KIT_RC" -ne 0 "exit code of an interrupted run"
assert_false "registered after an interrupted run" -- registered
assert_contains "FAILED  run-tests.run-tests: interrupted before the end" "$(summary)"

# --- Ctrl+C on a playback device ------------------------------------------------------
# The bench's own simulated device, registered for the whole prefix, stands in
# for a sound card: the runner saves its level and mute, mutes it for the run
# and puts both back, here after a Ctrl+C. The level moves during the run, as
# the driver's steps move it.
fakeaudio_require
fakeaudio_reset 51 30
start device.log
assert_contains "Using the playback device, muted during the run" "$(tr -d '\r' <"$TW_ART/device.log")"
assert_true "the level saved in the kit's folder" -- test -f "$kit/saved-sound.txt"
assert_match ".* muted=1 .*" "$(fakeaudio get | tr -d '\r')" "the device during the run"
fakeaudio set current 44 >/dev/null
interrupt
assert_num "$KIT_RC" -ne 0 "exit code of an interrupted run"
assert_match "current=30 count=51 .* muted=0 .*" "$(fakeaudio get | tr -d '\r')" "the device after the run"
assert_false "the saved level left behind" -- test -f "$kit/saved-sound.txt"
assert_false "registered after a run on a playback device" -- registered
note "the kit's runner ended a hang, named a failure, kept and removed its registration, and undid it and the sound's changes on Ctrl+C"
