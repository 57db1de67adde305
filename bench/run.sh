#!/usr/bin/env bash
# Builds the library, the Scilab 6 host and the native benchmarks (Release)
# and runs both benchmarks.  They report figures; nothing here fails on a
# time.
#
#   bash bench/run.sh                 # everything
#   bash bench/run.sh native          # the native benchmark only
#   bash bench/run.sh scilab          # the Scilab benchmarks only
#   bash bench/run.sh solve           # mvt_solve_sc against IPOPT only
#
# Environment:
#   MVT_BENCH_BUILD_DIR     build folder (default build-bench/)
#   MVT_BENCH_NATIVE_ARGS   extra Google Benchmark arguments, e.g.
#                           --benchmark_filter=BM_Core
#   MVT_BENCH_STEPS, MVT_BENCH_REPS, MVT_BENCH_REPS_D, MVT_BENCH_MIN_TIME
#                           see bench/scilab/bench_mvt.sce
#   MVT_BENCH_SOLVE_STEPS   see bench/scilab/bench_native.sce (which needs gcc
#                           and make: it builds C models with ilib_for_link)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MVT_BENCH_BUILD_DIR:-$root/build-bench}
what=${1:-all}

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMVT_BENCH=ON -DMVT_TESTS=OFF > /dev/null
cmake --build "$build" -j"$(nproc)"

echo "machine: $(nproc) cores; $(uname -sr)"
if [ "$what" = all ] || [ "$what" = native ]; then
  # shellcheck disable=SC2086  # the extra arguments are words
  "$build/bench/native/mvt_bench_native" ${MVT_BENCH_NATIVE_ARGS:-}
fi
run_scilab() {
  MVT_SCILAB_LOADER=$build/loader.sce MVT_IPOPT_BENCH=$build/bench/solve/mvt_ipopt_bench \
    bash "$root/tools/run-scilab.sh" "$1"
}
if [ "$what" = all ] || [ "$what" = scilab ]; then
  run_scilab "$root/bench/scilab/bench_mvt.sce"
  run_scilab "$root/bench/scilab/bench_native.sce"
  run_scilab "$root/bench/scilab/bench_floor.sce"
fi
if [ "$what" = all ] || [ "$what" = solve ]; then
  run_scilab "$root/bench/solve/bench_solve.sce"
fi
