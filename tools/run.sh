#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds tolvane.exe and runs it under Wine.
# Without a display no window can be shown: then the example verses are
# turned into a page with the command-line companion instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/windows -j "$jobs" --target tolvane

if [ -n "${DISPLAY:-}" ]; then
  # A prefix of Tolvane's own, kept between runs; no prompt for Mono or Gecko.
  export WINEPREFIX="$PWD/build/wine" WINEARCH=win32 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  echo "Starting build/windows/src/tolvane.exe under Wine (prefix build/wine)."
  echo "The scripts a saved page needs are in web/scripts: copy that folder"
  echo "beside the page."
  exec wine build/windows/src/tolvane.exe
fi

echo "No display (DISPLAY is not set): Tolvane's window cannot be shown here."
echo "Making the example page with tolvane-page instead."
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/native -j "$jobs" --target tolvane-page
# A fresh folder: the scripts of an earlier build may differ from these.
rm -rf build/example && mkdir -p build/example
build/native/src/tolvane-page --with-scripts examples/versos.txt build/example/poema.html
echo "Wrote build/example/poema.html"
