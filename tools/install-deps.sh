#!/usr/bin/env bash
# Installs what the build, the tests and the demos need, from Debian's
# package archive: the packages given as arguments, or all of them.  Runs
# apt-get update only when something is missing.
set -euo pipefail

packages=(
  cmake g++ make libgtest-dev libbenchmark-dev
  gcc                 # the Scilab tests and the demo build C models with ilib_for_link
  gfortran            # and a Fortran model (scilab_native_fortran)
  clang-format clang-tidy
  scilab-cli scilab-include liblbfgsb-dev
  scilab xvfb         # test_run's launcher, the help jar and demo_gui
  python3             # docs/reference.md from the help pages
  coinor-libipopt-dev
  gnuplot-nox
  g++-mingw-w64-x86-64-posix wine64
  clang libclang-rt-14-dev valgrind
)

[ $# -gt 0 ] && packages=("$@")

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
