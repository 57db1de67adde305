#!/usr/bin/env bash
# Memory checks, two parts; exits non-zero when either finds anything.
#
# 1. The unit tests and the soak test (everything CTest runs without Scilab,
#    the symbol-table check aside, which sanitizer runtimes change), built
#    with gcc under AddressSanitizer (LeakSanitizer included) and
#    UndefinedBehaviorSanitizer.
# 2. Scilab tests, with the toolbox of an ordinary build, run by
#    tools/run-scilab.sh under valgrind's memcheck: invalid accesses,
#    uninitialised values and definite leaks are errors; what belongs to
#    Scilab itself is suppressed by tools/valgrind-scilab.supp.
#
#   MVT_SANITIZE_BUILD_DIR  build folder of part 1 (default: build/sanitize)
#   MVT_VALGRIND_BUILD_DIR  build folder of part 2 (default: build/valgrind)
#   MVT_VALGRIND_SCRIPTS    tests to run under valgrind, relative to tests/:
#                           scripts (.sce) of tests/scilab, or .tst files,
#                           run after the loader (default: "scilab/lifecycle.sce
#                           unit_tests/errors.tst"); empty skips part 2
#   MVT_JOBS                parallel jobs (default: all cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
san_build=${MVT_SANITIZE_BUILD_DIR:-$root/build/sanitize}
vg_build=${MVT_VALGRIND_BUILD_DIR:-$root/build/valgrind}
scripts=${MVT_VALGRIND_SCRIPTS-scilab/lifecycle.sce unit_tests/errors.tst}
jobs=${MVT_JOBS:-$(nproc)}

# The Scilab scripts need the toolbox's packages (install-deps.sh --toolbox).
if [ -n "$scripts" ]; then
  bash "$root/tools/install-deps.sh" --toolbox libgtest-dev valgrind
else
  bash "$root/tools/install-deps.sh" cmake make g++ libgtest-dev
fi

failed=0

# --- 1. Sanitizers -----------------------------------------------------------
cmake -S "$root" -B "$san_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMVT_SANITIZE=address,undefined -DMVT_WERROR=ON \
  -DMVT_SCILAB=OFF -DMVT_BENCH=OFF -DMVT_FUZZ=OFF
cmake --build "$san_build" -j"$jobs"
if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$san_build" --output-on-failure -j"$jobs" -E '^symbols'; then
  echo "sanitizers: FAILED"
  failed=1
fi

# --- 2. Scilab under valgrind ------------------------------------------------
# tools/run-scilab.sh runs Scilab under valgrind when MVT_SCILAB_VALGRIND
# holds the options.  A script of tests/scilab runs as its CTest test,
# which passes the variable on; a .tst file runs after the loader, as
# test_run runs it.
run_under_valgrind() {
  local test=$1 name log status
  name=$(basename "$test")
  log="$vg_build/valgrind-$name.log"
  local options="--leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite"
  options+=" --show-reachable=no --track-origins=yes --num-callers=40 --keep-debuginfo=yes"
  options+=" --error-exitcode=97 --suppressions=$root/tools/valgrind-scilab.supp --log-file=$log"
  local start=$SECONDS
  set +e
  if [[ $test == *.tst ]]; then
    MVT_SCILAB_VALGRIND=$options bash "$root/tools/run-scilab.sh" \
      -e "exec('$vg_build/loader.sce', -1); exec('$root/tests/$test', -1);"
  else
    MVT_SCILAB_VALGRIND=$options ctest --test-dir "$vg_build" --output-on-failure \
      -R "^scilab_${name%.sce}\$"
  fi >"$vg_build/valgrind-$name.out" 2>&1
  status=$?
  set -e
  local summary
  summary=$(sed -n 's/^==[0-9]*== ERROR SUMMARY: //p' "$log" | tail -1)
  echo "valgrind: $test: exit $status, $summary ($((SECONDS - start)) s; $log)"
  if [ "$status" -ne 0 ] || [ -z "$summary" ]; then
    tail -n 20 "$vg_build/valgrind-$name.out"
    return 1
  fi
}

if [ -n "$scripts" ]; then
  cmake -S "$root" -B "$vg_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMVT_WERROR=ON \
    -DMVT_SCILAB=ON -DMVT_BENCH=OFF -DMVT_FUZZ=OFF
  cmake --build "$vg_build" -j"$jobs" --target mirvast_toolbox
  for script in $scripts; do
    run_under_valgrind "$script" || failed=1
  done
fi

if [ "$failed" -ne 0 ]; then
  echo "memory checks: FAILED"
  exit 1
fi
echo "memory checks: clean"
