#!/usr/bin/env bash
# Runs the Windows test kit under Wine, as a Windows user would run it: unpacks
# the zip into a fresh folder and starts run-tests.cmd with Wine's cmd, on the
# bench that scripts/test.sh has started (DISPLAY and the prefix exported).
# The component tests and the driver's checks run there, once. The playback
# device the kit mutes and steps is the bench's simulated one, registered by
# the bench for the whole prefix: the kit holds none and registers nothing.
#
#   tests/kit/run_kit.sh ZIP OUTDIR
#
# Leaves the unpacked kit with its report.xml, summary.txt and logs in
# OUTDIR/TunewellTests. Prints the kit's own output, then one line
# "kit-check ok|FAIL WHAT" for each check of the run as a whole: the runner's
# exit code, no simulated device in the kit, no class key written, the
# device's level and mute back as they were (muted before the run, so muted
# after it), nothing left for the next sign-in, every component test listed by
# its program found passed in the summary, every driver check Wine can carry
# out passed. Exits non-zero when any of those fails. The caller counts the
# summary's cases and these lines.
set -uo pipefail

zip=$1
out=$2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../../scripts/winebench.sh
source "$root/scripts/winebench.sh"
probe=${TW_PROBE:-$root/build/win/tests/e2e/twprobe.exe}
ctl=${TW_FAKEAUDIOCTL:-$(bench_find_built fakeaudioctl.exe)}
class='CLSID\{BCDE0395-E52F-467C-8E3D-C4579291692E}'
runonce='HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce'
status=0

check() { # OK|FAIL WHAT
    echo "kit-check $1 $2"
    [ "$1" = ok ] || status=1
}

rm -rf "$out"
mkdir -p "$out"
(cd "$out" && unzip -q "$zip") || { check FAIL "unpacking $zip"; exit 1; }
kit=$out/TunewellTests
if compgen -G "$kit/fakeaudio*" >/dev/null; then
    check FAIL "the kit holds a simulated device: $(cd "$kit" && echo fakeaudio*)"
else
    check ok "the kit holds no simulated device"
fi

server() { bench_wine reg query "HKCR\\$class\\InprocServer32" /ve 2>/dev/null | tr -d '\r'; }
sound() { bench_wine "$ctl" get 2>/dev/null | tr -d '\r' | awk '{ print $1, $4 }'; }
bench_server=$(server)
# A device muted before the run, at a level of its own.
bench_wine "$ctl" reset 51 30 >/dev/null 2>&1 && bench_wine "$ctl" set muted 1 >/dev/null 2>&1 ||
    check FAIL "setting the simulated device up"
sound_before=$(sound)

# Wine's Shell_NotifyIconGetRect cannot answer, so the icon's point comes from
# the command line: the slot where the first icon lands, measured with an icon
# of the probe's that is gone again before the program starts.
icon=
bench_launch "$probe" demo-icon 60
demo=$BENCH_LAUNCHED_PID
for _ in $(seq 1 100); do
    icon=$(bench_wine "$probe" tray 2>/dev/null | tr -d '\r' |
        awk '$1 == "icon" && $2 == 0 { printf "%d,%d", ($3 + $5) / 2, ($4 + $6) / 2; found = 1 } END { exit !found }') &&
        break
    sleep 0.1
done
bench_kill "$demo"
[ -n "$icon" ] || check FAIL "finding the notification area's first slot"
echo "the icon's point for the driver: $icon"

rc=0
(cd "$kit" && bench_wine cmd /c run-tests.cmd "/icon:$icon") || rc=$?
[ "$rc" = 0 ] && check ok "run-tests.cmd exits with 0" || check FAIL "run-tests.cmd exits with $rc"

if bench_wine reg query "HKCU\\Software\\Classes\\$class" >/dev/null 2>&1; then
    check FAIL "a per-user class key of the device enumerator after the run"
elif [ "$(server)" != "$bench_server" ]; then
    check FAIL "the device enumerator's registration changed: $(server)"
else
    check ok "no class key written"
fi
sound_after=$(sound)
if [ "$sound_after" = "$sound_before" ]; then
    check ok "the device's level and mute back as they were ($sound_after)"
else
    check FAIL "the device's level and mute: $sound_before before the run, $sound_after after it"
fi
if bench_wine reg query "$runonce" /v '!TunewellTestKitUndo' >/dev/null 2>&1; then
    check FAIL "a RunOnce entry left after the run"
else
    check ok "no RunOnce entry left"
fi

summary=$kit/summary.txt
if [ ! -f "$summary" ]; then
    check FAIL "no summary.txt"
    exit 1
fi

# Every test the component test programs list passed, by name.
for program in "$kit"/*_tests.exe; do
    listed=$( (cd "$kit" && bench_wine "$program" --gtest_list_tests) | tr -d '\r' |
        awk '/^[^ ]/ { suite = $1 } /^  [^ ]/ { print suite $1 }')
    missing=$(comm -23 <(sort <<<"$listed") <(sed -n 's/^PASSED  \([^:]*\).*/\1/p' "$summary" | tr -d '\r' | sort))
    if [ -z "$listed" ]; then
        check FAIL "$(basename "$program") lists no tests"
    elif [ -n "$missing" ]; then
        check FAIL "$(basename "$program"): not passed: $(tr '\n' ' ' <<<"$missing")"
    else
        check ok "$(basename "$program"): all $(wc -l <<<"$listed") tests passed"
    fi
done

# The driver's checks: those Wine can carry out passed; the rest are skipped
# with their reason.
for name in ProgramStarts HoverShowsThePopupAboveTheIcon OneNotchMakesOneStep TenNotchesMakeTenSteps \
    LeftHoldStepsUp RightHoldStepsDown MovingAwayHidesThePopup NotchWithThePopupHiddenMakesNoStep \
    AltNumPadPlusStepsUp AltNumPadMinusStepsDown DoubleClickOpensTheMenu EscapeClosesTheMenu \
    SecondDoubleClickOpensTheMenuAgain ExitEndsWithCodeZero ExitFreesBothHotKeys; do
    if grep -qxE "PASSED  Driver\\.$name"$'\r?' "$summary"; then
        check ok "driver: $name"
    else
        check FAIL "driver: $name not passed"
    fi
done
exit "$status"
