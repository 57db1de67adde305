#!/usr/bin/env bash
# Builds the fuzzer with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (the library, the in-memory host and the fuzzer
# all instrumented) and runs it for a fixed number of executions from the
# committed seed corpus, with a fixed seed: the same campaign on every
# machine, however fast.  Exits non-zero on any finding: a crash, a
# sanitizer report, a leak, a broken invariant, an input that runs too long
# or uses too much memory.
#
#   MVT_FUZZ_BUILD_DIR  build folder (default: build/fuzz)
#   MVT_FUZZ_RUNS       executions (default: 150000, about 150 s on one core)
#   MVT_FUZZ_SECONDS    a time limit besides (default: none)
#   MVT_FUZZ_JOBS       parallel build jobs (default: all cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MVT_FUZZ_BUILD_DIR:-$root/build/fuzz}
runs=${MVT_FUZZ_RUNS:-150000}
seconds=${MVT_FUZZ_SECONDS:-0}
jobs=${MVT_FUZZ_JOBS:-$(nproc)}

# clang and its runtimes (libFuzzer, the sanitizers), from Debian.
bash "$root/tools/install-deps.sh" --fuzz

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DMVT_FUZZ=ON -DMVT_SANITIZE=address,undefined -DMVT_WERROR=ON \
  -DMVT_TESTS=OFF -DMVT_BENCH=OFF -DMVT_SCILAB=OFF
cmake --build "$build" --target mvt_fuzz_requests -j"$jobs"

# libFuzzer adds what it finds to its first corpus folder: a copy, so that
# the committed seeds stay as they are.
work="$build/fuzz-run"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp "$root"/fuzz/corpus/* "$work/corpus/"

# Allocation and release stacks are kept five frames deep: recording them
# thirty deep cost a tenth of the time.  Replaying an input shows them whole.
set +e
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:malloc_context_size=5 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/fuzz/mvt_fuzz_requests" -seed=1 -max_total_time="$seconds" -runs="$runs" \
  -len_control=0 -max_len=2048 -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1
status=$?
set -e

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
findings=$(find "$work/artifacts" -type f | wc -l)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  tail -n 60 "$work/log"
  echo "fuzz: FAILED after ${executions:-?} executions (exit $status); inputs in $work/artifacts:"
  ls -l "$work/artifacts"
  exit 1
fi
grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log" | tail -1 || true
if [ "${executions:-0}" -lt "$runs" ]; then
  echo "fuzz: FAILED: ${executions:-no} executions of the $runs asked (time limit ${seconds} s)"
  exit 1
fi
echo "fuzz: ${executions} executions, no finding"
