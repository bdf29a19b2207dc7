# shellcheck shell=bash
# Helpers for the whole-program tests. A test script starts with
#
#   source "$(dirname "$0")/lib.sh"
#
# and then drives tunewell.exe under Wine. It runs on the bench that
# scripts/test.sh started (TW_BENCH=1 in the environment) or, run by itself,
# starts a bench of its own and stops it at the end. Paths come from the
# environment that tests/e2e/CMakeLists.txt gives each test, with defaults for
# a build in build/win.
#
# Results
#   fail MESSAGE                 the test fails (exit 1) after a screenshot
#   skip MESSAGE                 the test is skipped (exit 77)
#   note MESSAGE                 a line in the test's output
#   assert_eq EXPECTED ACTUAL [WHAT]       string equality
#   assert_ne UNEXPECTED ACTUAL [WHAT]
#   assert_match REGEX ACTUAL [WHAT]       bash regular expression, whole value
#   assert_contains NEEDLE HAYSTACK [WHAT] substring (or line of a multi-line text)
#   assert_num A OP B [WHAT]     integer comparison, OP one of -eq -ne -lt -le -gt -ge
#   assert_true [WHAT --] CMD... the command succeeds
#   assert_false [WHAT --] CMD...
# Waiting (never sleep-and-assert: poll with a generous time limit)
#   wait_until SECONDS CMD...    0 as soon as CMD succeeds, 1 after SECONDS
#   wait_for SECONDS WHAT CMD... like wait_until, but the test fails on time-out
#   wait_value SECONDS EXPECTED CMD...  until CMD prints EXPECTED; fails on time-out
#   retry_output SECONDS CMD...  prints CMD's output once it succeeds
#   hold_for SECONDS WHAT CMD... CMD succeeds all through SECONDS; the test fails otherwise
#   hold_value SECONDS EXPECTED CMD...  CMD prints EXPECTED all through SECONDS
# The program (one at a time)
#   tw_require                   skips the test unless tunewell.exe exists
#   tw_start [ARGS]              starts it in the background: TW_PID (Unix process id),
#                                TW_WINPID (Windows process id, for twprobe's --pid);
#                                TW_CWD sets its working directory; its output goes to
#                                $TW_ART/program.log. A process that ends before it
#                                shows in the process list is started once more.
#   tw_wait_windows [SECONDS]    waits for the application window and the popup:
#                                TW_APP_HWND, TW_FORM_HWND
#   tw_close [SECONDS]           WM_CLOSE to the application window, then waits for the
#                                end: TW_EXIT_CODE (fails on time-out)
#   tw_wait_exit SECONDS         waits for the end: TW_EXIT_CODE (returns 1 on time-out)
#   tw_running                   whether it still runs
#   tw_kill                      ends it by its process id
# Windows (through twprobe.exe)
#   probe ARGS...                runs twprobe.exe
#   probe_get HWND KEY           one value of `twprobe info HWND`
#   window_rect HWND             "L T R B";  window_size HWND: "W H"
#   find_window CLASS [TEXT]     hwnd of a window of the program, or nothing
#   msgbox_field KEY             one value of `twprobe msgbox --pid $TW_WINPID`
#   program_dialogs              how many message boxes of the program are shown
# The popup and its meter
#   POPUP_WIDTH POPUP_HEIGHT METER_SEGMENTS
#   lit_for POSITION MAX         how many segments that position lights
# Paths and the registry
#   win_path UNIX_PATH;  unix_path WINDOWS_PATH   the same file named the other way
#   reg_value KEY [NAME]         prints a registry value (without NAME: the key's default
#                                value); returns 1 if there is none
#   chm_viewer_install LOG       registers a stand-in viewer for .chm files that appends
#                                "[FILE]" to LOG for each file it is asked to open
#   chm_viewer_remove            puts back the .chm association the prefix had
# Error texts
#   failure_text HRESULT [DESCRIPTION]
#                                the message of the error a failing call raises
#   report_of MESSAGE            what the exception report shows for that message
#   report_text HRESULT [DESCRIPTION]
#                                the two together
# Screen and input
#   screenshot NAME              $TW_ART/NAME.png
#   pixel X Y                    RRGGBB;  pixels X Y W H: "X Y RRGGBB" lines
#   tray_icon_center [INDEX]     "X Y" of a notification icon (0: rightmost, default)
#   mouse_move X Y;  mouse_click BUTTON;  mouse_down BUTTON;  mouse_up BUTTON
#   wheel_up;  wheel_down        one wheel notch at the cursor (+120 / -120)
#   tw_park_pointer              the pointer to the middle of the desktop, where every test
#                                starts (a tray icon appearing under it counts as hovered)
#   key SPEC...                  xdotool key, e.g. key alt+KP_Add. Keys reach the window
#                                under the pointer (no window manager: the X focus follows
#                                the pointer); global hot keys work wherever it is
#   x_focus_name                 the name of the X window with the input focus, where keys
#                                go (Wine names an X window after its window's text)
#   x_focus_to NAME              gives the X focus to the X window NAME (the foreground
#                                window) if it lacks it
#   menu_rect                    "L T R B" of the visible pop-up menu (waits up to 10 s)
#   menu_key SPEC                moves the pointer onto the open pop-up menu and presses a
#                                key there (an access key chooses its item)
#   wheel_wparam DELTA [KEYS]    the WPARAM of a WM_MOUSEWHEEL, for `probe post`
# The simulated playback device
#   fakeaudio_require            skips the test unless it is built
#   fakeaudio ARGS...            runs fakeaudioctl.exe (reset COUNT CURRENT, get, log, fail ...)
#   fakeaudio_reset COUNT CURRENT  a fresh device: COUNT steps at CURRENT, nothing failing,
#                                an empty log (the test fails if it cannot be had)
#   device_log                   its call log (fakeaudioctl log), one call a line
#   device_current               its current step
#   wait_current N [SECONDS]     until the current step is N (default 20 s)

