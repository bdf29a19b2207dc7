# shellcheck shell=bash
# Helpers for the whole-program tests. A test script starts with
#
#   source "$(dirname "$0")/lib.sh"
#
# and then the helper libraries of its kind, if any (lib_popup.sh, lib_tray.sh,
# lib_fault.sh), and drives tunewell.exe under Wine. It runs on the bench that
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
# The end of a test
#   at_exit CMD...               runs CMD when the test ends, latest first. A failed test
#                                first leaves its evidence in $TW_ART (failure.png, the
#                                windows, the program's output); after the CMDs the
#                                buttons still held are let go, the program and every
#                                helper still running are ended, and a bench of the
#                                test's own is stopped
# The program (one at a time)
#   tw_require                   skips the test unless tunewell.exe exists
#   tw_start [ARGS]              starts it in the background: TW_PID (Unix process id),
#                                TW_WINPID (Windows process id, for twprobe's --pid);
#                                TW_CWD sets its working directory; its output goes to
#                                $TW_ART/program.log. A process that ends before it
#                                shows in the process list is started once more.
#   tw_wait_windows [SECONDS]    waits for the application window and the popup:
#                                TW_APP_HWND, TW_FORM_HWND
#   tw_start_with_icon [ARGS]    tw_start + tw_wait_windows, then waits for the icon and
#                                for the popup's start-up hide: ICON_INDEX, ICON_L ICON_T
#                                ICON_R ICON_B, TW_TRAY_HWND (the icon's hidden window).
#                                Icons added earlier sit to its right.
#   tw_close [SECONDS]           WM_CLOSE to the application window, then waits for the
#                                end: TW_EXIT_CODE (fails on time-out)
#   tw_wait_exit SECONDS         waits for the end: TW_EXIT_CODE (returns 1 on time-out)
#   tw_running                   whether it still runs
#   tw_unix_pid                  the Linux process Wine runs the program in
#   tw_wakeups LINUX_PID         the context switches of all its threads so far
#   tw_kill                      ends it by its process id
# Helper programs (twprobe.exe in the background, ended with the test)
#   helper_start LOG ARGS...     starts twprobe.exe ARGS, its output in $TW_ART/LOG:
#                                HELPER_PID, HELPER_LOG (the full path)
#   helper_stop PID              ends it now
#   helper_wait LOG LINE [SECONDS]
#                                until the helper has printed LINE (an extended regular
#                                expression for the whole line); LOG as given to
#                                helper_start, or a full path
#   holder_start SPEC            a helper holding the hot key SPEC (as twprobe names it,
#                                e.g. alt+multiply); fails unless it got it: HOLDER_PID,
#                                HOLDER_LOG
#   holder_presses LOG           how many presses of its hot key that holder has had
# Windows (through twprobe.exe)
#   probe ARGS...                runs twprobe.exe
#   icon_reference SIZE FROM     the program's own reduction of the FROM-pixel 32-bit image
#                                of assets/tunewell.ico to SIZE, as twprobe's stand-in
#                                taskbar prints a handed icon: "pixels SIZE SIZE AARRGGBB..."
#   probe_get HWND KEY           one value of `twprobe info HWND`
#   window_rect HWND             "L T R B";  window_size HWND: "W H"
#   find_window CLASS [TEXT]     hwnd of a window of the program, or nothing
#   msgbox_field KEY [BOX]       the values of KEY, one a line, in `twprobe msgbox --pid
#                                $TW_WINPID`, or in BOX, its output read before
#   program_dialogs              how many message boxes of the program are shown
# Messages to the program, posted through its own loop
#   post_wheel DELTA [KEYS]      WM_MOUSEWHEEL to the popup
#   post_hotkey ID               WM_HOTKEY to the application window
# The notification area
#   tray_icon_count              how many icons it shows
#   tray_icon_rect INDEX         "L T R B" of icon INDEX (0: the rightmost)
#   tray_icon_center [INDEX]     "X Y" of a notification icon (0: rightmost, default)
# The popup and its meter
#   POPUP_WIDTH POPUP_HEIGHT METER_SEGMENTS METER_TOP METER_RED_SEGMENTS
#                                26 x 163 pixels; segment a (1 = top, 33 = bottom) is
#                                drawn on window rows METER_TOP+4a-2 and METER_TOP+4a-1,
#                                columns 2..23, the meter black between; the top 11 are
#                                the red zone, the others lime
#   popup_visible / popup_hidden
#   popup_foreground             the popup is the foreground window; popup_background: not
#   hover_icon X Y               moves the pointer onto the icon at (X, Y) from above
#                                and waits until the popup shows: POPUP_L POPUP_T,
#                                HOVER_X HOVER_Y (the hover origin, read back from
#                                where the popup went)
#   popup_capture FILE           the popup's screen pixels where it stands: 163 lines of
#                                26 RRGGBB
#   meter_pattern [--zones]      the shown meter's 33 segments, top first: L lit, u unlit,
#                                ? anything else (every pixel of a segment must be its
#                                zone's lit or unlit colour). --zones: R/r lit/unlit red,
#                                G/g lit/unlit lime. The reading stays in $TW_ART/meter.txt
#   expected_pattern POS MAX [--zones]
#                                what the meter shows at that position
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
#   mouse_move X Y;  mouse_click BUTTON;  mouse_down BUTTON;  mouse_up BUTTON
#   press_button B / release_button B   mouse_down / mouse_up, with the buttons still
#                                down let go when the test ends
#   wheel_up;  wheel_down        one wheel notch at the cursor (+120 / -120)
#   tw_park_pointer              the pointer to the middle of the desktop, where every test
#                                starts (a tray icon appearing under it counts as hovered),
#                                once Wine's cursor is there
#   key SPEC...                  xdotool key, e.g. key alt+KP_Add. Keys reach the window
#                                under the pointer (no window manager: the X focus follows
#                                the pointer); global hot keys work wherever it is
#   x_focus_name                 the name of the X window with the input focus, where keys
#                                go (Wine names an X window after its window's text)
#   x_focus_to NAME              gives the X focus to the X window NAME (the foreground
#                                window) if it lacks it
#   menu_rect                    "L T R B" of the visible pop-up menu (waits up to 10 s)
#   menu_closed                  no pop-up menu is shown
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
#   device_field NAME            one field of its state (current, count, calls, muted, busy, ...)
#   wait_current N [SECONDS]     until the current step is N (default 20 s)
#   wait_steps SECONDS N         until the current step has moved N steps from
#                                STEP_BASE (set it first: STEP_BASE=$(device_current))
#   wait_device_still SECONDS    until the current step stays put for half a second
#   step_sequence                the volume steps of its log (since `fakeaudio clearlog`),
#                                one a line: "up N" / "down N", N its step after the
#                                call, "up failed" / "down failed" for a failing call
#   step_log_kinds               the kinds of volume steps logged since `fakeaudio
#                                clearlog`, counted: "VolumeStepUp 12" lines

