#!/usr/bin/env bash
# Runs a Windows test program under Wine for CTest, both when it lists the
# tests of a program and when it runs them:
#
#   in-prefix.sh PREFIX PROGRAM ARGS...
#
# Under the bench (scripts/winebench.sh) the program runs in the bench's
# prefix, which WINEPREFIX names. Without one, as when someone lists the tests
# with `ctest -N`, it runs in PREFIX, the bench's prefix inside the build
# tree: Wine never creates or changes ~/.wine for a test.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=${WINEPREFIX:-$prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompt if this creates the prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
mkdir -p "$(dirname "$WINEPREFIX")"
exec wine "$@"
