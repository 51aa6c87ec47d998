#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs every test of Tolvane.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)

echo "== native build and tests"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/native -j "$jobs"
ctest --test-dir build/native -j "$jobs" --output-on-failure