# Sourced once: the helper libraries source it too.
[ -z "${TW_LIB_LOADED:-}" ] || return 0
TW_LIB_LOADED=1

set -u

TW_E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
TW_SOURCE_DIR=${TW_SOURCE_DIR:-$(cd "$TW_E2E_DIR/../.." && pwd)}
TW_BUILD_DIR=${TW_BUILD_DIR:-$TW_SOURCE_DIR/build/win}
export TW_BUILD_DIR
TW_EXE=${TW_EXE:-$TW_BUILD_DIR/tunewell.exe}
TW_PROBE=${TW_PROBE:-$TW_BUILD_DIR/tests/e2e/twprobe.exe}
export TW_PROBE
TW_ICONREF=${TW_ICONREF:-$TW_BUILD_DIR/tests/e2e/twiconref.exe}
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
TW_AT_EXIT=()
TW_ENDING=0

# shellcheck source=../../scripts/winebench.sh
source "$TW_SOURCE_DIR/scripts/winebench.sh"

mkdir -p "$TW_ART"

note() { echo "[$TW_TEST_NAME] $*"; }

screenshot() { # NAME
    [ -n "${DISPLAY:-}" ] || return 0
    bench_screenshot "$TW_ART/$1.png" 2>/dev/null && note "screenshot $TW_ART/$1.png"
}

# Once the test is ending, a failing clean-up step is told and the rest of the
# clean-up still runs.
fail() {
    echo "[$TW_TEST_NAME] FAIL: $*" >&2
    [ "$TW_ENDING" = 0 ] || return 1
    exit 1
}

skip() {
    echo "[$TW_TEST_NAME] SKIP: $*"
    exit 77
}

# --- the end of a test --------------------------------------------------------

at_exit() { TW_AT_EXIT=("$*" "${TW_AT_EXIT[@]}"); }

# The evidence of a failure, taken before any clean-up changes the screen.
_tw_failure_evidence() {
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
}

