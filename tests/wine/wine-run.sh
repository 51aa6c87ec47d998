#!/usr/bin/env bash
# CTest's emulator for the Windows build: runs one Windows program under Wine
# in a session of its own (wine-session.sh: a throw-away 32-bit prefix with no
# Mono or Gecko prompt and no crash dialog, so a crash fails the test instead
# of waiting for a click, and a private Xvfb when there is no display: the
# programs make windows, the editor is a real EDIT control) and exits with the
# program's exit code. Everything of the session is ended at the close.
#
# usage: wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
source "$(dirname "$0")/wine-session.sh"

wine_session_folder wine-run

wine_session_start "$work"
status=0
# Wine's helpers outlive the program and inherit its output: it goes to a
# file, read once the program has ended.
timeout 300 wine "$@" >"$work/program.out" 2>&1 ||
  status=$?
cat "$work/program.out"
exit "$status"
