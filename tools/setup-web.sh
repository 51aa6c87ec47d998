#!/usr/bin/env bash
# Installs what only the web tests need: axe-core, the accessibility checker
# the browser tests run inside the page. It goes into build/web-tools, never
# into the project's own folders, and is not part of the program. Safe to run
# again: an installed copy of the pinned version is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

version=4.10.3
prefix=build/web-tools
installed="$prefix/node_modules/axe-core/package.json"

if [ -f "$installed" ] && grep -q "\"version\": \"$version\"" "$installed"; then
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  echo "setup-web: installing npm"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends npm
fi

echo "setup-web: installing axe-core $version into $prefix"
mkdir -p "$prefix"
npm install --no-save --no-audit --no-fund --prefix "$prefix" "axe-core@$version"
test -f "$prefix/node_modules/axe-core/axe.min.js"
