# shellcheck shell=bash
# The Wine bench: a virtual X display, a Wine prefix inside the build tree with
# a virtual desktop of 1280x800 (taskbar and notification area at the bottom),
# the simulated playback device registered in it, and helpers to run Windows
# programs there and look at the screen. Source it; it runs nothing by itself.
#
#   bench_start              display + prefix + desktop; exports DISPLAY, WINEPREFIX,
#                            WINEDEBUG and TW_BENCH=1; calls bench_stop on exit
#                            unless BENCH_TRAP=0 (the caller then calls it itself)
#   bench_stop               stops everything this shell started, by process id,
#                            then `wineserver -k` for the bench's own prefix
#   bench_wine ARGS...       runs wine in the bench's prefix (foreground)
#   bench_launch EXE ARGS... starts a Windows program in the background; its process
#                            id is in BENCH_LAUNCHED_PID (BENCH_LAUNCH_CWD: directory
#                            to start it in; BENCH_LAUNCH_LOG: file for its output)
#   bench_alive PID          whether that program still runs (an exited child that
#                            was not waited for counts as ended)
#   bench_wait_exit PID SECS waits for it to end; its exit code is in BENCH_EXIT_CODE
#                            (returns 1 on time-out)
#   bench_kill PID           ends it (TERM, then KILL) and reaps it
#   bench_register_fakeaudio [DLL] [CTL]
#                            registers the simulated playback device in the prefix
#   bench_set_windows_version EXE VERSION | bench_clear_windows_version EXE
#                            the Windows version Wine reports to one program
#   bench_screenshot FILE    PNG of the whole display
#   bench_pixel X Y          colour of one screen pixel as RRGGBB
#   bench_pixels X Y W H     "X Y RRGGBB" for every pixel of a rectangle
#
# Settings (environment, all optional): TW_BUILD_DIR (default build/win),
# TW_WINEPREFIX (default $TW_BUILD_DIR/prefix), TW_PROBE, TW_FAKEAUDIO_DLL,
# TW_FAKEAUDIOCTL (default: found in the build tree).

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_BUILD=${TW_BUILD_DIR:-$BENCH_ROOT/build/win}
BENCH_PREFIX=${TW_WINEPREFIX:-$BENCH_BUILD/prefix}
BENCH_RUN=$BENCH_BUILD/bench
BENCH_WIDTH=1280
BENCH_HEIGHT=800
BENCH_XVFB_PID=
BENCH_PIDS=()
BENCH_STARTED=0

bench_log() { echo "[bench] $*" >&2; }

bench_now() { date +%s.%N; }

# Seconds since a time taken with bench_now, to one decimal.
bench_since() { awk -v a="$1" -v b="$(bench_now)" 'BEGIN { printf "%.1f", b - a }'; }

bench_probe_path() {
    if [ -n "${TW_PROBE:-}" ]; then echo "$TW_PROBE"; else echo "$BENCH_BUILD/tests/e2e/twprobe.exe"; fi
}

# Not from the prefix, nor from the copies the test kit's runs unpack.
bench_find_built() { # NAME: path of a file the Windows build made, or nothing
    find "$BENCH_BUILD" \( -path "$BENCH_PREFIX" -o -path "$BENCH_BUILD/kit-run" \
        -o -path "$BENCH_BUILD/e2e-artifacts" \) -prune -o -name "$1" -type f -print -quit 2>/dev/null
}

bench_env() {
    export WINEPREFIX=$BENCH_PREFIX
    export WINEDEBUG=-all
    # No Mono or Gecko installer prompts in a prefix made for tests, and no
    # menu entries written into the host's home for shortcuts made in it.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export WINEARCH=win64
}

bench_wine() {
    if [ -z "${WINEPREFIX:-}" ] || [ "$WINEPREFIX" != "$BENCH_PREFIX" ]; then
        bench_env
    fi
    wine "$@"
}

# --- display ---------------------------------------------------------------

bench_start_display() {
    mkdir -p "$BENCH_RUN"
    local fifo=$BENCH_RUN/displayfd.$$ number=
    rm -f "$fifo"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${BENCH_WIDTH}x${BENCH_HEIGHT}x24" -nolisten tcp \
        3>"$fifo" >"$BENCH_RUN/xvfb.log" 2>&1 &
    BENCH_XVFB_PID=$!
    # Xvfb writes its display number once it accepts connections.
    if ! read -r -t 30 number <"$fifo"; then
        rm -f "$fifo"
        bench_log "Xvfb did not start; see $BENCH_RUN/xvfb.log"
        return 1
    fi
    rm -f "$fifo"
    export DISPLAY=":$number"
    # For the tests' diagnostics: whether the display is still there.
    export TW_BENCH_XVFB_PID=$BENCH_XVFB_PID
    bench_log "Xvfb on $DISPLAY (pid $BENCH_XVFB_PID)"
}

# --- prefix ----------------------------------------------------------------

