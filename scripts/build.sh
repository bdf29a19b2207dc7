#!/usr/bin/env bash
# Configures and builds both trees: build/native (native tests under the
# sanitizers) and build/win (tunewell.exe and the Windows tests, cross-compiled
# with MinGW-w64). JOBS sets the parallelism of each tree (default 2).
#
# The two trees are built side by side, each line of output marked with its
# tree: a configure step, the long links and the help file use one core, and
# the other tree's compiles take the one left idle.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-2}
cd "$root"

build_tree() { # NAME DIR CMAKE_ARGS...
    local name=$1 dir=$2
    shift 2
    echo "[build] $name tree: $dir"
    cmake -S . -B "$dir" -G Ninja "$@" && cmake --build "$dir" -j "$jobs"
}

marked() { # NAME COMMAND...: runs it with each line of its output marked
    local name=$1
    shift
    "$@" 2>&1 | sed -u "s/^/[$name] /"
}

marked native build_tree native build/native &
native=$!
win_rc=0
marked win build_tree Windows build/win \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake || win_rc=$?
native_rc=0
wait "$native" || native_rc=$?
if [ "$native_rc" != 0 ] || [ "$win_rc" != 0 ]; then
    [ "$native_rc" = 0 ] || echo "[build] the native tree failed" >&2
    [ "$win_rc" = 0 ] || echo "[build] the Windows tree failed" >&2
    exit 1
fi