set -u

TW_E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
TW_SOURCE_DIR=${TW_SOURCE_DIR:-$(cd "$TW_E2E_DIR/../.." && pwd)}
TW_BUILD_DIR=${TW_BUILD_DIR:-$TW_SOURCE_DIR/build/win}
export TW_BUILD_DIR
TW_EXE=${TW_EXE:-$TW_BUILD_DIR/tunewell.exe}
TW_PROBE=${TW_PROBE:-$TW_BUILD_DIR/tests/e2e/twprobe.exe}
export TW_PROBE
TW_FAKEAUDIO_DLL=${TW_FAKEAUDIO_DLL:-$TW_BUILD_DIR/tests/fakeaudio/fakeaudio.dll}
TW_FAKEAUDIOCTL=${TW_FAKEAUDIOCTL:-$TW_BUILD_DIR/tests/fakeaudio/fakeaudioctl.exe}
export TW_FAKEAUDIO_DLL TW_FAKEAUDIOCTL
TW_ARTIFACTS=${TW_ARTIFACTS:-$TW_BUILD_DIR/e2e-artifacts}
TW_TEST_NAME=$(basename "$0" .sh)
TW_ART=$TW_ARTIFACTS/$TW_TEST_NAME
TW_PID=
TW_WINPID=
TW_APP_HWND=
TW_FORM_HWND=
TW_EXIT_CODE=
TW_CWD=${TW_CWD:-}
TW_OWN_BENCH=0

# shellcheck source=../../scripts/winebench.sh
source "$TW_SOURCE_DIR/scripts/winebench.sh"

mkdir -p "$TW_ART"

note() { echo "[$TW_TEST_NAME] $*"; }

screenshot() { # NAME
    [ -n "${DISPLAY:-}" ] || return 0
    bench_screenshot "$TW_ART/$1.png" 2>/dev/null && note "screenshot $TW_ART/$1.png"
}