bench_prefix_ready() { [ -f "$BENCH_PREFIX/system.reg" ] && [ -f "$BENCH_PREFIX/.tunewell-bench" ]; }

bench_prepare_prefix() {
    bench_env
    # A Wine server left running on this prefix by an earlier run that was cut
    # short would serve the new programs with its old display.
    wineserver -k >/dev/null 2>&1 || true
    timeout 30 wineserver -w >/dev/null 2>&1 || true
    if bench_prefix_ready; then
        bench_quiet_crashes
        return
    fi
    local started
    started=$(bench_now)
    rm -rf "$BENCH_PREFIX"
    mkdir -p "$(dirname "$BENCH_PREFIX")"
    bench_log "creating the Wine prefix $BENCH_PREFIX"
    wineboot -i >"$BENCH_RUN/wineboot.log" 2>&1 || {
        bench_log "wineboot failed; see $BENCH_RUN/wineboot.log"
        return 1
    }
    # A virtual desktop, so there is a taskbar with a notification area.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 &&
        wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
            /d "${BENCH_WIDTH}x${BENCH_HEIGHT}" /f >/dev/null 2>&1 || {
        bench_log "could not set the virtual desktop"
        return 1
    }
    wineserver -w
    touch "$BENCH_PREFIX/.tunewell-bench"
    bench_quiet_crashes || return 1
    bench_log "prefix ready in $(bench_since "$started") s"
}

# A program that crashes in the prefix ends at once, its failure reported,
# instead of waiting in the crash dialog of Wine's debugger for a click that
# never comes until the test's time-out: without the dialog the debugger
# writes the backtrace to the program's error output and ends it. (Without a
# debugger in AeDebug, Wine starts the same one.) Once per prefix.
bench_quiet_crashes() {
    local marker=$BENCH_PREFIX/.tunewell-no-crash-dialog reg=$BENCH_RUN/no-crash-dialog.reg
    [ -f "$marker" ] && return 0
    printf '%s\r\n' 'REGEDIT4' '' \
        '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' '"ShowCrashDialog"=dword:00000000' >"$reg"
    if ! wine reg import "Z:${reg//\//\\}" >"$BENCH_RUN/no-crash-dialog.log" 2>&1; then
        bench_log "could not turn off the crash dialog; see $BENCH_RUN/no-crash-dialog.log"
        return 1
    fi
    wineserver -w
    touch "$marker"
}

bench_set_windows_version() { # EXE VERSION (winxp, win7, win10, ...)
    bench_wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$1" /v Version /d "$2" /f >/dev/null 2>&1
}

bench_clear_windows_version() { # EXE
    bench_wine reg delete "HKCU\\Software\\Wine\\AppDefaults\\$1" /f >/dev/null 2>&1 || true
}

bench_register_fakeaudio() { # [DLL] [CTL]
    local dll=${1:-${TW_FAKEAUDIO_DLL:-}} ctl=${2:-${TW_FAKEAUDIOCTL:-}}
    [ -n "$dll" ] && [ -f "$dll" ] || dll=$(bench_find_built fakeaudio.dll)
    [ -n "$ctl" ] && [ -f "$ctl" ] || ctl=$(bench_find_built fakeaudioctl.exe)
    if [ -z "$dll" ] || [ -z "$ctl" ]; then
        bench_log "no simulated playback device built; not registered"
        return 0
    fi
    if bench_wine "$ctl" register "$(bench_wine winepath -w "$dll" 2>/dev/null || echo "$dll")" \
        >"$BENCH_RUN/fakeaudio-register.log" 2>&1; then
        bench_log "simulated playback device registered"
    else
        bench_log "fakeaudioctl register failed; see $BENCH_RUN/fakeaudio-register.log"
        return 1
    fi
}

# One bench at a time on a prefix: a second one would share its Wine server
# with another display, and each would end the other's programs. The claim is
# a file beside the prefix holding the id of the shell that started the bench.
bench_claim_prefix() {
    local claim=$BENCH_PREFIX.owner owner=
    mkdir -p "$(dirname "$BENCH_PREFIX")"
    if [ -f "$claim" ]; then
        read -r owner <"$claim" || true
        if [ -n "$owner" ] && [ "$owner" != "$$" ] && bench_alive "$owner"; then
            bench_log "the prefix $BENCH_PREFIX is in use by another bench (process $owner:" \
                "$(tr '\0' ' ' <"/proc/$owner/cmdline" 2>/dev/null))"
            return 1
        fi
    fi
    echo "$$" >"$claim"
}

bench_release_prefix() {
    local claim=$BENCH_PREFIX.owner owner=
    [ -f "$claim" ] && read -r owner <"$claim" && [ "$owner" = "$$" ] && rm -f "$claim"
    return 0
}

# --- desktop ---------------------------------------------------------------

