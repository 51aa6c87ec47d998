#!/usr/bin/env bash
# The real tolvane.exe under Wine, driven from outside as a user would: lines
# typed into the editor, "Tolvane" (its page compared with the one the
# cross-built companion makes), the save and open dialogs, the failed saves,
# an open refused for its size, and "Salir"; then, in a second run, the
# largest poem made into its page. The window itself, its About box and the
# editor's limits are tested in wine.window. Everything runs in a throw-away
# Wine prefix, on a private Xvfb display when there is no display, and is
# ended at the close.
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

source "$(dirname "$0")/wine-session.sh"
wine_session_folder wine

wine_session_start "$work"
echo "display $DISPLAY, prefix $WINEPREFIX"

# The Windows program draws with msvcrt's rand, and so does the cross-built
# companion: its page is the one the program's first poem command makes.
expected_page() {
  wine_run "$work/expected.log" "$page_exe" "$(winpath "$1")" "$(winpath "$2")"
  [ -s "$2" ] || { echo "tolvane-page.exe made no page of $1"; exit 1; }
}
expected_page "$verses" "$work/expected.html"
# The largest text a poem holds, as tests/common/verse_texts.h writes it:
# 255 lines of 2047 bytes, each of one letter, CR LF after each.
awk 'BEGIN {
  for (i = 0; i < 255; i++) {
    line = sprintf("%2047s", "")
    gsub(/ /, sprintf("%c", 97 + i % 26), line)
    printf "%s\r\n", line
  }
}' >"$work/largest.txt"
expected_page "$work/largest.txt" "$work/largest.html"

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

start_program() {
  (cd "$work" && exec timeout 600 wine "$exe" >"$work/tolvane.log" 2>&1) &
  program_pid=$!
}
close_program() {
  step "Salir closes the window" exit
  local exit_code=0
  if ! wait_until 60 bash -c "! kill -0 $program_pid 2>/dev/null"; then
    echo "not ok - tolvane.exe is still running after Salir"
    exit 1
  fi
  wait "$program_pid" || exit_code=$?
  program_pid=""
  check "tolvane.exe ends with exit code 0 (got $exit_code)" test "$exit_code" -eq 0
}

start_program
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
# Other bytes in it first, so that only a real write brings the page back.
printf 'an older page\r\n' >"$work/poema.html"
step "saving over it asks first, then writes the page again" \
  save "$(winpath "$work/poema.html")" "$(winpath "$work/poema.html")" \
  "$(winpath "$work/expected.html")" --confirm
check "the saved page is the companion's page" \
  cmp "$work/poema.html" "$work/expected.html"

# Bytes above 127, quotes, markup and a bare line feed come back unchanged.
printf 'Ma\361ana \"azul\"\r\n<b>&amp;</b>\nfin' >"$work/abierto.txt"
step "a file opened through the open dialog" open "$(winpath "$work/abierto.txt")"
# Past the largest text Tolvane takes (16 MiB): refused before a byte is
# read, where the edit control would take minutes over it or fall.
head -c $((18 << 20)) < <(yes 'a line of verse, typed and typed again') >"$work/grande.txt"
step "an 18 MiB file refused with the failure box, the editor's text kept" \
  open-fails "$(winpath "$work/grande.txt")"
rm "$work/grande.txt"

: >"$work/empty.txt"
step "the editor emptied" type "$(winpath "$work/empty.txt")"
# A failed save leaves no file of its own behind: the folder's listing is
# the same after as before. The held file is there before, as the other
# program's file.
: >"$work/ocupado.html"
listing_before=$(ls -A "$work")
step "saving an empty editor over the page shows the failure box" \
  save-fails "$(winpath "$work/poema.html")" --confirm
check "and leaves the page as it was" cmp "$work/poema.html" "$work/expected.html"

step "lines typed again" type "$(winpath "$verses")"
step "saving over a file that another program holds shows the failure box" \
  save-fails "$(winpath "$work/ocupado.html")" --hold "$(winpath "$work/ocupado.html")" --confirm

check "no file of a failed save is left behind" \
  diff <(echo "$listing_before") <(ls -A "$work")
check "the held file is untouched" test -f "$work/ocupado.html" -a ! -s "$work/ocupado.html"

close_program

# A second run, so that its first poem command draws as the companion does.
start_program
step "the largest poem typed into the editor" type "$(winpath "$work/largest.txt")"
step "Tolvane makes its page" poem
step "the editor holds the page that tolvane-page makes of it" \
  editor-is "$(winpath "$work/largest.html")"
close_program

echo "$steps passed, 0 failed"
