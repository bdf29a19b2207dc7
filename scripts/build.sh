#!/usr/bin/env bash
# Configures and builds both trees: build/native (native tests under the
# sanitizers) and build/win (tunewell.exe and the Windows tests, cross-compiled
# with MinGW-w64). JOBS sets the parallelism (default 2).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-2}
cd "$root"

echo "[build] native tree: build/native"
cmake -S . -B build/native -G Ninja
cmake --build build/native -j "$jobs"

echo "[build] Windows tree: build/win"
cmake -S . -B build/win -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build/win -j "$jobs"
