#!/usr/bin/env bash
# Builds the two fuzzers with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (the library, the hosts and the fuzzers all
# instrumented) and runs each for a fixed number of executions from its
# committed seed corpus, with a fixed seed: the same campaign on every
# machine, however fast.  mvt_fuzz_requests drives the library's four
# functions through the in-memory host; mvt_fuzz_gateways every function of
# the Scilab 6 host in an embedded Scilab (fuzz/README.md).  Exits non-zero on any finding: a crash, a
# sanitizer report, a leak, a broken invariant, an input that runs too long
# or uses too much memory.
#
#   MVT_FUZZ_BUILD_DIR  build folder (default: build/fuzz)
#   MVT_FUZZ_RUNS       executions of mvt_fuzz_requests (default: 120000, about
#                       120 s on one core)
#   MVT_FUZZ_GATEWAY_RUNS  executions of mvt_fuzz_gateways (default: 1500,
#                       about 40 s: each may run Scilab functions and solves)
#   MVT_FUZZ_SECONDS    a time limit besides, for each (default: none)
#   MVT_FUZZ_JOBS       parallel build jobs (default: all cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MVT_FUZZ_BUILD_DIR:-$root/build/fuzz}
runs=${MVT_FUZZ_RUNS:-120000}
gateway_runs=${MVT_FUZZ_GATEWAY_RUNS:-1500}
seconds=${MVT_FUZZ_SECONDS:-0}
jobs=${MVT_FUZZ_JOBS:-$(nproc)}

# clang and its runtimes (libFuzzer, the sanitizers), from Debian.
bash "$root/tools/install-deps.sh" --fuzz

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DMVT_FUZZ=ON -DMVT_SANITIZE=address,undefined -DMVT_WERROR=ON \
  -DMVT_TESTS=OFF -DMVT_BENCH=OFF -DMVT_SCILAB=ON -DMVT_HELP=OFF -DMVT_SCILAB_TESTS=OFF
# Both targets, or the build fails: a fuzzer must not vanish with Scilab.
cmake --build "$build" --target mvt_fuzz_requests mvt_fuzz_gateways -j"$jobs"

# Runs one fuzzer: name, seed folder, executions, extra environment.
fuzz() {
  local name=$1 seeds=$2 count=$3
  shift 3
  # libFuzzer adds what it finds to its first corpus folder: a copy, so that
  # the committed seeds stay as they are.
  local work="$build/fuzz-run/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp "$seeds"/* "$work/corpus/"

  # Allocation and release stacks are kept five frames deep: recording them
  # thirty deep cost a tenth of the time.  Replaying an input shows them whole.
  local status
  set +e
  env "$@" ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:malloc_context_size=5 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$name" -seed=1 -max_total_time="$seconds" -runs="$count" \
    -len_control=0 -max_len=2048 -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1
  status=$?
  set -e

  local executions findings
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  findings=$(find "$work/artifacts" -type f | wc -l)
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    tail -n 60 "$work/log"
    echo "fuzz: $name FAILED after ${executions:-?} executions (exit $status); inputs in $work/artifacts:"
    ls -l "$work/artifacts"
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log" | tail -1 || true
  if [ "${executions:-0}" -lt "$count" ]; then
    echo "fuzz: $name FAILED: ${executions:-no} executions of the $count asked (time limit ${seconds} s)"
    exit 1
  fi
  echo "fuzz: $name: ${executions} executions, no finding"
}

fuzz mvt_fuzz_requests "$root/fuzz/corpus" "$runs"
# Scilab, embedded, wants a home and English messages, as run-scilab.sh
# gives it.
scilab_home=$(mktemp -d "${TMPDIR:-/tmp}/mvt-fuzz-scilab.XXXXXX")
trap 'rm -rf "$scilab_home"' EXIT
fuzz mvt_fuzz_gateways "$root/fuzz/gateway-corpus" "$gateway_runs" \
  HOME="$scilab_home" LANG=C.UTF-8 LC_ALL=C.UTF-8
