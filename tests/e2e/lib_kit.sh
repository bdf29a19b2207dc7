# shellcheck shell=bash
# Helpers for the tests of the Windows test kit (test_kit*.sh): the kit
# unpacked into the test's own folder, its runner started and ended as a user
# (or a sign-out, a kill, the next sign-in) would, and the places where a run
# keeps what it must put back.
#
#   kit_require                  skips the test unless the kit and its test programs are built
#   kit_unpack NAME              the zip unpacked into $TW_ART/NAME: KIT, its TunewellTests
#                                folder, without the component test programs
#   kit_icon_point               KIT_ICON: "X,Y" of the notification area's first slot, where
#                                the program's icon lands (Wine cannot report it)
#   kit_run LOG ARGS...          run-tests.cmd ARGS in KIT, to its end: KIT_RC
#   kit_start LOG ARGS...        the same in the background: KIT_CMD (its process), KIT_LOG
#   kit_wait_said LINE [SECONDS] until the started run's output has a line matching LINE
#                                (an extended regular expression, the whole line)
#   kit_wait_end [SECONDS]       until the started run has ended: KIT_RC
#   kit_pid EXE                  the Linux process running KIT's EXE (twrun.exe, twdrive.exe),
#                                or nothing. Wine starts each Windows process apart from
#                                its parent, so it is found by its program's path
#   kit_gone EXE                 no process runs KIT's EXE
#   kit_signal SIGNAL EXE        that signal to KIT's EXE: INT is the console's Ctrl+C for
#                                that process alone, KILL the end of it with no handler run
#   kit_summary                  summary.txt without its carriage returns
#   kit_report_is_whole          report.xml parses, and its counts are those of summary.txt
#   sound                        "level=N muted=M" of the bench's simulated device
#   undo_entry                   the RunOnce entry's command; returns 1 if there is none
#   undo_folder                  the Unix path of the folder of the run's record
#   nothing_to_undo_left         fails the test if a RunOnce entry or the record's folder is left

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

KIT_ZIP=$(find "$TW_BUILD_DIR/tests/kit" -maxdepth 1 -name 'tunewell-*-windows-tests.zip' -print -quit 2>/dev/null)
KIT_HANG=$TW_BUILD_DIR/tests/kit/kit_hang_tests.exe
KIT_PLANTED=$TW_BUILD_DIR/tests/kit/kit_planted_tests.exe
KIT_RUNONCE='HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce'
KIT_UNDO_VALUE='!TunewellTestKitUndo'
KIT_CLASS_KEY='HKCU\Software\Classes\CLSID\{BCDE0395-E52F-467C-8E3D-C4579291692E}'
KIT=
KIT_ICON=
KIT_CMD=
KIT_LOG=
KIT_RC=

kit_require() {
    [ -n "$KIT_ZIP" ] && [ -f "$KIT_HANG" ] && [ -f "$KIT_PLANTED" ] ||
        skip "the test kit or its test programs are not built"
    fakeaudio_require
    # Whatever a failed test leaves: no entry for the next sign-in of the
    # prefix, no record, no button down.
    at_exit kit_clean_up
}

