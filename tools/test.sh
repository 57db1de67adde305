#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors, checks formatting
# and clang-tidy, runs every test (unit, symbols, soak, Scilab end to end),
# then the Windows build under Wine with its bit-for-bit comparison, the
# unit and soak tests under ASan/LSan/UBSan with Scilab end-to-end scripts
# under valgrind, a bounded fuzz run with a fixed seed, and the build, the
# Scilab tests and the demo on Debian 13 and its Scilab 2024.1, in a chroot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MVT_BUILD_DIR:-$root/build}

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMVT_WERROR=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build "$build" -j"$(nproc)"
bash "$root/tools/check-format.sh"
bash "$root/tools/check-tidy.sh" "$build"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
bash "$root/tools/run-windows.sh" "$build"
bash "$root/tools/run-sanitizers.sh"
bash "$root/tools/run-fuzz.sh"
bash "$root/tools/run-debian13.sh"
