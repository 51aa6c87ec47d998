#!/usr/bin/env bash
# Installs what only the web tests need, pinned: axe-core, the accessibility
# checker the browser tests run inside the page, and puppeteer-core, which
# drives Firefox over WebDriver BiDi (it fetches no browser: the tests use
# Debian's). They go into build/web-tools, never into the project's own
# folders, and are not part of the program. Safe to run again: installed
# copies of the pinned versions are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

tools=(axe-core@4.10.3 puppeteer-core@24.43.1)
prefix=build/web-tools

missing=()
for tool in "${tools[@]}"; do
  installed="$prefix/node_modules/${tool%@*}/package.json"
  if ! { [ -f "$installed" ] && grep -q "\"version\": \"${tool##*@}\"" "$installed"; }; then
    missing+=("$tool")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v npm >/dev/null 2>&1; then
  echo "setup-web: installing npm"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends npm
fi

echo "setup-web: installing ${missing[*]} into $prefix"
mkdir -p "$prefix"
# All of them at once: npm install with --no-save drops what the same
# command does not name.
npm install --no-save --no-audit --no-fund --prefix "$prefix" "${tools[@]}"
test -f "$prefix/node_modules/axe-core/axe.min.js"
test -f "$prefix/node_modules/puppeteer-core/package.json"