# The test's clean-up list, then lib.sh's own: no button left held down, and
# every program the test started (the program, its helpers) ended, so the
# next test finds the bench as this one found it. The exit code stays.
_tw_on_exit() {
    local rc=$? cmd pid
    trap - EXIT
    TW_ENDING=1
    if [ "$rc" != 0 ] && [ "$rc" != 77 ]; then _tw_failure_evidence; fi
    for cmd in "${TW_AT_EXIT[@]}"; do
        eval "$cmd" || note "clean-up: '$cmd' failed"
    done
    release_buttons
    for pid in "${BENCH_PIDS[@]}"; do bench_kill "$pid"; done
    TW_PID=
    if [ "$TW_OWN_BENCH" = 1 ]; then bench_stop; fi
    exit "$rc"
}
trap _tw_on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- assertions ---------------------------------------------------------------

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
    case "$2" in
        -eq | -ne | -lt | -le | -gt | -ge) ;;
        *) fail "${4:-value}: '$2' is not a comparison" ;;
    esac
    test "$1" "$2" "$3" || fail "${4:-value}: expected $1 $2 $3"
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

# --- waiting ------------------------------------------------------------------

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

# --- bench --------------------------------------------------------------------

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

# --- windows, through twprobe -------------------------------------------------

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

icon_reference() { # SIZE FROM
    local ico=$TW_SOURCE_DIR/assets/tunewell.ico
    _tw_tool "$TW_ART/iconref.log" "$TW_ICONREF" "Z:${ico//\//\\}" "$1" "$2"
}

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

