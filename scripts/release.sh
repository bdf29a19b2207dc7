#!/usr/bin/env bash
# The release command. Builds Tunewell for Windows in a fresh, optimised build
# tree (build/release-dist), checks what ships and leaves in dist/:
#
#   tunewell-<version>-setup.exe     the installer: 64-bit, per user, no
#                                    administrator rights needed
#   tunewell-<version>-portable.zip  tunewell.exe, TWHelp.chm and a read-me
#   tunewell-<version>-windows-tests.zip
#                                    the Windows test kit (tests/kit): the same
#                                    tunewell.exe with the component tests, the
#                                    driver and run-tests.cmd
#   SHA256SUMS                       their checksums
#
# The checks: the help file's contents, the program's hardening, version
# information and icon, and the packages' contents (installer/check_*.py, on
# python3-pefile). With --wine, also the installer's whole-program tests under
# Wine (install, start, Help, remove).
#
#   scripts/release.sh [--wine]      JOBS sets the parallelism (default 2)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/release-dist
dist=$root/dist
jobs=${JOBS:-2}
wine_tests=0

for arg in "$@"; do
    case "$arg" in
        --wine) wine_tests=1 ;;
        -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
        *) echo "release: unknown option $arg (see --help)" >&2; exit 2 ;;
    esac
done

missing=()
for tool in cmake ninja x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres \
    chmcmd chmls makensis; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
# The checks of what ships read it with python3-pefile, on Debian's own
# interpreter (another python3 earlier on the PATH may not see it).
/usr/bin/python3 -c 'import pefile' >/dev/null 2>&1 || missing+=("python3-pefile")
if [ "$wine_tests" = 1 ]; then
    for tool in wine Xvfb xdotool import; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "release: missing ${missing[*]}; scripts/deps.sh installs them" >&2
    exit 1
fi

cd "$root"
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    echo "release: warning: the working tree has uncommitted changes" >&2
fi

# A fresh tree, so that nothing stale ends up in a release.
echo "[release] configuring $build"
rm -rf "$build"
mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    exit 1
}

# twfloor: the checks prove on it that they can fail.
targets=(tunewell tw_help tw_packages twfloor)
if [ "$wine_tests" = 1 ]; then
    targets+=(twprobe fakeaudio fakeaudioctl)
fi
# The Windows test kit, from the same tree, so it tests the tunewell.exe that
# ships; tests/kit/CMakeLists.txt packs it as the test command's build does.
targets+=(tw_test_kit)
echo "[release] building ${targets[*]}"
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

echo "[release] checking what ships"
ctest --test-dir "$build" -L release --output-on-failure
if [ "$wine_tests" = 1 ]; then
    echo "[release] the installer under Wine"
    ctest --test-dir "$build" -R '^e2e\.(install|help_viewer)$' --output-on-failure
fi

setup=$(find "$build/installer" -maxdepth 1 -name 'tunewell-*-setup.exe' | head -n 1)
portable=$(find "$build/installer" -maxdepth 1 -name 'tunewell-*-portable.zip' | head -n 1)
if [ -z "$setup" ] || [ -z "$portable" ]; then
    echo "release: the build made no installer or no portable archive" >&2
    exit 1
fi

test_kit=$(find "$build/tests/kit" -maxdepth 1 -name 'tunewell-*-windows-tests.zip' | head -n 1)
if [ -z "$test_kit" ]; then
    echo "release: the build made no Windows test kit" >&2
    exit 1
fi

rm -rf "$dist"
mkdir -p "$dist"
cp "$setup" "$portable" "$test_kit" "$dist/"
(cd "$dist" && sha256sum -- *.exe *.zip >SHA256SUMS)
echo "[release] done:"
ls -l "$dist"
