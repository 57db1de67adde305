#!/usr/bin/env bash
# Installs packages from Debian's package archive, as the release of this
# machine names them (Debian 12 "bookworm" and 13 "trixie"); runs apt-get
# update only when something is missing.
#
#   bash tools/install-deps.sh                    what the build, every test,
#                                                 the demos and CI need
#   bash tools/install-deps.sh --build            what the build, the Scilab
#                                                 tests and the demos need
#   bash tools/install-deps.sh --toolbox [pkg...] what building the toolbox
#                                                 and its archive needs (and pkg...)
#   bash tools/install-deps.sh --fuzz             clang and its runtimes
#   bash tools/install-deps.sh pkg...             the packages given
set -euo pipefail

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

# The release's clang, whose runtimes (libFuzzer, the sanitizers) come in
# a package named by its version.
case $codename in
  bookworm) clang_version=14 ;;
  trixie) clang_version=19 ;;
  *)
    clang_version=$(apt-cache depends clang 2>/dev/null | sed -n 's/.*Depends: clang-\([0-9]*\)$/\1/p' | head -1)
    if [ -z "$clang_version" ]; then
      echo "install-deps.sh: no clang version known for \"$codename\" (apt-cache depends clang names none)" >&2
      exit 1
    fi
    ;;
esac

# The toolbox: compilers, Scilab's headers and libraries (genlib runs
# scilab-cli), L-BFGS-B, and patchelf, which gives the libraries copied
# into the archive their RUNPATH.  Debian 13's scilab-cli runs
# dpkg-architecture at start, which its package does not pull in.
toolbox=(cmake g++ make scilab-cli scilab-include liblbfgsb-dev patchelf)
[ "$codename" = bookworm ] || toolbox+=(dpkg-dev)

build=(
  "${toolbox[@]}"
  libgtest-dev libbenchmark-dev
  gcc                 # the Scilab tests and the demo build C models with ilib_for_link
  gfortran            # and a Fortran model (scilab_native_fortran)
  scilab xvfb xauth   # test_run's launcher, the help jar and demo_gui (xvfb-run needs xauth)
  python3             # docs/reference.md from the help pages
  coinor-libipopt-dev pkgconf   # IPOPT for the solver benchmark, found by pkg-config
  libblas-dev liblapack-dev      # the interior point's dense products (libblas.so.3)
  gnuplot-nox
)

fuzz=(cmake make clang "libclang-rt-$clang_version-dev")

packages=(
  "${build[@]}"
  clang-format clang-tidy
  g++-mingw-w64-x86-64-posix wine64
  "${fuzz[@]}" valgrind
  debootstrap         # the Debian 13 chroot of tools/run-debian13.sh
)

case ${1:-} in
  --toolbox)
    shift
    packages=("${toolbox[@]}" "$@")
    ;;
  --build) packages=("${build[@]}") ;;
  --fuzz) packages=("${fuzz[@]}") ;;
  "") ;;
  *) packages=("$@") ;;
esac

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
