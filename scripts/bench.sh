#!/usr/bin/env bash
# The benchmark command. Builds Tunewell as it ships (optimised and stripped,
# like scripts/release.sh) together with the floor program (bench/floor.cpp: a
# hidden window, one notification-area icon and a message loop, compiled and
# linked the same way), starts the Wine bench (virtual display, prefix, the
# simulated playback device) and prints each figure as the median of several
# runs, beside the floor's where the floor has one. A third column shows the
# floor built with Tunewell's system libraries (COM set up as Tunewell does):
# what separates it from the floor is the platform's price for those
# libraries, what separates Tunewell from it is Tunewell's own.
#
#   size of the .exe
#   start-up: from the call that creates the process until its windows exist,
#       and until it first waits for input (bench/stopwatch.cpp times both)
#   resident memory (VmRSS) once idle, and context switches of the whole
#       process (all its threads, voluntary and not) over 30 s of idleness
#   resident memory after 100 and after 10,000 volume steps (WM_HOTKEY posted
#       to the application window while the popup is shown, so that every step
#       repaints the visible meter) and after 100 and 10,000 popup show-and-hide
#       cycles (the notification icon's mouse move shows the popup through
#       ShowNear; a mouse move over the meter hides it)
#   the cost of one step with its repaint: the wall time of 9,900 steps in a
#       row, less the simulated device's own cost of a step (a read and a
#       step, timed in a process of its own just before and just after them),
#       against the 80 ms period of a held button; the same from the
#       program's CPU time
#   from the icon's mouse-move callback to the popup shown and painted, beside
#       the floor showing a plain window from its own icon's callback (each
#       program alone; bench/stopwatch.cpp, command latency, says how)
#
# Nothing here is a test: it prints figures and the goals beside them. It
# takes 8 to 15 minutes, most of it the 30,000 show-and-hide cycles, whose
# pace is the X server's and the machine's. Settings (environment): TW_BENCH_RUNS (default 3),
# TW_BENCH_STARTS (start-up timings per program, default 7), TW_BENCH_IDLE
# (seconds, default 30), TW_BENCH_SHOWS (timed shows per program and run,
# default 20), TW_BENCH_BUILD (default build/bench), JOBS.
#
#   scripts/bench.sh [--only latency]   --only latency: that figure alone, in
#                                       a minute or two
set -euo pipefail
exec </dev/null

only=
while [ $# -gt 0 ]; do
    case "$1" in
        --only)
            [ $# -ge 2 ] || { echo "bench: --only needs a figure: latency" >&2; exit 2; }
            only=$2
            shift 2
            ;;
        -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
        *) echo "bench: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done
case "$only" in
    "" | latency) ;;
    *) echo "bench: --only takes one figure: latency" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
runs=${TW_BENCH_RUNS:-3}
starts=${TW_BENCH_STARTS:-7}
idle_seconds=${TW_BENCH_IDLE:-30}
shows=${TW_BENCH_SHOWS:-20}
build=${TW_BENCH_BUILD:-$root/build/bench}
jobs=${JOBS:-2}
many=10000
few=100

bash scripts/deps.sh

echo "[bench] building in $build (Release, stripped, as released)"
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    exit 1
}
cmake --build "$build" -j "$jobs" --target tunewell twfloor twfloor-libs twstopwatch twprobe \
    fakeaudio fakeaudioctl

export TW_BUILD_DIR=$build
export TW_PROBE=$build/tests/e2e/twprobe.exe
# shellcheck source=winebench.sh
source scripts/winebench.sh
exe=$build/tunewell.exe
floor=$build/bench/twfloor.exe
floor_libs=$build/bench/twfloor-libs.exe
stopwatch=$build/bench/twstopwatch.exe
ctl=$build/tests/fakeaudio/fakeaudioctl.exe
log=$build/bench-run.log
: >"$log"
bench_start

# --- helpers -------------------------------------------------------------------

say() { echo "[bench] $*"; }
die() {
    echo "[bench] $*; the stopwatch and the probe said:" >&2
    tail -n 5 "$log" >&2
    exit 1
}
probe() { bench_wine "$TW_PROBE" "$@" 2>>"$log"; }
stopwatch() { bench_wine "$stopwatch" "$@" 2>>"$log"; }
device() { bench_wine "$ctl" "$@" 2>>"$log"; }
value() { awk -v k="$1" '$1 == k { print $2; exit }'; } # KEY < "key value" lines

