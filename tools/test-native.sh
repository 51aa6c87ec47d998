#!/usr/bin/env bash
# The native build against the stand-in, and every CTest test of it: unit
# tests, web tests and, when the Windows build is there, the tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
echo "== native build and tests"
windows=()
if [ -f build/windows/src/tolvane.exe ]; then
  windows=(-DTOLVANE_WINDOWS_BUILD_DIR="$PWD/build/windows")
fi
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo "${windows[@]}"
cmake --build build/native -j "$jobs"
ctest --test-dir build/native -j "$jobs" --output-on-failure
