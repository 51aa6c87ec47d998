#!/usr/bin/env bash
# The native tolvane-page and tolvane-page.exe under Wine, on the same texts:
# the same page, byte for byte, the same exit code and the same message.
# All the Windows runs go through one Wine process (a batch file), since
# starting Wine costs more than a page. Then the inputs and outputs that
# both must refuse alike: pipes of 100 MiB, a line that never ends, UTF-16,
# a read-only page, NUL, a stream with --with-scripts, a full disk.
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

# shellcheck source=tests/wine/wine-session.sh
source "$here/../wine/wine-session.sh"
mkdir -p "$3"
# The session's folder ($work) goes into the build tree.
TMPDIR=$(realpath "$3") wine_session_folder companion-pages
# shellcheck disable=SC2154 # set by wine_session_folder
wine_session_start "$work"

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
(cd "$texts" && wine_run "$work/cmd.log" cmd /c all.bat) || true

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

# The rows of refusals, natively and under Wine: the same exit code and the
# same message. Each row is a name, the command whose output is standard
# input and the arguments, split by @ (OUT: a page of its own; NUL:
# /dev/null natively).
printf 'uno\r\ndos\r\n' >short.txt
printf '\xff\xfeh\0i\0' >utf16.txt
echo "old page" >readonly.html
chmod 444 readonly.html
rows=(
  "e9@head -c 100000000 /dev/zero | tr '\\0' '\\351'@- OUT"
  "blank@head -c 100000000 /dev/zero | tr '\\0' '\\n'@- OUT"
  "endless@tr '\\0' a </dev/zero@- OUT"
  "utf16@cat utf16.txt@- OUT"
  "readonly@cat short.txt@- readonly.html"
  "nul@cat short.txt@- NUL"
  "nulscripts@cat short.txt@--with-scripts - NUL"
)
for row in "${rows[@]}"; do
  IFS='@' read -r name input args <<<"$row"
  native_args=${args//NUL//dev/null}
  # The exit code is the companion's, not that of the pipe's writer.
  set +e
  # shellcheck disable=SC2086 # the arguments are words
  bash -c "$input" | "$native" ${native_args//OUT/$name.html} 2>"$name.err"
  status=${PIPESTATUS[1]}
  # shellcheck disable=SC2086
  bash -c "$input" | wine tolvane-page.exe ${args//OUT/$name.win.html} \
    >"$name.win.out" 2>"$name.win.err"
  win_status=${PIPESTATUS[1]}
  set -e
  tr -d '\r' <"$name.win.err" >"$name.win.lf.err"
  sed 's|/dev/null|NUL|' "$name.err" >"$name.lf.err"
  [ "$status" = "$win_status" ] ||
    fail "$name: exit $status natively, $win_status under Wine: $(cat "$name.win.err")"
  cmp -s "$name.lf.err" "$name.win.lf.err" ||
    fail "$name: messages differ: $(cat "$name.err") | $(cat "$name.win.err")"
  echo "$name: exit $status: $(head -n 1 "$name.err")"
done
[ "$(cat readonly.html)" = "old page" ] || fail "the read-only page was replaced"
[ ! -e scripts ] || fail "a scripts folder was made beside a stream"

# --help into a stream that takes nothing fails.
status=0
wine tolvane-page.exe --help >/dev/full 2>help.err || status=$?
[ "$status" != 0 ] || fail "--help > /dev/full: exit 0"

# A full disk says why and leaves the old page: a small file system of our
# own, where the system lets us make one.
mkdir full
if mount -t tmpfs -o size=256k tmpfs full 2>/dev/null; then
  echo "old page" >full/page.html
  head -c 300000 /dev/zero >full/filler 2>/dev/null || true
  status=0
  wine tolvane-page.exe --with-scripts three.txt 'full\page.html' \
    >full.out 2>full.err || status=$?
  page=$(cat full/page.html)
  leftovers=$(find full -iname 'tlv*.tmp')
  umount full
  [ "$status" = 1 ] || fail "a full disk: exit $status"
  grep -q "cannot write .*: nothing written" full.err || fail "a full disk: $(cat full.err)"
  if grep -q "already exists" full.err; then fail "a full disk, a stale reason: $(cat full.err)"; fi
  [ "$page" = "old page" ] || fail "a full disk: the old page changed"
  [ -z "$leftovers" ] || fail "a full disk: temporary files left: $leftovers"
  echo "full disk: $(tr -d '\r' <full.err)"
else
  echo "NOT RUN: the full disk under Wine (no tmpfs may be mounted here)"
fi

[ "$failures" -eq 0 ]
