#!/usr/bin/env bash
# The one run command: installs what is missing, builds, and starts Tunewell
# under Wine. On an X display ($DISPLAY set) it runs there until it is ended
# from its tray menu. Without one, it starts a virtual display, lets Tunewell
# come up, writes screenshots (the notification area, then the popup shown by
# hovering the icon, then the same at 200 % display scale), prints their paths
# and stops.
#
# Wine has no usable master volume of its own (no Core Audio volume steps), so
# Tunewell runs against the simulated playback device the tests use, in a
# Wine prefix of its own inside the build tree (build/win/run-prefix).
set -euo pipefail
exec </dev/null

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/deps.sh
bash scripts/build.sh

exe=$root/build/win/tunewell.exe
[ -f "$exe" ] || { echo "[run] $exe was not built" >&2; exit 1; }

export TW_WINEPREFIX=$root/build/win/run-prefix
export TW_PROBE=$root/build/win/tests/e2e/twprobe.exe
# shellcheck source=winebench.sh
source scripts/winebench.sh
mkdir -p "$BENCH_RUN"

set_device_volume() {
    local ctl
    ctl=$(bench_find_built fakeaudioctl.exe)
    if [ -n "$ctl" ]; then bench_wine "$ctl" reset 50 30 >/dev/null 2>&1 || true; fi
}

if [ -n "${DISPLAY:-}" ]; then
    bench_claim_prefix
    trap 'WINEPREFIX=$BENCH_PREFIX wineserver -k >/dev/null 2>&1 || true; bench_release_prefix' EXIT
    bench_prepare_prefix
    bench_register_fakeaudio
    set_device_volume
    echo "[run] Tunewell runs on $DISPLAY; end it with Exit in its tray menu (double-click the icon)"
    cd "$root/build/win"
    bench_wine "$exe"
    exit $?
fi

shots=$root/build/win/run
mkdir -p "$shots"
bench_start
trap 'bench_wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d 96 /f \
    >/dev/null 2>&1 || true; bench_stop' EXIT

# Starts Tunewell, waits for its icon, then screenshots: the desktop with the
# icon (NAME.png), and the popup shown by hovering the icon (NAME-popup.png).
run_and_shoot() { # NAME WHAT
    local pid icon x y
    set_device_volume
    BENCH_LAUNCH_LOG=$shots/$1.log BENCH_LAUNCH_CWD=$root/build/win bench_launch "$exe"
    pid=$BENCH_LAUNCHED_PID
    icon=
    for _ in $(seq 1 600); do
        bench_alive "$pid" || { echo "[run] Tunewell ended early; see $shots/$1.log" >&2; exit 1; }
        icon=$(bench_wine "$TW_PROBE" tray 2>/dev/null |
            awk '$1 == "icon" && $2 == 0 { printf "%d %d", ($3 + $5) / 2, ($4 + $6) / 2 }')
        [ -z "$icon" ] || break
        sleep 0.1
    done
    [ -n "$icon" ] || { echo "[run] no icon appeared in the notification area" >&2; exit 1; }

    bench_screenshot "$shots/$1.png"
    echo "[run] screenshot of the desktop with Tunewell's icon$2: $shots/$1.png"

    # Hover the icon as a user would: the popup opens above the cursor.
    read -r x y <<<"$icon"
    xdotool mousemove "$x" $((y - 100))
    xdotool mousemove "$x" "$y"
    for _ in $(seq 1 100); do
        bench_wine "$TW_PROBE" find TTunewellForm --visible >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 1
    bench_screenshot "$shots/$1-popup.png"
    echo "[run] screenshot with the popup shown by hovering the icon$2: $shots/$1-popup.png"
}

bench_wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
run_and_shoot tunewell ""

# The same at 200 % display scale: the prefix's DPI, then its programs and
# desktop restarted, as a change of scale takes effect under Wine.
for pid in "${BENCH_PIDS[@]}"; do bench_kill "$pid"; done
bench_wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
WINEPREFIX=$BENCH_PREFIX wineserver -k >/dev/null 2>&1 || true
WINEPREFIX=$BENCH_PREFIX timeout 30 wineserver -w >/dev/null 2>&1 || true
bench_start_desktop
run_and_shoot tunewell-200 " at 200 %"