# The virtual desktop comes up with the first program that uses the window
# system. A helper that keeps a hidden window alive keeps it up from then on;
# without one, the desktop closes shortly after the last program ends.
bench_start_desktop() {
    local probe started
    probe=$(bench_probe_path)
    started=$(bench_now)
    if [ -f "$probe" ]; then
        BENCH_LAUNCH_LOG=$BENCH_RUN/keeper.log bench_launch "$probe" keepalive 7200
        for _ in $(seq 1 600); do
            if bench_wine "$probe" screen 2>/dev/null |
                grep -qx "desktop $BENCH_WIDTH $BENCH_HEIGHT"; then
                bench_log "desktop up in $(bench_since "$started") s"
                return 0
            fi
            sleep 0.1
        done
        bench_log "the virtual desktop did not come up"
        return 1
    fi
    bench_log "no twprobe.exe: the desktop comes up with the first program"
}

bench_start() {
    if [ "$BENCH_STARTED" = 1 ]; then return 0; fi
    local started
    started=$(bench_now)
    mkdir -p "$BENCH_RUN"
    # A caller with a clean-up of its own sets BENCH_TRAP=0 and calls bench_stop.
    if [ "${BENCH_TRAP:-1}" != 0 ]; then
        trap bench_stop EXIT
        trap 'exit 130' INT
        trap 'exit 143' TERM
    fi
    bench_claim_prefix || return 1
    BENCH_STARTED=1
    bench_start_display || return 1
    bench_prepare_prefix || return 1
    bench_register_fakeaudio || return 1
    bench_start_desktop || return 1
    export TW_BENCH=1
    bench_log "bench ready in $(bench_since "$started") s"
}

bench_stop() {
    local rc=$?
    [ "$BENCH_STARTED" = 1 ] || return $rc
    BENCH_STARTED=0
    local pid
    for pid in "${BENCH_PIDS[@]}"; do
        bench_kill "$pid"
    done
    BENCH_PIDS=()
    if [ -d "$BENCH_PREFIX" ]; then
        WINEPREFIX=$BENCH_PREFIX wineserver -k >/dev/null 2>&1 || true
        WINEPREFIX=$BENCH_PREFIX timeout 30 wineserver -w >/dev/null 2>&1 || true
    fi
    if [ -n "$BENCH_XVFB_PID" ]; then
        bench_kill "$BENCH_XVFB_PID"
        BENCH_XVFB_PID=
    fi
    bench_release_prefix
    unset TW_BENCH TW_BENCH_XVFB_PID
    return $rc
}

# --- programs --------------------------------------------------------------

bench_launch() { # EXE ARGS...
    local log=${BENCH_LAUNCH_LOG:-/dev/null} cwd=${BENCH_LAUNCH_CWD:-.}
    bench_env
    (cd "$cwd" && exec wine "$@") >"$log" 2>&1 &
    BENCH_LAUNCHED_PID=$!
    BENCH_PIDS+=("$BENCH_LAUNCHED_PID")
}

bench_alive() { # PID
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

bench_forget() { # PID: no longer ours to stop
    local pid kept=()
    for pid in "${BENCH_PIDS[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
    BENCH_PIDS=("${kept[@]}")
}

bench_wait_exit() { # PID SECONDS
    local pid=$1 tenths
    tenths=$(awk -v s="$2" 'BEGIN { printf "%d", s * 10 }')
    while bench_alive "$pid"; do
        [ "$tenths" -gt 0 ] || return 1
        tenths=$((tenths - 1))
        sleep 0.1
    done
    local code=0
    wait "$pid" 2>/dev/null || code=$?
    # shellcheck disable=SC2034 # for the caller
    BENCH_EXIT_CODE=$code
    bench_forget "$pid"
    return 0
}

bench_kill() { # PID
    local pid=$1
    [ -n "$pid" ] || return 0
    if bench_alive "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do
            bench_alive "$pid" || break
            sleep 0.1
        done
        bench_alive "$pid" && kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null || true
    bench_forget "$pid"
}

# --- screen ----------------------------------------------------------------

bench_screenshot() { # FILE.png
    mkdir -p "$(dirname "$1")"
    import -display "$DISPLAY" -window root "$1"
}

bench_pixel() { # X Y -> RRGGBB
    import -display "$DISPLAY" -window root -crop "1x1+$1+$2" -depth 8 txt:- |
        awk 'NR == 2 { for (i = 1; i <= NF; i++) if ($i ~ /^#/) { print substr($i, 2, 6); exit } }'
}

bench_pixels() { # X Y W H -> "X Y RRGGBB" lines, row by row
    import -display "$DISPLAY" -window root -crop "${3}x${4}+$1+$2" +repage -depth 8 txt:- |
        awk -v ox="$1" -v oy="$2" -F '[,: ]+' 'NR > 1 {
            for (i = 1; i <= NF; i++) if ($i ~ /^#/) { c = substr($i, 2, 6); break }
            print ox + $1, oy + $2, c }'
}
