#!/usr/bin/env bash
# Runs one Windows program under Wine in a throw-away prefix and exits with
# the program's exit code: CTest's emulator for the Windows build. The prefix
# is 32-bit, asks for no Mono or Gecko and shows no crash dialog (a crash
# fails the test instead of waiting for a click). The programs make windows
# (the editor is a real EDIT control), so without a display a private Xvfb
# serves them. Everything of the prefix is ended at the close.
#
# usage: wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail

program=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-wine-run.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=""
cleanup() {
  local status=$?
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

fail() {
  echo "wine-run: $1" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display itself and writes its number to fd 3.
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 300); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended at start"
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$work/display")"
fi

# Wine's helpers outlive the programs and inherit their output, so nothing
# here waits on a pipe from wine: output goes to files, read afterwards.
timeout 120 wine wineboot -i >"$work/wineboot.log" 2>&1 ||
  fail "the prefix could not be made"
timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
  /t REG_DWORD /d 0 /f >"$work/reg.log" 2>&1 ||
  fail "the crash dialog could not be switched off"

status=0
timeout "${WINE_RUN_TIMEOUT:-600}" wine "$program" "$@" >"$work/program.out" 2>&1 ||
  status=$?
cat "$work/program.out"
exit "$status"
