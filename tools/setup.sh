#!/usr/bin/env bash
# Installs what building and testing Tolvane needs on a Debian machine, and
# only what is missing. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev googletest
  clang libclang-rt-dev
  nodejs
  chromium firefox-esr webkit2gtk-driver
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386 fonts-wine
  xvfb xauth
  icoutils librsvg2-bin
  imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# A package can be listed as installed while its command is gone (a removed
# alternative link, say): such packages are installed again.
commands=(
  cmake:cmake clang++:clang node:nodejs chromium:chromium
  firefox-esr:firefox-esr WebKitWebDriver:webkit2gtk-driver
  i686-w64-mingw32-g++-posix:g++-mingw-w64-i686-posix
  i686-w64-mingw32-windres:binutils-mingw-w64-i686
  wine:wine Xvfb:xvfb xauth:xauth icotool:icoutils rsvg-convert:librsvg2-bin
  import:imagemagick-6.q16
)
reinstall=()
for entry in "${commands[@]}"; do
  command -v "${entry%%:*}" >/dev/null 2>&1 || reinstall+=("${entry#*:}")
done
if [ ${#missing[@]} -gt 0 ] || [ ${#reinstall[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]} ${reinstall[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -q
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  if [ ${#reinstall[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends --reinstall "${reinstall[@]}"
  fi
fi

# The web tests' own tools, from npm into the build tree.
bash "$(dirname "$0")/setup-web.sh"
