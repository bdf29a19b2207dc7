#!/usr/bin/env bash
# What the release tunewell.exe is made of, as the README's table shows it.
# Builds the program as scripts/release.sh does (optimised, stripped, in a
# tree of its own: build/size-report), with GNU ld's map of the link, and
# prints the table that scripts/size_report.py reads from the map and the
# executable. Run it after a change that may move the size, and paste the
# table into the README.
#
#   bash scripts/size-report.sh [--members N]   N: also list the N largest archive
#                                               members and objects the link took
#   JOBS sets the parallelism (default 2).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/size-report
jobs=${JOBS:-2}
cd "$root"
mkdir -p "$build"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s -Wl,-Map=$build/tunewell.map" >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    exit 1
}
cmake --build "$build" -j "$jobs" --target tunewell >"$build/build.log" 2>&1 || {
    tail -n 40 "$build/build.log" >&2
    exit 1
}
/usr/bin/python3 -B "$root/scripts/size_report.py" "$build/tunewell.map" "$build/tunewell.exe" "$@"
