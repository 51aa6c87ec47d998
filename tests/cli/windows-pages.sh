#!/usr/bin/env bash
# The native tolvane-page and tolvane-page.exe under Wine, on the same texts:
# the same page, byte for byte, the same exit code and the same message.
# All the Windows runs go through one Wine process (a batch file), since
# starting Wine costs more than a page. Then a 700 MB text of blank lines
# and three verses through a FIFO, which the 32-bit reader must hold too.
#
# usage: windows-pages.sh NATIVE_COMPANION WINDOWS_COMPANION WORK_FOLDER
# TOLVANE_PAGE_TEXTS sets the number of texts (300).
set -euo pipefail

native=$(realpath "$1")
exe=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
count=${TOLVANE_PAGE_TEXTS:-300}
if [ ! -f "$exe" ]; then
  echo "missing $exe: build the Windows program first (tools/test-windows.sh)"
  exit 1
fi

mkdir -p "$3"
work=$(mktemp -d "$(realpath "$3")/windows-pages.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  local status=$?
  wineserver -k >/dev/null 2>&1 || true
  wait 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# Output goes to files and only the processes are waited on: Wine's helpers
# keep a pipe open long after the program has ended.
wineboot -i >"$work/boot.log" 2>&1
wineserver -w

texts=$work/texts
mkdir "$texts"
node "$here/make-texts.js" "$texts" "$count"
cp "$exe" "$texts/tolvane-page.exe"

# The runtime written beside a page over an old one, then a page refused for
# a runtime file in the way: the old page must stay.
mkdir "$texts/with" "$texts/refused" "$texts/refused/scripts"
echo "old page" >"$texts/with/page.html"
echo "old page" >"$texts/refused/page.html"
echo "mine" >"$texts/refused/scripts/tools.js"
printf 'uno\r\ndos\r\ntres\r\n' >"$texts/three.txt"
{
  echo "@echo off"
  echo "tolvane-page.exe --with-scripts three.txt with\\page.html 2>with.err"
  echo "tolvane-page.exe --with-scripts three.txt refused\\page.html 2>refused.err"
  echo ">refused.rc echo %ERRORLEVEL%"
  while read -r name options; do
    echo "tolvane-page.exe $options $name.txt $name.win.html 2>$name.win.err"
    echo ">$name.win.rc echo %ERRORLEVEL%"
  done <"$texts/cases"
} >"$texts/all.bat"
# cmd's own exit code is that of its last command: the files tell.
(cd "$texts" && wine cmd /c all.bat >"$work/cmd.log" 2>&1) || true
wineserver -w

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
cd "$texts"
while read -r name options; do
  status=0
  # shellcheck disable=SC2086 # the options are words
  "$native" $options "$name.txt" "$name.html" 2>"$name.err" || status=$?
  if [ ! -f "$name.win.rc" ]; then
    fail "$name did not run under Wine: $(tail -n 5 "$work/cmd.log")"
    continue
  fi
  win_status=$(tr -d '\r\n ' <"$name.win.rc")
  [ "$status" = "$win_status" ] ||
    fail "$name $options: exit $status natively, $win_status under Wine"
  # Standard error is a text stream on Windows: its line breaks are CRLF.
  tr -d '\r' <"$name.win.err" >"$name.win.lf.err"
  cmp -s "$name.err" "$name.win.lf.err" ||
    fail "$name $options: messages differ: $(cat "$name.err") | $(cat "$name.win.err")"
  if [ -f "$name.html" ] || [ -f "$name.win.html" ]; then
    cmp "$name.html" "$name.win.html" || fail "$name $options: pages differ"
  fi
done <cases
pages=$(find . -name '*.win.html' | wc -l)
echo "$(wc -l <cases) texts, $pages pages compared"
[ "$pages" -gt $((count / 3)) ] || fail "too few texts made a page"

"$native" three.txt three.html
cmp with/page.html three.html || fail "--with-scripts: the page is not the native one: $(cat with.err)"
for name in $(grep -v '^#' "$here/../../web/runtime-files.txt"); do
  cmp "with/scripts/$name" "$here/../../web/scripts/$name" || fail "--with-scripts: $name"
done
[ "$(tr -d '\r\n ' <refused.rc)" = 1 ] || fail "a runtime file in the way was not refused"
grep -q "already exists and differs" refused.err || fail "refused: $(cat refused.err)"
[ "$(cat refused/page.html)" = "old page" ] || fail "the refused run changed the old page"
[ "$(cat refused/scripts/tools.js)" = "mine" ] || fail "the refused run changed tools.js"
leftovers=$(find . -iname 'tlv*.tmp')
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"

# The reader takes in blocks and keeps only what the cleaning keeps.
mkfifo big
big_text() {
  printf 'uno\n'
  head -c 700000000 /dev/zero | tr '\0' '\n'
  printf 'dos\r\n\r\ntres'
}
big_text >big &
wine tolvane-page.exe - big.win.html <big >big.win.err 2>&1 || fail "700 MB under Wine: $(cat big.win.err)"
wait
big_text >big &
"$native" big big.html || fail "700 MB natively"
wait
cmp big.html big.win.html || fail "700 MB: pages differ"

[ "$failures" -eq 0 ]
