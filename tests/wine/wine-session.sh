# shellcheck shell=bash
# A Wine session for the scripts that run Tolvane's Windows programs (the
# end-to-end test, wine-run.sh, tools/screenshots.sh); sourced, not run.
# wine_session_start WORK makes a throw-away prefix in the empty folder WORK,
# on a private Xvfb display when there is no display, and starts the one
# server that every Wine process of the session shares; wine_session_end ends
# all of it.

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

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Wine's client exits with the program; its helpers may keep running, so
# output goes to a file and nothing waits on a pipe.
wine_run() {
  local log=$1
  shift
  timeout 300 wine "$@" >"$log" 2>&1
}

# wine_session_folder TAG: a new folder for the session in $work, removed
# with the session (and the program started as $program_pid) when the script
# exits; a failing script shows the session's logs first.
wine_session_folder() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-$1.XXXXXX")
  program_pid=""
  trap wine_session_close EXIT
}

wine_session_close() {
  local status=$?
  wine_session_end
  if [ -n "${program_pid:-}" ]; then kill "$program_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  if [ "$status" -ne 0 ] && [ -d "$work" ]; then
    for log in "$work"/*.log; do
      [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 40 "$log"; }
    done
  fi
  rm -rf "$work"
  exit "$status"
}

# Waits for the prefix's processes to end. Under load a helper of Wine's was
# once seen never to end, and the wait with it: past the deadline the
# session's server is ended, and the next Wine process starts a new one.
wine_settle() {
  if ! timeout 120 wineserver -w; then
    echo "Wine's processes did not end within 120 s: ending them"
    wineserver -k >/dev/null 2>&1 || true
  fi
}

session_xvfb_pid=""
wine_session_start() {
  local work=$1
  export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all
  # No prompt to install Mono or Gecko may block the prefix's creation.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ -z "${DISPLAY:-}" ]; then
    # Xvfb picks a free display itself and writes its number to fd 3.
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 \
      3>"$work/display" >"$work/xvfb.log" 2>&1 &
    session_xvfb_pid=$!
    if ! wait_until 30 test -s "$work/display"; then
      echo "Xvfb did not start"
      return 1
    fi
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
  fi

  wine_run "$work/wineboot.log" wineboot -i
  wine_settle
  # Debian's fonts-wine puts Wine's own fonts (Tahoma, and Marlett for the
  # caption buttons) in its data folder, where this Wine does not look; in
  # the prefix's Fonts folder they are found.
  if compgen -G '/usr/share/wine/fonts/*.ttf' >/dev/null; then
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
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
  wine_settle
  # One server for the program and the driver: two clients that each start
  # their own server at the same moment can hang.
  wineserver -p
}

wine_session_end() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$session_xvfb_pid" ]; then
    kill "$session_xvfb_pid" 2>/dev/null || true
    wait "$session_xvfb_pid" 2>/dev/null || true
    session_xvfb_pid=""
  fi
}