fail() {
    echo "[$TW_TEST_NAME] FAIL: $*" >&2
    exit 1
}

skip() {
    echo "[$TW_TEST_NAME] SKIP: $*"
    exit 77
}

tw_on_exit() {
    local rc=$?
    trap - EXIT
    if [ "$rc" != 0 ] && [ "$rc" != 77 ]; then
        if [ -n "${TW_BENCH_XVFB_PID:-}" ] && ! bench_alive "$TW_BENCH_XVFB_PID"; then
            echo "[$TW_TEST_NAME] the bench's X server (pid $TW_BENCH_XVFB_PID) is gone" >&2
        fi
        if [ -s "$TW_ART/probe.log" ]; then
            echo "--- twprobe's errors ($TW_ART/probe.log):" >&2
            tail -n 10 "$TW_ART/probe.log" >&2
        fi
        screenshot failure
        if [ -n "${DISPLAY:-}" ] && [ -f "$TW_PROBE" ]; then
            probe list >"$TW_ART/windows.txt" 2>/dev/null || true
        fi
        if [ -s "$TW_ART/program.log" ]; then
            echo "--- program output ($TW_ART/program.log):" >&2
            tail -n 30 "$TW_ART/program.log" >&2
        fi
    fi
    if [ -n "$TW_PID" ]; then bench_kill "$TW_PID"; fi
    if [ "$TW_OWN_BENCH" = 1 ]; then bench_stop; fi
    exit "$rc"
}
trap tw_on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- assertions --------------------------------------------------------------

assert_eq() {
    [ "$1" == "$2" ] || fail "${3:-value}: expected '$1', got '$2'"
}

assert_ne() {
    [ "$1" != "$2" ] || fail "${3:-value}: expected anything but '$1'"
}

assert_match() {
    [[ "$2" =~ ^($1)$ ]] || fail "${3:-value}: '$2' does not match /$1/"
}

assert_contains() {
    [[ "$2" == *"$1"* ]] || fail "${3:-value}: '$1' not found in: $2"
}

assert_num() { # A OP B [WHAT]
    [[ "$1" =~ ^-?[0-9]+$ ]] || fail "${4:-value}: '$1' is not a number"
    [[ "$3" =~ ^-?[0-9]+$ ]] || fail "${4:-value}: '$3' is not a number"
    [ "$1" "$2" "$3" ] || fail "${4:-value}: expected $1 $2 $3"
}

