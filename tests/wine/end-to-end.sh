#!/usr/bin/env bash
# The real tolvane.exe under Wine, driven from outside as a user would: lines
# typed into the editor, "Tolvane", the save and open dialogs, a failed save,
# the About box and "Salir". Everything runs in a throw-away Wine prefix, on
# a private Xvfb display when there is no display, and is ended at the close.
#
# usage: end-to-end.sh WINDOWS_BUILD_DIR VERSES_FILE
# With TOLVANE_SCREENSHOT=FILE.png a picture of the screen is taken once the
# lines are typed (needs ImageMagick's import).
set -euo pipefail

win_dir=$(cd "$1" && pwd)
verses=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
exe=$win_dir/src/tolvane.exe
page_exe=$win_dir/src/tolvane-page.exe
driver=$win_dir/tests/wine/driver.exe
for f in "$exe" "$page_exe" "$driver" "$verses"; do
  if [ ! -f "$f" ]; then
    echo "missing $f: build the Windows program first (tools/test-windows.sh)"
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-wine.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all
# No prompt to install Mono or Gecko may block the prefix's creation.
export WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=""
program_pid=""
cleanup() {
  local status=$?
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  wait 2>/dev/null || true
  if [ "$status" -ne 0 ] && [ -d "$work" ]; then
    for log in "$work"/*.log; do
      [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 40 "$log"; }
    done
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# Polls a condition; the deadline keeps a stuck Wine from hanging the run.
wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ $SECONDS -ge $deadline ]; then
      return 1
    fi
    sleep 0.1
  done
}

if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display itself and writes its number to fd 3.
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  if ! wait_until 30 test -s "$work/display"; then
    echo "Xvfb did not start"
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$work/display")"
fi
echo "display $DISPLAY, prefix $WINEPREFIX"

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Wine's client exits with the program; its helpers may keep running, so
# output goes to a file and nothing waits on a pipe.
wine_run() {
  local log=$1
  shift
  timeout 300 wine "$@" >"$log" 2>&1
}

wine_run "$work/wineboot.log" wineboot -i
wineserver -w
# No crash dialog that would wait for a click; a virtual desktop, so the
# window gets Wine's own frame, caption and focus without a window manager.
cat >"$work/settings.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="800x600"
EOF
wine_run "$work/regedit.log" regedit /S "$(winpath "$work/settings.reg")"
wineserver -w
# One server for the program and the driver: two clients that each start
# their own server at the same moment can hang.
wineserver -p

# The Windows program draws with msvcrt's rand, and so does the cross-built
# companion: its page is the one the program's first poem command makes.
wine_run "$work/expected.log" "$page_exe" "$(winpath "$verses")" \
  "$(winpath "$work/expected.html")"
[ -s "$work/expected.html" ] || { echo "tolvane-page.exe made no page"; exit 1; }

(cd "$work" && exec timeout 600 wine "$exe" >"$work/tolvane.log" 2>&1) &
program_pid=$!

# Files in the work folder that neither this script nor a save made.
stray_files() {
  (cd "$work" && ls -A | grep -vxE 'prefix|display|[a-z]+\.log|settings\.reg|expected\.html|poema\.html|abierto\.txt|empty\.txt|ocupado\.html') || true
}

steps=0
step() {
  local name=$1
  shift
  steps=$((steps + 1))
  if wine_run "$work/driver.log" "$driver" --timeout 30000 "$@"; then
    echo "ok $steps - $name"
  else
    echo "not ok $steps - $name"
    sed 's/^/    /' "$work/driver.log"
    exit 1
  fi
}
check() {
  local name=$1
  shift
  steps=$((steps + 1))
  if "$@"; then
    echo "ok $steps - $name"
  else
    echo "not ok $steps - $name"
    exit 1
  fi
}

step "the window comes up as it should" started
step "lines typed into the editor" type "$(winpath "$verses")"
if [ -n "${TOLVANE_SCREENSHOT:-}" ]; then
  import -display "$DISPLAY" -window root "$TOLVANE_SCREENSHOT"
fi
step "Tolvane makes the page" poem
step "the editor holds the page that tolvane-page makes" \
  editor-is "$(winpath "$work/expected.html")"
# Wine's dialog adds the extension of the chosen filter, "Web Pages".
step "the page saved through the save dialog, byte for byte" \
  save "$(winpath "$work/poema")" "$(winpath "$work/poema.html")" \
  "$(winpath "$work/expected.html")"
step "saving over it asks first, then writes the same bytes" \
  save "$(winpath "$work/poema.html")" "$(winpath "$work/poema.html")" \
  "$(winpath "$work/expected.html")" --confirm
check "the saved page is the companion's page" \
  cmp "$work/poema.html" "$work/expected.html"

# Bytes above 127, quotes, markup and a bare line feed come back unchanged.
printf 'Ma\361ana \"azul\"\r\n<b>&amp;</b>\nfin' >"$work/abierto.txt"
step "a file opened through the open dialog" open "$(winpath "$work/abierto.txt")"

: >"$work/empty.txt"
step "the editor emptied" type "$(winpath "$work/empty.txt")"
step "saving an empty editor over the page shows the failure box" \
  save-fails "$(winpath "$work/poema.html")" --confirm
check "and leaves the page as it was" cmp "$work/poema.html" "$work/expected.html"

step "lines typed again" type "$(winpath "$verses")"
step "saving over a file that another program holds shows the failure box" \
  save-fails "$(winpath "$work/ocupado.html")" --hold "$(winpath "$work/ocupado.html")" --confirm

check "no file of a failed save is left behind" test -z "$(stray_files)"
check "the held file is untouched" test -f "$work/ocupado.html" -a ! -s "$work/ocupado.html"

step "the About box, twice, with the window still at work" about "$(winpath "$verses")"

step "Salir closes the window" exit
exit_code=0
if ! wait_until 60 bash -c "! kill -0 $program_pid 2>/dev/null"; then
  echo "not ok - tolvane.exe is still running after Salir"
  exit 1
fi
wait "$program_pid" || exit_code=$?
program_pid=""
check "tolvane.exe ends with exit code 0 (got $exit_code)" test "$exit_code" -eq 0

echo "$steps passed, 0 failed"
