#!/usr/bin/env bash
# The Windows program, cross-built with mingw-w64 into build/windows:
# tolvane.exe, the companion tolvane-page.exe, the driver of the tests under
# Wine, and the release folder; then the Windows build's own tests, which
# CTest runs under Wine against the system's libraries (the document files
# and the main window).
# The native stage checks and runs the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
echo "== Windows build and its tests under Wine"
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/windows -j "$jobs"
cmake --build build/windows --target release
ctest --test-dir build/windows -j "$jobs" --output-on-failure --no-tests=error