msgbox_field() { # KEY [BOX]
    local box
    if [ $# -ge 2 ]; then box=$2; else box=$(probe msgbox ${TW_WINPID:+--pid "$TW_WINPID"}); fi
    awk -v k="$1" '$1 == k { sub(/^[^ ]+ ?/, ""); print }' <<<"$box"
}

# --- helper programs ----------------------------------------------------------

# Helpers are launched on the bench like the program, so the end of the test
# ends them with it.
helper_start() { # LOG ARGS...
    HELPER_LOG=$TW_ART/$1
    shift
    BENCH_LAUNCH_LOG=$HELPER_LOG bench_launch "$TW_PROBE" "$@"
    HELPER_PID=$BENCH_LAUNCHED_PID
}

helper_stop() { bench_kill "$1"; } # PID

helper_wait() { # LOG LINE [SECONDS]
    local log=$1
    [[ "$log" == /* ]] || log=$TW_ART/$log
    _tw_helper_said() { grep -qxE -- "$2" "$1" 2>/dev/null; }
    wait_for "${3:-20}" "'$2' from the helper ($(basename "$log"))" _tw_helper_said "$log" "$2"
}

TW_HOLDERS=0
holder_start() { # SPEC
    TW_HOLDERS=$((TW_HOLDERS + 1))
    helper_start "holder-$TW_HOLDERS-$1.log" hotkey-hold "$1" 900
    # shellcheck disable=SC2034 # for the tests
    HOLDER_PID=$HELPER_PID
    HOLDER_LOG=$HELPER_LOG
    helper_wait "$HOLDER_LOG" 'registered [01].*' 30
    grep -qx 'registered 1' "$HOLDER_LOG" || fail "the holder could not take $1: $(cat "$HOLDER_LOG")"
}

holder_presses() { grep -cx 'hotkey 1' "$1" 2>/dev/null || true; } # LOG

# --- messages to the program --------------------------------------------------

_tw_post() { # HWND MSG WPARAM WHAT
    probe post "$1" "$2" "$3" 0 >/dev/null || fail "$4 not posted"
}

post_wheel() { # DELTA [KEYS]
    _tw_post "$TW_FORM_HWND" WM_MOUSEWHEEL "$(wheel_wparam "$1" "${2:-0}")" WM_MOUSEWHEEL
}

post_hotkey() { # ID
    _tw_post "$TW_APP_HWND" WM_HOTKEY "$1" WM_HOTKEY
}

# --- the notification area ----------------------------------------------------

tray_icon_count() { probe tray | awk '$1 == "icons" { print $2; found = 1 } END { exit !found }'; }

tray_icon_rect() { # INDEX
    probe tray | awk -v i="$1" '$1 == "icon" && $2 == i { print $3, $4, $5, $6; found = 1 }
        END { exit !found }'
}

tray_icon_center() { # [INDEX]
    probe tray | awk -v i="${1:-0}" '$1 == "icon" && $2 == i {
        printf "%d %d\n", ($3 + $5) / 2, ($4 + $6) / 2; found = 1 }
        END { exit !found }'
}

# --- the popup and its meter --------------------------------------------------

POPUP_WIDTH=26
POPUP_HEIGHT=163
METER_SEGMENTS=33
METER_TOP=28
METER_RED_SEGMENTS=11
POPUP_L=
POPUP_T=

popup_visible() { [ "$(probe_get "$TW_FORM_HWND" visible)" = 1 ]; }
popup_hidden() { [ "$(probe_get "$TW_FORM_HWND" visible)" = 0 ]; }
popup_foreground() { [ "$(probe_get "$TW_FORM_HWND" foreground)" = 1 ]; }
popup_background() { [ "$(probe_get "$TW_FORM_HWND" foreground)" = 0 ]; }

# The pointer comes down onto the icon from the desktop above it, as a user's
# would; the icon's first mouse move shows the popup. The hover origin is
# where the cursor was when the program handled that move, which the popup's
# position gives back exactly whenever no edge correction applies.
hover_icon() { # X Y
    local attempt
    popup_hidden || fail "hover_icon: the popup is already shown"
    for attempt in 1 2 3; do
        mouse_move "$1" $(($2 - 200))
        mouse_move "$1" "$2"
        wait_until 10 popup_visible && break
        note "no popup after moving onto the icon (attempt $attempt)"
    done
    popup_visible || fail "hovering the icon at $1 $2 shows no popup"
    read -r POPUP_L POPUP_T _ _ < <(window_rect "$TW_FORM_HWND")
    # shellcheck disable=SC2034 # for the tests
    HOVER_X=$((POPUP_L + 16))
    # shellcheck disable=SC2034
    HOVER_Y=$((POPUP_T + POPUP_HEIGHT + 15))
}

popup_capture() { # FILE
    local left top
    read -r left top _ _ < <(window_rect "$TW_FORM_HWND") || { : >"$1"; return 1; }
    import -display "$DISPLAY" -window root \
        -crop "${POPUP_WIDTH}x${POPUP_HEIGHT}+$left+$top" +repage -depth 8 txt:- |
        awk -F '[,: ]+' -v w="$POPUP_WIDTH" -v h="$POPUP_HEIGHT" '
            NR > 1 { for (i = 3; i <= NF; i++) if ($i ~ /^#/) { c[$2, $1] = substr($i, 2, 6); break } }
            END { for (y = 0; y < h; y++) { line = ""
                      for (x = 0; x < w; x++) line = line (x ? " " : "") c[y, x]
                      print line } }' >"$1"
}

# Both rows of a segment, columns 2 to 23, read in one capture of the popup:
# a segment partly painted, covered or of the other zone's colour reads "?".
meter_pattern() { # [--zones]
    local zones=0
    [ "${1:-}" != --zones ] || zones=1
    popup_capture "$TW_ART/meter.txt"
    awk -v top="$METER_TOP" -v n="$METER_SEGMENTS" -v red="$METER_RED_SEGMENTS" -v zones="$zones" '
        { row[NR - 1] = $0 }
        END {
            out = ""
            for (a = 1; a <= n; a++) {
                letter = ""
                for (r = top + 4 * a - 2; r <= top + 4 * a - 1; r++) {
                    split(row[r], px, " ")
                    for (x = 3; x <= 24; x++) { # columns 2..23
                        c = px[x]
                        l = c == "00FF00" ? "G" : c == "007F00" ? "g" : c == "FF0000" ? "R" : c == "7F0000" ? "r" : "?"
                        if (letter == "") letter = l; else if (letter != l) letter = "?"
                    }
                }
                if (!zones && letter != "?") {
                    if ((a <= red) != (letter == "R" || letter == "r")) letter = "?"
                    else letter = (letter == "R" || letter == "G") ? "L" : "u"
                }
                out = out letter
            }
            print out
        }' "$TW_ART/meter.txt"
}

# The lit segments fill the meter from the bottom: nearest(33 / 100 * P) of
# them, P the position in per cent, each rounded to even on a tie.
expected_pattern() { # POSITION MAX [--zones]
    local lit a letter pattern=
    lit=$(lit_for "$1" "$2")
    for ((a = 1; a <= METER_SEGMENTS; a++)); do
        if [ "${3:-}" = --zones ]; then
            letter=g
            ((a > METER_RED_SEGMENTS)) || letter=r
            ((a <= METER_SEGMENTS - lit)) || letter=${letter^^}
        elif ((a > METER_SEGMENTS - lit)); then
            letter=L
        else
            letter=u
        fi
        pattern+=$letter
    done
    echo "$pattern"
}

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

# --- paths, the registry, a stand-in help viewer ------------------------------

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

# --- error texts --------------------------------------------------------------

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

# --- the program --------------------------------------------------------------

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

# The Linux process that runs the program: TW_PID's, or its child's when Wine
# kept a launcher in between.
tw_unix_pid() {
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

# How often the program's threads have been woken so far: the context
# switches of all the threads of its Linux process.
tw_wakeups() { # LINUX_PID
    cat "/proc/$1"/task/*/status 2>/dev/null | awk '/ctxt_switches:/ { s += $2 } END { print s + 0 }'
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


# The icon comes after the windows; the popup's start-up show and hide come
# once the start-up is over, so a message box start-up raised would be open by
# the time the popup is hidden again.
tw_start_with_icon() { # [ARGS]
    local before
    before=$(tray_icon_count) || fail "the notification area cannot be read"
    tw_start "$@"
    tw_wait_windows 60
    # shellcheck disable=SC2034 # for the tests
    TW_TRAY_HWND=$(probe find TunewellTrayIcon --pid "$TW_WINPID") ||
        fail "the program has no window for its icon"
    wait_value 30 $((before + 1)) tray_icon_count
    ICON_INDEX=$before
    read -r ICON_L ICON_T ICON_R ICON_B < <(tray_icon_rect "$ICON_INDEX")
    note "the icon is at $ICON_L $ICON_T $ICON_R $ICON_B"
    wait_for 20 "the popup hidden after start-up" popup_hidden
}

# --- screen and input ---------------------------------------------------------

pixel() { bench_pixel "$@"; }
pixels() { bench_pixels "$@"; }

mouse_move() { xdotool mousemove "$1" "$2"; }
mouse_click() { xdotool click "$1"; }
mouse_down() { xdotool mousedown "$1"; }
mouse_up() { xdotool mouseup "$1"; }
wheel_up() { xdotool click 4; }
wheel_down() { xdotool click 5; }
key() { xdotool key "$@"; }

# Buttons held down by the test are let go at the end whatever happens, so
# that no test that follows starts with a button stuck down.
TW_HELD_BUTTONS=()
press_button() { # BUTTON
    TW_HELD_BUTTONS+=("$1")
    mouse_down "$1"
}
release_button() { # BUTTON
    local kept=() b
    for b in "${TW_HELD_BUTTONS[@]}"; do [ "$b" = "$1" ] || kept+=("$b"); done
    TW_HELD_BUTTONS=("${kept[@]}")
    mouse_up "$1"
}
release_buttons() {
    local b
    for b in "${TW_HELD_BUTTONS[@]}"; do mouse_up "$b"; done
    TW_HELD_BUTTONS=()
}

# Every test starts with the pointer in the middle of the empty desktop, away
# from the notification area and the popup's places: a tray icon that appears
# under the pointer would count as hovered. The pointer is parked once Wine's
# cursor has followed, since a hover's origin is read from it.
tw_park_pointer() {
    local x=$((BENCH_WIDTH / 2)) y=$((BENCH_HEIGHT / 2))
    mouse_move "$x" "$y"
    wait_value 20 "$x $y" probe cursor
}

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

menu_closed() { ! probe menu >/dev/null; }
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

# --- the simulated playback device --------------------------------------------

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

# One NAME=N field of the device's state, as fakeaudioctl get prints it.
device_field() { fakeaudio get | tr -d '\r' | tr ' ' '\n' | sed -n "s/^$1=\\([0-9]*\\)$/\\1/p"; } # NAME
device_current() { device_field current; }

wait_current() { # N [SECONDS]
    wait_value "${2:-20}" "$1" device_current
}

_tw_moved() { # N
    local now
    now=$(device_current)
    [ -n "$now" ] || return 1
    local moved=$((now - STEP_BASE))
    [ "${moved#-}" -ge "$1" ]
}
wait_steps() { # SECONDS N
    wait_for "$1" "$2 steps from step $STEP_BASE (now $(device_current))" _tw_moved "$2"
}

_tw_still() {
    local a b
    a=$(device_current)
    sleep 0.5
    b=$(device_current)
    [ -n "$a" ] && [ "$a" = "$b" ]
}
wait_device_still() { # SECONDS
    wait_for "$1" "the steps to stop" _tw_still
}

step_sequence() {
    device_log | awk '
        $1 == "VolumeStepUp" || $1 == "VolumeStepDown" {
            print ($1 == "VolumeStepUp" ? "up" : "down"), ($3 == "failed" ? "failed" : $2) }
        $1 == "(fakeaudioctl" { print }'
}

step_log_kinds() {
    device_log | awk '$1 ~ /^VolumeStep/ { n[$1]++ } $1 == "(fakeaudioctl" { print }
        END { for (k in n) print k, n[k] }' | sort
}

tw_bench
# What an earlier run of this test left, once the bench is this run's.
find "$TW_ART" -mindepth 1 -delete
tw_park_pointer
