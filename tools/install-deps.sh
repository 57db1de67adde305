#!/usr/bin/env bash
# Installs packages from Debian's package archive; runs apt-get update
# only when something is missing.
#
#   bash tools/install-deps.sh                    what the build, every test,
#                                                 the demos and CI need
#   bash tools/install-deps.sh --toolbox [pkg...] what building the toolbox
#                                                 and its archive needs (and pkg...)
#   bash tools/install-deps.sh pkg...             the packages given
set -euo pipefail

# The toolbox: compilers, Scilab's headers and libraries (genlib runs
# scilab-cli), L-BFGS-B, and patchelf, which gives the libraries copied
# into the archive their RUNPATH.
toolbox=(cmake g++ make scilab-cli scilab-include liblbfgsb-dev patchelf)

packages=(
  "${toolbox[@]}"
  libgtest-dev libbenchmark-dev
  gcc                 # the Scilab tests and the demo build C models with ilib_for_link
  gfortran            # and a Fortran model (scilab_native_fortran)
  clang-format clang-tidy
  scilab xvfb         # test_run's launcher, the help jar and demo_gui
  python3             # docs/reference.md from the help pages
  coinor-libipopt-dev
  gnuplot-nox
  g++-mingw-w64-x86-64-posix wine64
  clang libclang-rt-14-dev valgrind
)

if [ "${1:-}" = --toolbox ]; then
  shift
  packages=("${toolbox[@]}" "$@")
elif [ $# -gt 0 ]; then
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
