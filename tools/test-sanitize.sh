#!/usr/bin/env bash
# The native build once more with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on), and the whole native CTest
# suite under it: any report aborts the test that made it.
#
# Tests that drive the Windows program under Wine or a headless Chromium are
# left out (labels wine and browser): those processes
# carry no sanitizer, so a sanitized run of them checks nothing the native
# run does not. The tests under Wine are not even configured here, as no
# Windows build is named.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
echo "== sanitizer build (clang, ASan + UBSan) and tests"
CC=clang CXX=clang++ cmake -S . -B build/sanitize \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_SANITIZE=ON
cmake --build build/sanitize -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=report_objects=1
ctest --test-dir build/sanitize -j "$jobs" --output-on-failure \
  --label-exclude '^(wine|browser)$'