KIT_DIRS=()
kit_clean_up() {
    local dir exe pid
    [ -z "$KIT_CMD" ] || bench_kill "$KIT_CMD"
    # What the kits' runs left running: a killed runner's or driver's program.
    for dir in "${KIT_DIRS[@]}"; do
        KIT=$dir
        for exe in twrun.exe twdrive.exe tunewell.exe hang_tests.exe; do
            pid=$(kit_pid "$exe")
            [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
        done
    done
    for pid in "${BENCH_PIDS[@]}"; do bench_kill "$pid"; done
    wine reg delete "$KIT_RUNONCE" /v "$KIT_UNDO_VALUE" /f >/dev/null 2>&1
    # A class key the kit must never write would outlast this test.
    wine reg delete "$KIT_CLASS_KEY" /f >/dev/null 2>&1
    rm -rf "$(undo_folder)"
    # A button a killed driver held is down for Wine alone, not for the X
    # server: only a release from inside the prefix lets go of it.
    probe let-go >/dev/null
    return 0
}

kit_unpack() { # NAME
    rm -rf "${TW_ART:?}/$1"
    mkdir -p "$TW_ART/$1"
    (cd "$TW_ART/$1" && unzip -q "$KIT_ZIP") || fail "cannot unpack $KIT_ZIP"
    KIT=$TW_ART/$1/TunewellTests
    KIT_DIRS+=("$KIT")
    rm -f "$KIT"/*_tests.exe
}

kit_icon_point() {
    local demo
    helper_start kit-demo-icon.log demo-icon 60
    demo=$HELPER_PID
    _kit_first_slot() {
        KIT_ICON=$(probe tray | awk '$1 == "icon" && $2 == 0 {
            printf "%d,%d", ($3 + $5) / 2, ($4 + $6) / 2; found = 1 } END { exit !found }')
    }
    wait_for 20 "the notification area's first slot" _kit_first_slot
    helper_stop "$demo"
    wait_value 20 0 tray_icon_count
    note "the icon's point for the driver: $KIT_ICON"
}

# Under load Wine now and then ends a process before its own code runs: a
# runner that said nothing at all is run once more (its first line names the
# kit's folder).
kit_run() { # LOG ARGS...
    local log=$TW_ART/$1 attempt
    shift
    for attempt in 1 2; do
        KIT_RC=0
        (cd "$KIT" && wine cmd /c run-tests.cmd "$@") >"$log" 2>&1 || KIT_RC=$?
        grep -E '^(Tunewell tests|usage: )' "$log" >/dev/null && break
        note "run-tests.cmd $*: ended with $KIT_RC before the runner said anything (attempt $attempt)"
    done
    note "run-tests.cmd $*: exit code $KIT_RC"
}

kit_start() { # LOG ARGS...
    local attempt
    KIT_LOG=$TW_ART/$1
    shift
    _kit_started() { grep '^Tunewell tests' "$KIT_LOG" >/dev/null || ! bench_alive "$KIT_CMD"; }
    for attempt in 1 2; do
        BENCH_LAUNCH_CWD=$KIT BENCH_LAUNCH_LOG=$KIT_LOG bench_launch cmd /c run-tests.cmd "$@"
        KIT_CMD=$BENCH_LAUNCHED_PID
        wait_for 60 "the runner's first line" _kit_started
        grep '^Tunewell tests' "$KIT_LOG" >/dev/null && return 0
        bench_wait_exit "$KIT_CMD" 10
        note "run-tests.cmd $*: ended before the runner said anything (attempt $attempt)"
    done
}

kit_wait_said() { # LINE [SECONDS]
    _kit_said() { tr -d '\r' <"$KIT_LOG" | grep -xE -- "$1" >/dev/null; }
    wait_for "${2:-60}" "'$1' from run-tests.cmd" _kit_said "$1"
}

kit_wait_end() { # [SECONDS]
    bench_wait_exit "$KIT_CMD" "${1:-60}" || fail "run-tests.cmd still running after ${1:-60} s"
    KIT_RC=$BENCH_EXIT_CODE
    KIT_CMD=
    note "the run ended with exit code $KIT_RC"
}

kit_pid() { # EXE
    local path cmdline program pid=
    path=$(win_path "$KIT/$1")
    for cmdline in /proc/[0-9]*/cmdline; do
        program=
        { IFS= read -r -d '' program <"$cmdline"; } 2>/dev/null
        [ "$program" = "$path" ] || continue
        pid=${cmdline#/proc/}
        pid=${pid%/cmdline}
    done
    echo "$pid"
}

kit_gone() { [ -z "$(kit_pid "$1")" ]; } # EXE

kit_signal() { # SIGNAL EXE
    local pid
    pid=$(kit_pid "$2")
    [ -n "$pid" ] || fail "no process runs $KIT/$2"
    kill -"$1" "$pid" || fail "could not send SIG$1 to $2 (process $pid)"
    note "SIG$1 to $2 (process $pid)"
}

kit_summary() { tr -d '\r' <"$KIT/summary.txt"; }

# The merged report is well-formed XML, and counts what the summary lists.
kit_report_is_whole() {
    local counts totals
    counts=$(python3 - "$KIT/report.xml" <<'EOF'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
cases = root.findall("./testsuite/testcase")
failed = sum(1 for c in cases if c.find("failure") is not None)
skipped = sum(1 for c in cases if c.find("skipped") is not None)
assert int(root.get("tests")) == len(cases), "tests attribute"
assert int(root.get("failures")) == failed, "failures attribute"
print(f"{len(cases) - failed - skipped} passed, {failed} failed, {skipped} skipped")
EOF
    ) || fail "report.xml is not a whole report"
    totals=$(kit_summary | tail -n 1)
    assert_eq "$totals" "$counts" "report.xml's counts against summary.txt's"
}

sound() { echo "level=$(device_field current) muted=$(device_field muted)"; }

undo_entry() { reg_value "$KIT_RUNONCE" "$KIT_UNDO_VALUE"; }

KIT_UNDO_FOLDER=
undo_folder() {
    if [ -z "$KIT_UNDO_FOLDER" ]; then
        KIT_UNDO_FOLDER=$(unix_path "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')")/TunewellTestKit
    fi
    echo "$KIT_UNDO_FOLDER"
}

nothing_to_undo_left() {
    local entry
    if entry=$(undo_entry); then fail "a RunOnce entry is left: $entry"; fi
    [ ! -e "$(undo_folder)" ] || fail "the record's folder is left: $(ls -la "$(undo_folder)")"
}
