#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs every test of Tolvane.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

# The Windows program first: the native tests drive it under Wine.
bash tools/test-windows.sh
bash tools/test-native.sh
bash tools/test-sanitize.sh
bash tools/test-fuzz.sh
