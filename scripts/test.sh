#!/usr/bin/env bash
# The one test command: installs what is missing, checks the shell scripts
# with shellcheck, builds the three trees (native, Windows, clang) side by
# side, runs the native tests, starts the Wine bench (virtual display and
# prefix) once, runs the Windows build's tests under Wine (the whole-program
# tests, then the Windows test kit with the component tests and the driver),
# prints a summary and stops everything it started. Exits non-zero on any
# failure.
set -uo pipefail
exec </dev/null

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" || exit 1
logs=$root/build/test-logs
passed=0
failed=0
skipped=0
failures=()

summary() {
    echo
    echo "=== summary"
    local item
    for item in "${failures[@]}"; do echo "FAILED: $item"; done
    echo "$passed passed, $failed failed, $skipped skipped"
}

# Counts ctest's per-test result lines in a log. A name runs from the colon to
# the dots ctest pads it with, spaces and all.
count_ctest() { # LOG LABEL
    local line name
    while IFS= read -r line; do
        name=$(sed -E 's/^.*Test +#[0-9]+: (.*) \.{3,} *(\*\*\*)?[A-Z].*$/\1/' <<<"$line")
        case "$line" in
            *" Passed "*) passed=$((passed + 1)) ;;
            *"Skipped "* | *"Not Run (Disabled)"*) skipped=$((skipped + 1)) ;;
            *) failed=$((failed + 1)); failures+=("$2: $name") ;;
        esac
    done < <(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$1")
}

run_ctest() { # BUILD_DIR LABEL [CTEST_ARGS...]
    local log=$logs/ctest-$2.log rc=0
    echo "=== $2 tests"
    ctest --test-dir "$1" --output-on-failure --timeout 600 "${@:3}" 2>&1 | tee "$log" || rc=$?
    count_ctest "$log" "$2"
    if [ "$rc" != 0 ] && ! grep -qE '^ *[0-9]+/[0-9]+ Test .*(Failed|Timeout|Exception|Not Run)' "$log"; then
        failed=$((failed + 1))
        failures+=("$2: ctest exited with $rc")
    fi
}

# The Windows test kit, unpacked and run as a Windows user runs it: the
# component tests and the driver's checks run there, once, and each of its
# cases counts here, with the kit's checks of the run as a whole.
run_kit() {
    local log=$logs/windows-tests-kit.log out=$root/build/win/kit-run zip line
    echo "=== Windows test kit"
    zip=$(find build/win/tests/kit -maxdepth 1 -name 'tunewell-*-windows-tests.zip' -print -quit 2>/dev/null)
    if [ -z "$zip" ]; then
        failed=$((failed + 1))
        failures+=("kit: no tunewell-*-windows-tests.zip in build/win/tests/kit")
        return
    fi
    bash tests/kit/run_kit.sh "$root/$zip" "$out" 2>&1 | tee "$log"
    if [ -f "$out/TunewellTests/summary.txt" ]; then
        while IFS= read -r line; do
            case "$line" in
                "PASSED "*) passed=$((passed + 1)) ;;
                "SKIPPED "*) skipped=$((skipped + 1)) ;;
                "FAILED "*) failed=$((failed + 1)); failures+=("kit: ${line#FAILED  }") ;;
            esac
        done < <(tr -d '\r' <"$out/TunewellTests/summary.txt")
    fi
    while IFS= read -r line; do
        case "$line" in
            "kit-check ok "*) passed=$((passed + 1)) ;;
            *) failed=$((failed + 1)); failures+=("kit: ${line#kit-check FAIL }") ;;
        esac
    done < <(grep '^kit-check ' "$log")
    if ! grep -q '^kit-check ' "$log"; then
        failed=$((failed + 1))
        failures+=("kit: the kit did not run (log: $log)")
    fi
}

mkdir -p "$logs"

echo "=== dependencies"
if ! bash scripts/deps.sh; then
    failures+=("installing the dependencies")
    failed=$((failed + 1))
    summary
    exit 1
fi

