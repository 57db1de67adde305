#!/usr/bin/env bash
# The project's main job: installs what is needed, builds the library and
# its Scilab 6 host, and runs the Bryson-Denham demo, which prints its table
# and writes the picture (PNG and SVG) into $MVT_DEMO_OUT (default
# <build>/demo).  Extra: MVT_DEMO_COMPARE=1 also compares the multiplier
# updates of mvt_solve_sc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MVT_BUILD_DIR:-$root/build}
out=${MVT_DEMO_OUT:-$build/demo}

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
if [ ! -f "$build/loader.sce" ]; then
  echo "run.sh: no $build/loader.sce: the Scilab 6 host was not built (see the cmake output)" >&2
  exit 1
fi

# scilab-cli needs a home; a SCIHOME of the build's own keeps the user's
# startup files out of the run.
export HOME=${HOME:-$build/demo-home}
mkdir -p "$build/demo-scihome" "$out"
MVT_LOADER="$build/loader.sce" MVT_DEMO_OUT="$out" \
  scilab-cli -nb -nouserstartup -l en -scihome "$build/demo-scihome" \
  -f "$root/demos/bryson_denham.sce" -quit
