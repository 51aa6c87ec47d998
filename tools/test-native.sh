#!/usr/bin/env bash
# The native build against the stand-in, and every CTest test of it: unit
# tests, web tests and the tests under Wine of the Windows build in
# build/windows (tools/test-windows.sh). Without that build the tests under
# Wine cannot run: that is said in red, and under CI (CI=true) it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
red() { printf '\033[1;31m%s\033[0m\n' "$*" >&2; }
echo "== native build and tests"
wine=yes
windows_dir=$PWD/build/windows
if [ ! -f build/windows/src/tolvane.exe ]; then
  wine=no
  windows_dir="" # a build named before but gone since is forgotten
  red "NOT RUN: the tests under Wine; build/windows/src/tolvane.exe is missing (bash tools/test-windows.sh)"
  if [ "${CI:-}" = true ]; then
    exit 1
  fi
fi
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVANE_WINDOWS_BUILD_DIR="$windows_dir"
cmake --build build/native -j "$jobs"
if [ $wine = yes ]; then
  listed=$(ctest --test-dir build/native -N -L '^wine$')
  if ! grep -q 'Total Tests: [1-9]' <<<"$listed"; then
    red "NOT RUN: the tests under Wine; none is registered in build/native"
    exit 1
  fi
fi
ctest --test-dir build/native -j "$jobs" --output-on-failure --no-tests=error
if [ $wine = no ]; then
  red "NOT RUN: the tests under Wine (no build/windows)"
fi