# Every shell script of the repository, with the settings of .shellcheckrc;
# warnings and errors fail, notes of style do not. It takes a core for most
# of a minute, so it runs beside the build; its result comes after it.
shell_scripts=()
while IFS= read -r -d '' script; do shell_scripts+=("$script"); done < <(
    find . \( -path ./build -o -path ./dist -o -path ./out -o -path ./.git \) -prune -o \
        -type f -name '*.sh' -print0 | sort -z)
echo "=== shellcheck, beside the build (log: $logs/shellcheck.log)"
shellcheck --severity=warning --format=gcc "${shell_scripts[@]}" >"$logs/shellcheck.log" 2>&1 &
shellcheck_pid=$!

# The program, the installer's helper (twsetup.exe, and the tests' build of
# it) and the benchmark's programs once more with clang and lld, for the same
# target and with warnings as errors, in a tree of their own: what only GCC
# accepts fails here. The program it makes must pass the release
# checks of hardening, version information and icon too. It is built while
# the other two trees are and the native tests run, and must be done before
# the Windows tests start, which want the machine to themselves.
clang_log=$logs/clang-build.log
clang_start=$SECONDS
echo "=== clang build, beside the others (log: $clang_log)"
# A process group of its own, so that an interrupted run stops all of it.
set -m
{
    cmake -S . -B build/clang -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE=cmake/clang-mingw-w64-x86_64.cmake &&
        cmake --build build/clang -j "${JOBS:-2}" \
            --target tunewell twsetup twsetup-seam twfloor twfloor-libs twstopwatch &&
        ctest --test-dir build/clang -R '^release\.executable$' --no-tests=error \
            --output-on-failure
} >"$clang_log" 2>&1 &
clang_pid=$!
set +m
stop_helpers() {
    [ -z "$clang_pid" ] || kill -TERM -- "-$clang_pid" 2>/dev/null || true
    [ -z "$shellcheck_pid" ] || kill -TERM "$shellcheck_pid" 2>/dev/null || true
}
trap stop_helpers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "=== build"
build_start=$SECONDS
if ! bash scripts/build.sh; then
    failures+=("the build")
    failed=$((failed + 1))
    summary
    exit 1
fi
echo "built both trees in $((SECONDS - build_start)) s"

echo "=== shellcheck"
if wait "$shellcheck_pid"; then
    echo "shellcheck: ${#shell_scripts[@]} scripts clean"
    passed=$((passed + 1))
else
    cat "$logs/shellcheck.log"
    failed=$((failed + 1))
    failures+=("shellcheck (see $logs/shellcheck.log)")
fi
shellcheck_pid=

# The native tests are independent processes: two at a time.
native_start=$SECONDS
run_ctest build/native native -j "${JOBS:-2}"
echo "native tests in $((SECONDS - native_start)) s"

echo "=== clang build"
if wait "$clang_pid"; then
    passed=$((passed + 1))
    echo "built with clang in $((SECONDS - clang_start)) s: build/clang/tunewell.exe"
else
    tail -n 40 "$clang_log"
    failed=$((failed + 1))
    failures+=("the clang build (log: $clang_log)")
fi
clang_pid=

echo "=== Wine bench"
# shellcheck source=winebench.sh
source scripts/winebench.sh
trap 'bench_stop' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
export TW_PROBE=$root/build/win/tests/e2e/twprobe.exe
if BENCH_TRAP=0 bench_start; then
    # The component tests run from the kit, not here as well. The kit comes
    # first: its tests expect the desktop as a fresh bench leaves it, without
    # a button or the pointer left anywhere by a whole-program test.
    run_kit
    run_ctest build/win windows -LE '^wine$'
    if [ "$failed" != 0 ] && [ -d build/win/e2e-artifacts ]; then
        echo "screenshots and logs of the whole-program tests: $root/build/win/e2e-artifacts"
    fi
else
    failures+=("starting the Wine bench")
    failed=$((failed + 1))
fi
bench_stop

summary
[ "$failed" = 0 ]
