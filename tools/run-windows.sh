#!/usr/bin/env bash
# Builds the Windows tree with MinGW-w64 (mirvast.dll, the in-memory host as
# LibScilab.dll, the unit tests), runs the tests under Wine in a fresh
# prefix, checks the DLL's tables, and compares the results of a fixed set
# of problems bit for bit with the Linux build in $1 (a build folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_build=${1:-$root/build}
build=${MVT_WINDOWS_BUILD_DIR:-$root/build-windows}

bash "$root/tools/install-deps.sh" cmake make g++-mingw-w64-x86-64-posix wine64

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMVT_WERROR=ON -DMVT_SCILAB=OFF -DMVT_BENCH=OFF
cmake --build "$build" -j"$(nproc)"

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
trap 'rm -rf "$WINEPREFIX"' EXIT
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true

results=$build/results-windows.txt
rm -f "$results"
MVT_RESULTS_WRITE=$(/usr/lib/wine/wine64 winepath -w "$results" 2>/dev/null) \
  ctest --test-dir "$build" --output-on-failure
[ -s "$results" ] || { echo "the Windows run wrote no results"; exit 1; }

# The same problems in the Linux build must give the same bits.
MVT_RESULTS_COMPARE=$results "$linux_build/tests/library/mvt_library_tests" \
  --gtest_filter='CrossBuildTest.*'
echo "Windows build: tests passed, results bit-identical to the Linux build"
