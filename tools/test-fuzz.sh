#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each from its
# seed corpus over every core; a finding fails the stage and its input is
# kept under build/fuzz/findings.
#
#   TOLVANE_FUZZ_SECONDS  time per target (60 by default: the test command)
#   TOLVANE_FUZZ_RUNS     instead, this many inputs per target, counted
#                         exactly, split over the jobs
#   TOLVANE_FUZZ_JOBS     parallel jobs (the number of cores by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${TOLVANE_FUZZ_SECONDS:-60}
runs=${TOLVANE_FUZZ_RUNS:-}
jobs=${TOLVANE_FUZZ_JOBS:-$(nproc)}
targets=(poem docfiles)
if [ -n "$runs" ]; then
  echo "== fuzz targets (libFuzzer, $runs inputs each on $jobs jobs)"
else
  echo "== fuzz targets (libFuzzer, ${seconds}s each on $jobs jobs)"
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
root=$PWD
findings=$root/build/fuzz/findings
mkdir -p "$findings"
# The file target saves (and flushes) on every input: a memory-backed
# temporary folder keeps it from waiting on the disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

for target in "${targets[@]}"; do
  fuzzer=$root/build/fuzz/tests/fuzz/fuzz_$target
  work=$root/build/fuzz/corpus/$target
  logs=$root/build/fuzz/logs/$target
  rm -rf "$logs"
  mkdir -p "$work" "$logs"
  options=(-max_len=8192 -timeout=10 -rss_limit_mb=4096
           -artifact_prefix="$findings/$target-")
  [ -f "tests/fuzz/$target.dict" ] && options+=(-dict="$root/tests/fuzz/$target.dict")
  # New inputs go to the work corpus; the committed seeds stay as they are.
  corpora=("$work" "$root/tests/fuzz/corpus/$target")
  before=$(find "$findings" -name "$target-*" | wc -l)

  ok=1
  if [ -n "$runs" ]; then
    # Separate processes, each with its exact count; any exit code but 0 is
    # a finding or a crash of the fuzzer itself.
    each=$(( (runs + jobs - 1) / jobs ))
    pids=()
    for ((j = 0; j < jobs; j++)); do
      "$fuzzer" -runs="$each" -seed=$((j + 1)) "${options[@]}" "${corpora[@]}" \
        >"$logs/fuzz-$j.log" 2>&1 &
      pids+=($!)
    done
    for pid in "${pids[@]}"; do
      wait "$pid" || ok=0
    done
    summary="$((each * jobs)) inputs in $jobs jobs, nothing found"
  else
    "$fuzzer" -fork="$jobs" -max_total_time="$seconds" "${options[@]}" \
      "${corpora[@]}" >"$logs/main.log" 2>&1 || ok=0
    summary="${seconds}s on $jobs jobs, nothing found"
  fi

  after=$(find "$findings" -name "$target-*" | wc -l)
  if [ "$ok" -ne 1 ] || [ "$after" -ne "$before" ]; then
    for log in "$logs"/*.log; do
      tail -n 40 "$log"
    done
    echo "fuzz_$target: FINDING (logs in $logs, inputs in $findings)" >&2
    exit 1
  fi
  echo "fuzz_$target: $summary"
done