# assert_true [WHAT --] CMD...
assert_true() {
    local what="command"
    if [ $# -ge 2 ] && [ "$2" = "--" ]; then what=$1; shift 2; fi
    "$@" || fail "$what: '$*' failed"
}

assert_false() {
    local what="command"
    if [ $# -ge 2 ] && [ "$2" = "--" ]; then what=$1; shift 2; fi
    ! "$@" || fail "$what: '$*' succeeded"
}

# --- waiting -------------------------------------------------------------------

tw_now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The clock reading SECONDS (fractions allowed) from now.
_tw_deadline_ms() { echo $(($(tw_now_ms) + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1000 }'))); }

wait_until() { # SECONDS CMD...
    local end
    end=$(_tw_deadline_ms "$1")
    shift
    while :; do
        "$@" && return 0
        [ "$(tw_now_ms)" -lt "$end" ] || return 1
        sleep 0.1
    done
}

wait_for() { # SECONDS WHAT CMD...
    local seconds=$1 what=$2
    shift 2
    wait_until "$seconds" "$@" >/dev/null || fail "$what: not within $seconds s"
}

wait_value() { # SECONDS EXPECTED CMD...
    local seconds=$1 expected=$2 last=
    shift 2
    _tw_value_is() { last=$("$@" 2>/dev/null); [ "$last" == "$expected" ]; }
    wait_until "$seconds" _tw_value_is "$@" ||
        fail "'$*': expected '$expected' within $seconds s, last '$last'"
}

# The other side of waiting: something that must stay so is checked over and
# over for the whole of SECONDS, and the test fails the first time it is not.
hold_for() { # SECONDS WHAT CMD...
    local seconds=$1 what=$2 end
    shift 2
    end=$(_tw_deadline_ms "$seconds")
    while [ "$(tw_now_ms)" -lt "$end" ]; do
        "$@" >/dev/null || fail "$what: '$*' failed within $seconds s"
    done
}

hold_value() { # SECONDS EXPECTED CMD...
    local seconds=$1 expected=$2 got
    shift 2
    _tw_value_holds() {
        got=$("$@" 2>/dev/null)
        [ "$got" == "$expected" ] || fail "'$*': expected '$expected' all through $seconds s, got '$got'"
    }
    hold_for "$seconds" "" _tw_value_holds "$@"
}

retry_output() { # SECONDS CMD...
    local seconds=$1 out=
    shift
    _tw_capture() { out=$("$@" 2>/dev/null); }
    wait_until "$seconds" _tw_capture "$@" || return 1
    printf '%s\n' "$out"
}

# --- bench ---------------------------------------------------------------------

tw_bench() {
    if [ "${TW_BENCH:-0}" = 1 ] && [ -n "${DISPLAY:-}" ] && [ -n "${WINEPREFIX:-}" ]; then
        BENCH_PREFIX=$WINEPREFIX
        bench_env
        return 0
    fi
    [ -f "$TW_PROBE" ] || fail "twprobe.exe is not built ($TW_PROBE)"
    note "no bench running: starting one"
    TW_OWN_BENCH=1
    BENCH_TRAP=0 bench_start || fail "the Wine bench did not start"
}

# Every test starts with the pointer in the middle of the empty desktop, away
# from the notification area: a tray icon that appears under the pointer would
# count as hovered.
tw_park_pointer() { mouse_move $((BENCH_WIDTH / 2)) $((BENCH_HEIGHT / 2)); }

# --- probe ---------------------------------------------------------------------

# Runs one of the test tools (twprobe, fakeaudioctl) under Wine, its errors
# appended to LOG. Under load Wine now and then ends a process before its own
# code runs. A tool that failed without having started (it marks its start in
# a file) is run once more; its answers, "no" included, are never
# second-guessed.
_tw_tool() { # LOG EXE ARGS...
    local log=$1 started=$TW_ART/.started.$BASHPID attempt rc=0
    shift
    for attempt in 1 2; do
        rm -f "$started"
        TW_STARTED="Z:${started//\//\\}" wine "$@" 2>>"$log"
        rc=$?
        if [ "$rc" = 0 ] || [ -e "$started" ]; then break; fi
        echo "$(basename "$1") ${*:2}: ended with $rc before it started (attempt $attempt)" >>"$log"
    done
    rm -f "$started"
    return "$rc"
}

probe() { _tw_tool "$TW_ART/probe.log" "$TW_PROBE" "$@"; }

probe_get() { # HWND KEY
    probe info "$1" | awk -v k="$2" '$1 == k { sub(/^[^ ]+ /, ""); print; exit }'
}

window_rect() { probe_get "$1" rect; }
window_size() { probe_get "$1" size; }

find_window() { # CLASS [TEXT]
    if [ -n "$TW_WINPID" ]; then probe find "$@" --pid "$TW_WINPID"; else probe find "$@"; fi
}

program_dialogs() {
    local windows
    [ -n "$TW_WINPID" ] || { echo "(the program is not running)"; return 1; }
    windows=$(probe list "$TW_WINPID") || { echo "(twprobe list failed)"; return 1; }
    awk '$3 == 1 && $4 == "#32770" { n++ } END { print n + 0 }' <<<"$windows"
}

msgbox_field() { # KEY
    probe msgbox ${TW_WINPID:+--pid "$TW_WINPID"} | awk -v k="$1" '$1 == k { sub(/^[^ ]+ ?/, ""); print; exit }'
}

# --- the popup and its meter ----------------------------------------------------

POPUP_WIDTH=26
POPUP_HEIGHT=163
METER_SEGMENTS=33

# Exact rational rounding to nearest, ties to even. The meter computes in
# extended precision; for the positions these tests use the two agree (its
# precision-sensitive cases are tested natively).
round_half_even() { # NUMERATOR DENOMINATOR
    local q=$(($1 / $2)) r=$(($1 % $2))
    if ((2 * r > $2 || (2 * r == $2 && q % 2 == 1))); then q=$((q + 1)); fi
    echo "$q"
}

lit_for() { # POSITION MAX
    local percent
    percent=$(round_half_even $((100 * $1)) "$2")
    round_half_even $((METER_SEGMENTS * percent)) 100
}

# --- paths, the registry, a stand-in help viewer -------------------------------

win_path() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unix_path() { wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }

reg_value() { # KEY [NAME]
    local args=(/ve) name="(Default)"
    if [ $# -ge 2 ]; then args=(/v "$2"); name=$2; fi
    wine reg query "$1" "${args[@]}" 2>/dev/null | tr -d '\r' |
        awk -v name="$name" 'index($0, "    " name "    REG_") == 1 {
            sub(/^ *.+    REG_[A-Z_]+ */, ""); print; found = 1 }
            END { exit !found }'
}

# Wine's ShellExecute looks up associations in HKEY_CLASSES_ROOT only, so the
# stand-in viewer is registered there, and chm_viewer_remove puts back the
# association the prefix had.
TW_CHM_CLASS_BEFORE=
chm_viewer_install() { # LOG
    local viewer=$TW_ART/chm-viewer.bat
    printf '@echo [%%~1]>>"%s"\r\n' "$(win_path "$1")" >"$viewer"
    TW_CHM_CLASS_BEFORE=$(reg_value 'HKCR\.chm') || TW_CHM_CLASS_BEFORE=
    wine reg add 'HKCR\TunewellTestViewer\shell\open\command' /ve \
        /d "\"$(win_path "$viewer")\" \"%1\"" /f >/dev/null 2>&1 &&
        wine reg add 'HKCR\.chm' /ve /d TunewellTestViewer /f >/dev/null 2>&1 ||
        fail "cannot register the stand-in viewer"
}

chm_viewer_remove() {
    if [ -n "$TW_CHM_CLASS_BEFORE" ]; then
        wine reg add 'HKCR\.chm' /ve /d "$TW_CHM_CLASS_BEFORE" /f >/dev/null 2>&1
    else
        wine reg delete 'HKCR\.chm' /f >/dev/null 2>&1
    fi
    wine reg delete 'HKCR\TunewellTestViewer' /f >/dev/null 2>&1
    return 0
}

# --- error texts ---------------------------------------------------------------

# The message of a failing call: the object's description, else the system's
# message, else "OLE error XXXXXXXX"; trailing blanks, control characters and
# full stops taken off (escaped as twprobe prints them).
failure_text() { # HRESULT [DESCRIPTION]
    local text=${2:-} previous=
    _trimmed() {
        while [ "$text" != "$previous" ]; do
            previous=$text
            text=${text%.}
            text=${text%' '}
            text=${text%'\r'}
            text=${text%'\n'}
            text=${text%'\t'}
        done
    }
    _trimmed
    if [ -z "$text" ]; then
        text=$(probe fmtmsg "$1") || text=
        previous=
        _trimmed
    fi
    [ -n "$text" ] || text=$(printf 'OLE error %08X' "$(($1))")
    echo "$text"
}

# The report adds a full stop after a last character above "." (46).
report_of() { # MESSAGE
    local last
    last=$(LC_ALL=C printf '%d' "'${1: -1}")
    if [ "$last" -gt 46 ]; then echo "$1."; else echo "$1"; fi
}

report_text() { # HRESULT [DESCRIPTION]
    report_of "$(failure_text "$@")"
}

# --- the program ---------------------------------------------------------------

tw_require() {
    [ -f "$TW_EXE" ] || skip "tunewell.exe is not built ($TW_EXE)"
}

tw_start() {
    tw_require
    [ -z "$TW_PID" ] || fail "tw_start: the program is already running (pid $TW_PID)"
    TW_APP_HWND=
    TW_FORM_HWND=
    TW_EXIT_CODE=
    TW_WINPID=
    local image before ended attempt
    image=$(basename "$TW_EXE")
    # Wine's process ids are not the Unix ones: the new process of that image is ours.
    _tw_new_winpid() {
        local pid
        for pid in $(probe pids "$image"); do
            [[ "$before" == *" $pid "* ]] || { TW_WINPID=$pid; return 0; }
        done
        tw_running || { ended=1; return 0; }
        return 1
    }
    # A process that ends before it ever shows in the process list ended in
    # Wine's own start-up, which is far shorter than the program's: seen on a
    # loaded machine. Such a start is tried once more, in the open; a second
    # one fails the test.
    for attempt in 1 2; do
        ended=
        before=" $(probe pids "$image" | tr '\n' ' ') "
        BENCH_LAUNCH_LOG=$TW_ART/program.log BENCH_LAUNCH_CWD=${TW_CWD:-$TW_ART} \
            bench_launch "$TW_EXE" "$@"
        TW_PID=$BENCH_LAUNCHED_PID
        wait_for 60 "the program's process" _tw_new_winpid
        [ -n "$ended" ] || break
        [ "$attempt" = 1 ] || _tw_ended "at once, twice"
        bench_wait_exit "$TW_PID" 5 || true
        note "the program's process ended before it showed (exit code ${BENCH_EXIT_CODE:-?});" \
            "starting it once more (the first output: $TW_ART/program-1.log)"
        mv -f "$TW_ART/program.log" "$TW_ART/program-1.log"
        TW_PID=
    done
    note "started $image (pid $TW_PID, Windows pid $TW_WINPID)"
}

tw_running() { [ -n "$TW_PID" ] && bench_alive "$TW_PID"; }

# Fails for a program that ended before the test was done with starting it,
# with what there is to know: its exit code, its output, the processes left.
_tw_ended() { # WHEN
    bench_wait_exit "$TW_PID" 5 || true
    TW_PID=
    local output=" (no output)"
    [ ! -s "$TW_ART/program.log" ] || output=" (output: $TW_ART/program.log)"
    ps -eo pid,ppid,stat,etime,args >"$TW_ART/processes.txt" 2>&1 || true
    fail "the program ended $1 with exit code ${BENCH_EXIT_CODE:-?}$output"
}

tw_wait_windows() { # [SECONDS]
    local seconds=${1:-60}
    _tw_windows() {
        tw_running || _tw_ended "while starting"
        TW_APP_HWND=$(probe find TunewellApplication --pid "$TW_WINPID") &&
            TW_FORM_HWND=$(probe find TTunewellForm --pid "$TW_WINPID")
    }
    wait_for "$seconds" "the program's windows" _tw_windows
}

tw_wait_exit() { # SECONDS
    [ -n "$TW_PID" ] || return 0
    bench_wait_exit "$TW_PID" "$1" || return 1
    TW_EXIT_CODE=$BENCH_EXIT_CODE
    TW_PID=
    TW_WINPID=
    note "the program ended with exit code $TW_EXIT_CODE"
}

tw_close() { # [SECONDS]
    local seconds=${1:-30}
    [ -n "$TW_APP_HWND" ] || TW_APP_HWND=$(probe find TunewellApplication --pid "$TW_WINPID") ||
        fail "tw_close: no application window"
    probe post "$TW_APP_HWND" WM_CLOSE 0 0 >/dev/null || fail "tw_close: WM_CLOSE not posted"
    tw_wait_exit "$seconds" || fail "the program did not end within $seconds s of WM_CLOSE"
}

tw_kill() {
    [ -n "$TW_PID" ] || return 0
    bench_kill "$TW_PID"
    TW_PID=
    TW_WINPID=
}

# --- screen and input ------------------------------------------------------------

pixel() { bench_pixel "$@"; }
pixels() { bench_pixels "$@"; }

tray_icon_center() { # [INDEX]
    probe tray | awk -v i="${1:-0}" '$1 == "icon" && $2 == i {
        printf "%d %d\n", ($3 + $5) / 2, ($4 + $6) / 2; found = 1 }
        END { exit !found }'
}

mouse_move() { xdotool mousemove "$1" "$2"; }
mouse_click() { xdotool click "$1"; }
mouse_down() { xdotool mousedown "$1"; }
mouse_up() { xdotool mouseup "$1"; }
wheel_up() { xdotool click 4; }
wheel_down() { xdotool click 5; }
key() { xdotool key "$@"; }

# Keys go to the X window with the input focus, which Wine moves to a window
# brought to the foreground a little later, and on a loaded machine later still.
# Wine names each X window after its window's text.
x_focus_name() {
    local focused
    focused=$(xdotool getwindowfocus 2>/dev/null) && xdotool getwindowname "$focused" 2>/dev/null
}

# Wine moves the X focus only when the foreground window changes: a click on
# the desktop takes the X focus away from a window that stays in the
# foreground, and keys then go to the desktop, where under Windows they would
# go to that window. With no window manager to put it right, the test puts
# the X focus back on the foreground window named NAME.
x_focus_to() { # NAME
    [ "$(x_focus_name)" = "$1" ] && return 0
    local window
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$window" ] || fail "no X window named $1"
    note "the X focus is on '$(x_focus_name)'; moving it to $1, the foreground window"
    xdotool windowfocus "$window" 2>/dev/null || true
    wait_value 10 "$1" x_focus_name
}

menu_rect() {
    probe menu --wait 10 | awk '$1 == "rect" { print $2, $3, $4, $5; found = 1 } END { exit !found }'
}

menu_key() { # SPEC
    local l t r b
    read -r l t r b < <(menu_rect) || fail "no pop-up menu is open"
    mouse_move $((l + (r - l) / 2)) $((t + 4))
    key "$1"
}

wheel_wparam() { # DELTA [KEYS]: HIWORD delta, LOWORD key flags
    echo $(((($1 & 0xFFFF) << 16) | (${2:-0} & 0xFFFF)))
}

# --- the simulated playback device -----------------------------------------------

fakeaudio_require() {
    [ -f "$TW_FAKEAUDIOCTL" ] && [ -f "$TW_FAKEAUDIO_DLL" ] ||
        skip "the simulated playback device is not built"
}

fakeaudio() { _tw_tool "$TW_ART/fakeaudio.log" "$TW_FAKEAUDIOCTL" "$@"; }

fakeaudio_reset() { # COUNT CURRENT
    fakeaudio reset "$1" "$2" >/dev/null || fail "fakeaudioctl reset failed"
}

# A failed read prints a line no assertion expects, rather than nothing.
device_log() {
    local log
    log=$(fakeaudio log) || { echo "(fakeaudioctl log failed)"; return 1; }
    tr -d '\r' <<<"$log"
}

device_current() { fakeaudio get | tr -d '\r' | sed -n 's/^current=\([0-9]*\) .*/\1/p'; }

wait_current() { # N [SECONDS]
    wait_value "${2:-20}" "$1" device_current
}

tw_bench
# What an earlier run of this test left, once the bench is this run's.
find "$TW_ART" -mindepth 1 -delete
tw_park_pointer
