#!/usr/bin/env bash
# The project's main job: installs what is needed, builds the library and
# its Scilab 6 toolbox, and runs the Bryson-Denham demo, which prints its
# table and writes the picture (PNG and SVG) into $MVT_DEMO_OUT (default
# <build>/demo).  Extra: MVT_DEMO_COMPARE=1 also compares the multiplier
# updates of mvt_solve_sc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MVT_BUILD_DIR:-$root/build}
out=${MVT_DEMO_OUT:-$build/demo}

bash "$root/tools/install-deps.sh" --build
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
if [ ! -f "$build/loader.sce" ]; then
  echo "run.sh: no $build/loader.sce: the Scilab 6 toolbox was not built (see the cmake output)" >&2
  exit 1
fi

mkdir -p "$out"
MVT_LOADER="$build/loader.sce" MVT_DEMO_OUT="$out" \
  bash "$root/tools/run-scilab.sh" "$root/demos/bryson_denham.sce"