# The Unix process of a program of this prefix: Wine runs each Windows process
# as a Linux process whose command line starts with the program's path.
unix_pid() { # NAME.exe
    local dir pid first
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        # The command line's first NUL-terminated word, read without a pipe.
        first=
        IFS= read -r -d '' first 2>/dev/null <"$dir/cmdline" || true
        [ -n "$first" ] || continue
        case "${first,,}" in
            *"\\${1,,}" | *"/${1,,}") ;;
            *) continue ;;
        esac
        if grep -qzxF "WINEPREFIX=$BENCH_PREFIX" "$dir/environ" 2>/dev/null; then
            echo "$pid"
            return 0
        fi
    done
    return 1
}

rss_kib() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$1/status"; }
# Context switches of every thread of the process, voluntary or not.
switches() { cat "/proc/$1"/task/*/status 2>/dev/null | awk '/ctxt_switches:/ { s += $2 } END { print s + 0 }'; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
ticks_per_second=$(getconf CLK_TCK)

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "-"; exit }
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The 1-minute load average before and after each part of the run, printed as
# it is taken and all together at the end: a figure says little without the
# load it was measured under.
loads=()
load_mark() { # WHEN
    local load
    load=$(cut -d' ' -f1 /proc/loadavg)
    say "  load $load $1"
    loads+=("$1 $load")
}
load_summary() {
    local IFS=';'
    echo "    1-minute load average:${loads[*]/#/ }"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# Starts a program through the stopwatch: START_WINPID, START_PID (Unix),
# START_WINDOWS_MS, START_IDLE_MS.
start_program() { # EXE CLASS...
    local out i exe_path cwd_path
    exe_path=$(bench_wine winepath -w "$1" 2>/dev/null)
    cwd_path=$(bench_wine winepath -w "$(dirname "$1")" 2>/dev/null)
    # Into a file, not a pipe: the program started inherits the stopwatch's
    # output, and a pipe would stay open for as long as the program runs.
    stopwatch start "$exe_path" "${@:2}" --cwd "$cwd_path" >"$build/start.out" || {
        echo "[bench] $1 did not start; see $log" >&2
        exit 1
    }
    out=$(cat "$build/start.out")
    START_WINPID=$(value pid <<<"$out")
    START_WINDOWS_MS=$(value windows-ms <<<"$out")
    START_IDLE_MS=$(value idle-ms <<<"$out")
    START_PID=
    for i in $(seq 1 100); do
        START_PID=$(unix_pid "$(basename "$1")") && break
        sleep 0.1
    done
    [ -n "$START_PID" ] || { echo "[bench] no Unix process for $1" >&2; exit 1; }
}

# WM_CLOSE to the window, then waits for the process to end.
close_program() { # PID WINPID CLASS
    local hwnd i
    hwnd=$(probe find "$3" --pid "$2") || true
    [ -n "$hwnd" ] && probe post "$hwnd" WM_CLOSE 0 0 >/dev/null
    for i in $(seq 1 300); do
        [ -d "/proc/$1" ] && [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" != Z ] || return 0
        sleep 0.1
    done
    echo "[bench] $3 (pid $1) did not end on WM_CLOSE" >&2
    exit 1
}

# The three programs: their file, the window classes whose existence ends the
# start-up timing, and the window that WM_CLOSE ends them through.
names=(tw fl fx)
declare -A title=([tw]=tunewell [fl]=floor [fx]="floor+libs")
declare -A file=([tw]=$exe [fl]=$floor [fx]=$floor_libs)
declare -A classes=([tw]="TunewellApplication TunewellTrayIcon TTunewellForm" [fl]=TunewellFloor [fx]=TunewellFloor)
declare -A closer=([tw]=TunewellApplication [fl]=TunewellFloor [fx]=TunewellFloor)
declare -A pid=() winpid=()

start() { # NAME
    # shellcheck disable=SC2086
    start_program "${file[$1]}" ${classes[$1]}
    pid[$1]=$START_PID
    winpid[$1]=$START_WINPID
}
stop() { close_program "${pid[$1]}" "${winpid[$1]}" "${closer[$1]}"; }

# Keep the pointer away from the notification area until a hover is wanted.
xdotool mousemove 640 300

# Figures, one list of values per figure and program: name of the list
# "FIGURE_PROGRAM", values appended run by run.
declare -A values=()
add() { values[$1]+="$2 "; } # FIGURE_PROGRAM VALUE
last() { local v; read -r -a v <<<"${values[$1]}"; echo "${v[-1]}"; }
med() { local v; read -r -a v <<<"${values[$1]:-}"; median "${v[@]}"; }
least() { tr ' ' '\n' <<<"${values[$1]:-}" | sed '/^$/d' | sort -g | sed -n 1p; }
greatest() { tr ' ' '\n' <<<"${values[$1]:-}" | sed '/^$/d' | sort -g | tail -n 1; }

verdict() { if awk "BEGIN { exit !($1) }"; then echo met; else echo MISSED; fi; }
row() { printf '%-42s %10s %10s %6s %10s %6s  %s\n' "$@"; }
heading() {
    echo
    echo "=== Tunewell beside the floor: $(date -u +%Y-%m-%d), $(uname -m), $(nproc) cores," \
        "$(wine --version 2>/dev/null), Xvfb"
    echo "    $1, all built alike (Release, stripped)"
    row "figure" "tunewell" "floor" "ratio" "floor+libs" "ratio" "goal"
}

# --- from the icon to the popup on the screen ------------------------------------

# What the user waits for when the pointer comes to rest on the icon: from the
# icon's mouse-move callback until the window it shows is visible and painted.
# The floor shows a plain window from its own icon. Each program runs alone,
# the pointer away from where the windows appear; which goes first alternates.
declare -A icon_class=([tw]=TunewellTrayIcon [fl]=TunewellFloor)
declare -A shown_class=([tw]=TTunewellForm [fl]=TunewellFloorPlain)
latency_runs() {
    local run n order out icon line
    say "from the icon to the window painted: $shows shows of each program's window in each of $runs runs"
    load_mark "before the shows"
    for run in $(seq 1 "$runs"); do
        order=(tw fl)
        [ $((run % 2)) = 1 ] || order=(fl tw)
        line="  run $run (us from the callback to painted, median; least to greatest):"
        for n in "${order[@]}"; do
            device reset 101 50 >/dev/null
            xdotool mousemove 640 300
            start "$n"
            sleep 2
            icon=$(probe find "${icon_class[$n]}" --pid "${winpid[$n]}") || die "no icon window in ${title[$n]}"
            out=$(stopwatch latency "$shows" "$icon" "${shown_class[$n]}") ||
                die "${title[$n]}: the shows from its icon did not come through"
            values[shown_$n]+="$(sed -n 's/^shown-all-us //p' <<<"$out") "
            values[painted_$n]+="$(sed -n 's/^painted-all-us //p' <<<"$out") "
            add "painted_runs_$n" "$(value painted-us <<<"$out")"
            stop "$n"
            line+=" ${title[$n]} $(value painted-us <<<"$out") ($(awk '$1 == "painted-us" { print $3 " to " $4 }' <<<"$out"));"
        done
        say "$line"
    done
    load_mark "after the shows"
}
latency_rows() {
    local t f
    t=$(med shown_tw)
    f=$(med shown_fl)
    row "icon callback to window shown (us)" "$t" "$f" "$(ratio "$t" "$f")" "" "" ""
    t=$(med painted_tw)
    f=$(med painted_fl)
    row "icon callback to window painted (us)" "$t" "$f" "$(ratio "$t" "$f")" "" "" ""
    echo "    callback to painted, every show (us): tunewell $(least painted_tw) to $(greatest painted_tw)," \
        "floor $(least painted_fl) to $(greatest painted_fl); run medians tunewell ${values[painted_runs_tw]}/" \
        "floor ${values[painted_runs_fl]}"
}

if [ "$only" = latency ]; then
    latency_runs
    heading "medians of $((runs * shows)) shows each ($runs runs of $shows)"
    latency_rows
    load_summary
    exit 0
fi

# --- size ----------------------------------------------------------------------

for n in "${names[@]}"; do add "size_$n" "$(stat -c %s "${file[$n]}")"; done

# --- start-up ------------------------------------------------------------------

say "start-up: $starts starts of each program, taking turns"
load_mark "before the start-ups"
for i in $(seq 1 "$starts"); do
    line="  start $i (ms until the windows exist / until waiting for input):"
    for n in "${names[@]}"; do
        device reset 101 50 >/dev/null
        start "$n"
        add "windows_$n" "$START_WINDOWS_MS"
        add "input_$n" "$START_IDLE_MS"
        stop "$n"
        line+=" ${title[$n]} $START_WINDOWS_MS / $START_IDLE_MS;"
    done
    say "$line"
done
load_mark "after the start-ups"

# --- runs ----------------------------------------------------------------------

# The device's own cost of a step, timed in a process of its own while the
# program waits: DEVICE_WALL and DEVICE_CPU, in microseconds. It leaves the
# device at step 10,000 of 20,001, with room for the steps that follow.
time_device() {
    local out
    device reset 20001 10000 >/dev/null
    out=$(stopwatch device "$many") || die "the device could not be timed"
    DEVICE_WALL=$(value wall-us <<<"$out")
    DEVICE_CPU=$(value cpu-us <<<"$out")
}
mean() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (a + b) / 2 }'; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a - b }'; }

for run in $(seq 1 "$runs"); do
    say "run $run of $runs"
    load_mark "before run $run's idle"
    device reset 20001 0 >/dev/null
    for n in "${names[@]}"; do start "$n"; done

    # Idle: the three side by side, the pointer away from the icons.
    sleep 2
    declare -A before=()
    for n in "${names[@]}"; do before[$n]=$(switches "${pid[$n]}"); done
    sleep "$idle_seconds"
    line="  idle ${idle_seconds} s (KiB resident, context switches):"
    for n in "${names[@]}"; do
        add "switches_$n" $(($(switches "${pid[$n]}") - before[$n]))
        add "rss_$n" "$(rss_kib "${pid[$n]}")"
        line+=" ${title[$n]} $(last "rss_$n"), $(last "switches_$n");"
    done
    say "$line"
    load_mark "after run $run's idle"
    stop fl
    stop fx

    tw_pid=${pid[tw]}
    app=$(probe find TunewellApplication --pid "${winpid[tw]}")
    form=$(probe find TTunewellForm --pid "${winpid[tw]}")
    tray=$(probe find TunewellTrayIcon --pid "${winpid[tw]}")

    # Steps, with the popup shown by a hover over the icon, Tunewell's alone now.
    icon=
    for i in $(seq 1 100); do
        icon=$(probe tray | awk '$1 == "icons" && $2 != 1 { exit 1 }
            $1 == "icon" && $2 == 0 { printf "%d %d", ($3 + $5) / 2, ($4 + $6) / 2 }') && [ -n "$icon" ] && break
        icon=
        sleep 0.1
    done
    [ -n "$icon" ] || { echo "[bench] Tunewell's icon is not in the notification area" >&2; exit 1; }
    # shellcheck disable=SC2086
    xdotool mousemove $icon
    probe find TTunewellForm --pid "${winpid[tw]}" --visible --wait 10 >/dev/null || {
        echo "[bench] the hover did not show the popup" >&2
        exit 1
    }
    stopwatch steps "$few" "$app" WM_HOTKEY 1 0 >/dev/null || die "$few steps did not come through"
    sleep 0.5
    add rss_few_steps "$(rss_kib "$tw_pid")"
    # The device is timed just before and just after the long run of steps,
    # so that what is taken away was measured under the same load.
    time_device
    device_wall_before=$DEVICE_WALL
    device_cpu_before=$DEVICE_CPU
    ticks_before=$(cpu_ticks "$tw_pid")
    out=$(stopwatch steps $((many - few)) "$app" WM_HOTKEY 1 0) || die "$((many - few)) steps did not come through"
    ticks=$(($(cpu_ticks "$tw_pid") - ticks_before))
    time_device
    add device_wall "$(mean "$device_wall_before" "$DEVICE_WALL")"
    add device_cpu "$(mean "$device_cpu_before" "$DEVICE_CPU")"
    sleep 0.5
    add rss_many_steps "$(rss_kib "$tw_pid")"
    add steps_growth $(($(last rss_many_steps) - $(last rss_few_steps)))
    add step_wall "$(value per-message-us <<<"$out")"
    add step_cpu "$(awk -v t="$ticks" -v hz="$ticks_per_second" -v n=$((many - few)) \
        'BEGIN { printf "%.1f", t * 1e6 / hz / n }')"
    add own_wall "$(minus "$(last step_wall)" "$(last device_wall)")"
    add own_cpu "$(minus "$(last step_cpu)" "$(last device_cpu)")"
    say "  steps: $(last rss_few_steps) KiB after $few, $(last rss_many_steps) KiB after $many;" \
        "a step $(last step_wall) us wall, $(last step_cpu) us the program's CPU time;" \
        "the device's part $(last device_wall) us wall, $(last device_cpu) us CPU"
    load_mark "after run $run's steps"

    # Show-and-hide cycles, from a hidden popup.
    probe post "$form" WM_MOUSEMOVE 0 $(((100 << 16) | 13)) >/dev/null
    stopwatch cycles "$few" "$tray" "$form" "$app" >/dev/null || die "$few cycles did not come through"
    sleep 0.5
    add rss_few_cycles "$(rss_kib "$tw_pid")"
    out=$(stopwatch cycles $((many - few)) "$tray" "$form" "$app") || die "$((many - few)) cycles did not come through"
    sleep 0.5
    add rss_many_cycles "$(rss_kib "$tw_pid")"
    add cycles_growth $(($(last rss_many_cycles) - $(last rss_few_cycles)))
    add cycle_wall "$(value per-cycle-us <<<"$out")"
    say "  cycles: $(last rss_few_cycles) KiB after $few, $(last rss_many_cycles) KiB after $many;" \
        "$(last cycle_wall) us a cycle"
    load_mark "after run $run's cycles"
    xdotool mousemove 640 300
    stop tw
done

latency_runs

# --- figures -------------------------------------------------------------------

# A figure of the three programs with its ratios; GOAL is an awk condition on
# t (Tunewell's median), f (the floor's) and x (the floor with libraries).
three() { # LABEL FIGURE GOAL_TEXT GOAL
    local t f x goal=
    t=$(med "$2_tw")
    f=$(med "$2_fl")
    x=$(med "$2_fx")
    [ -z "$4" ] || goal="$3: $(verdict "$(sed "s/\bt\b/$t/g; s/\bf\b/$f/g; s/\bx\b/$x/g" <<<"$4")")"
    row "$1" "$t" "$f" "$(ratio "$t" "$f")" "$x" "$(ratio "$t" "$x")" "$goal"
}
one() { row "$1" "$2" "" "" "" "" "${3:-}"; }

# The step without the device: the median of each run's difference.
own=$(med own_wall)
share=$(awk -v a="$own" 'BEGIN { printf "%.2f", a / 80000 * 100 }')
own_cpu=$(med own_cpu)
share_cpu=$(awk -v a="$own_cpu" 'BEGIN { printf "%.2f", a / 80000 * 100 }')

heading "medians of $runs runs ($starts starts each for the start-up, $((runs * shows)) shows for the popup)"
three "size of the .exe (bytes)" size "" ""
three "start-up until the windows exist (ms)" windows "<= 1.2 x floor" "t <= 1.2 * f"
three "start-up until waiting for input (ms)" input "<= 1.2 x floor" "t <= 1.2 * f"
three "resident memory once idle (KiB)" rss "<= 1.2 x floor" "t <= 1.2 * f"
three "context switches in ${idle_seconds} s of idleness" switches "<= floor" "t <= f"
one "resident after $few steps (KiB)" "$(med rss_few_steps)"
one "resident after $many steps (KiB)" "$(med rss_many_steps)"
one "  growth from $few to $many steps (KiB)" "$(med steps_growth)" \
    "<= 1024: $(verdict "$(med steps_growth) <= 1024")"
one "resident after $few show/hide cycles (KiB)" "$(med rss_few_cycles)"
one "resident after $many show/hide cycles (KiB)" "$(med rss_many_cycles)"
one "  growth from $few to $many cycles (KiB)" "$(med cycles_growth)" \
    "<= 1024: $(verdict "$(med cycles_growth) <= 1024")"
one "one step with its repaint, wall (us)" "$(med step_wall)"
one "  the simulated device's part (us)" "$(med device_wall)"
one "  the step without the device (us)" "$own"
one "  share of the 80 ms period (%)" "$share" "< 1: $(verdict "$share < 1")"
one "one step, the program's CPU time (us)" "$(med step_cpu)"
one "  the device's CPU time (us)" "$(med device_cpu)"
one "  the step without the device (us)" "$own_cpu"
one "  share of the 80 ms period (%)" "$share_cpu" "< 1: $(verdict "$share_cpu < 1")"
one "one show/hide cycle, wall (us)" "$(med cycle_wall)"
latency_rows
echo "    every run: resident once idle (KiB) tunewell ${values[rss_tw]}/ floor ${values[rss_fl]}/ floor+libs ${values[rss_fx]}"
echo "    context switches tunewell ${values[switches_tw]}/ floor ${values[switches_fl]}/ floor+libs ${values[switches_fx]}"
echo "    growth (KiB) steps ${values[steps_growth]}/ cycles ${values[cycles_growth]}"
echo "    a step without the device (us) wall ${values[own_wall]}/ CPU ${values[own_cpu]}"
load_summary
