#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each from its
# seed corpus for a short while, over every core; a finding fails the stage
# and is kept under build/fuzz/findings. TOLVANE_FUZZ_SECONDS sets the time
# per target (60 by default), TOLVANE_FUZZ_JOBS the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${TOLVANE_FUZZ_SECONDS:-60}
jobs=${TOLVANE_FUZZ_JOBS:-$(nproc)}
echo "== fuzz targets (libFuzzer, ${seconds}s each on $jobs jobs)"
CC=clang CXX=clang++ cmake -S . -B build/fuzz \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_FUZZ=ON >/dev/null
targets=(poem docfiles)
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build/fuzz/findings build/fuzz/logs
# The file target saves (and flushes) on every input: a memory-backed
# temporary folder keeps it from waiting on the disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
for target in "${targets[@]}"; do
  work=build/fuzz/corpus/$target
  log=build/fuzz/logs/$target.log
  mkdir -p "$work"
  dict=()
  [ -f "tests/fuzz/$target.dict" ] && dict=(-dict="tests/fuzz/$target.dict")
  # New inputs go to the work corpus; the committed seeds stay as they are.
  if build/fuzz/tests/fuzz/fuzz_$target -fork="$jobs" -max_total_time="$seconds" \
      -max_len=8192 -timeout=10 -rss_limit_mb=4096 "${dict[@]}" \
      -artifact_prefix="build/fuzz/findings/$target-" \
      "$work" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    echo "fuzz_$target: $(grep -E '^#[0-9]+' "$log" | tail -n 1)"
  else
    tail -n 60 "$log"
    echo "fuzz_$target: FINDING (log $log, input under build/fuzz/findings)" >&2
    exit 1
  fi
done
