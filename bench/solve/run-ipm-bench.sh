#!/usr/bin/env bash
# Runs mvt_ipm_bench with OpenBLAS, on one core, under both the interior
# point's products and IPOPT's MUMPS: Debian's MUMPS and the solver link
# libblas.so.3 and liblapack.so.3, so a private folder of links to
# OpenBLAS's, first on LD_LIBRARY_PATH, selects it for this process only
# (the system's selection stays as it is).
#
#   bash bench/solve/run-ipm-bench.sh BUILD [mvt_ipm_bench arguments]
#
# MVT_OPENBLAS_DIR: the folder of OpenBLAS's libblas.so.3 and liblapack.so.3
# and libopenblas.so.0 (default: that of Debian's libopenblas0-pthread).
set -euo pipefail
build=${1:?usage: run-ipm-bench.sh BUILD [arguments]}
shift
openblas=${MVT_OPENBLAS_DIR:-/usr/lib/x86_64-linux-gnu/openblas-pthread}
if [ ! -e "$openblas/libblas.so.3" ]; then
  echo "run-ipm-bench.sh: no OpenBLAS in $openblas (package libopenblas0-pthread)" >&2
  exit 1
fi
private=$build/bench/solve/openblas
mkdir -p "$private"
for lib in libblas.so.3 liblapack.so.3 libopenblas.so.0; do
  ln -sf "$openblas/$lib" "$private/$lib"
done
export LD_LIBRARY_PATH=$private${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export OPENBLAS_NUM_THREADS=1
ldd "$build/bench/solve/mvt_ipm_bench" | grep -E 'libblas|liblapack'
exec "$build/bench/solve/mvt_ipm_bench" "$@"
