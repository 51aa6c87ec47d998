#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs Tolvane. For now this builds the
# command-line companion and turns the example verses into a page.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/native -j "$(nproc)" --target tolvane-page
mkdir -p build/example
build/native/src/tolvane-page examples/versos.txt build/example/poema.html
echo "Wrote build/example/poema.html"
