#!/usr/bin/env bash
# Takes the pictures of docs/: Tolvane's window under Wine with the example
# verses in its editor, and a poem page that the companion makes of them,
# shown by headless Chromium. Builds what is missing first.
#
# usage: tools/screenshots.sh [WINDOWS_BUILD_DIR [NATIVE_BUILD_DIR]]
# (build/windows and build/native by default)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
root=$PWD
win_dir=$(realpath -m "${1:-build/windows}")
native_dir=$(realpath -m "${2:-build/native}")
verses=$root/examples/versos.txt
jobs=$(nproc)

if [ ! -f "$win_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$win_dir" -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake
fi
cmake --build "$win_dir" -j "$jobs" --target tolvane driver
[ -f "$native_dir/CMakeCache.txt" ] || cmake -S . -B "$native_dir"
cmake --build "$native_dir" -j "$jobs" --target tolvane-page

source tests/wine/wine-session.sh
wine_session_folder screenshots
mkdir -p docs

# The window: on a display of our own, so that nothing else is in the
# picture, with the verses put in the editor by the tests' driver.
unset DISPLAY
wine_session_start "$work"
(cd "$work" && exec timeout 300 wine "$win_dir/src/tolvane.exe" \
  >"$work/tolvane.log" 2>&1) &
program_pid=$!
driver=$win_dir/tests/wine/driver.exe
# The screen once two pictures in a row agree, and, given a picture, once
# they differ from it: the window paints on a later turn of its loop.
settled_screen() {
  local out=$1 from=${2:-} shot=$work/shot.ppm last=$work/last.ppm
  rm -f "$last"
  for _ in $(seq 150); do
    import -display "$DISPLAY" -window root "$shot"
    if [ -f "$last" ] && cmp -s "$shot" "$last" &&
      { [ -z "$from" ] || ! cmp -s "$shot" "$from"; }; then
      mv "$shot" "$out"
      return 0
    fi
    mv "$shot" "$last"
    sleep 0.2
  done
  echo "the screen did not settle"
  exit 1
}
: >"$work/empty.txt"
wine_run "$work/driver.log" "$driver" editor-is "$(winpath "$work/empty.txt")"
settled_screen "$work/empty.ppm"
wine_run "$work/driver.log" "$driver" type "$(winpath "$verses")"
settled_screen "$work/screen.ppm" "$work/empty.ppm"
wine_run "$work/driver.log" "$driver" exit
# The screen is black around Wine's desktop, and the desktop is one colour
# around the window: trimming each in turn leaves the window.
convert "$work/screen.ppm" -bordercolor black -border 1 -trim +repage \
  "$work/desktop.png"
desktop=$(convert "$work/desktop.png" -format '%[pixel:p{w-1,h-1}]' info:)
convert "$work/desktop.png" -bordercolor "$desktop" -border 1 -trim +repage \
  -strip PNG8:docs/tolvane-window.png

# The page, with a fixed seed in its address so that the picture shows the
# same poem each time, and without the fade-in.
mkdir "$work/page"
"$native_dir/src/tolvane-page" --with-scripts "$verses" "$work/page/poema.html"
chromium_flags=(--headless --disable-gpu --no-first-run
  --disable-background-networking --disable-component-update --disable-sync
  --hide-scrollbars --user-data-dir="$work/chromium"
  "--window-size=720,480" --force-prefers-reduced-motion
  --virtual-time-budget=5000 --screenshot="$work/page.png")
[ "$(id -u)" -eq 0 ] && chromium_flags+=(--no-sandbox)
timeout 120 "${CHROMIUM:-chromium}" "${chromium_flags[@]}" \
  "file://$work/page/poema.html#semilla=1" >"$work/chromium.log" 2>&1
# Few colours are enough for text on a plain background.
convert "$work/page.png" -strip -colors 64 PNG8:docs/poem-page.png

ls -l docs/tolvane-window.png docs/poem-page.png
