#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the library's sources, using
# the compile commands of the build folder given as argument.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
clang-tidy -p "$build" --quiet "$root"/src/Avec_contraintes/*.cpp
echo "clang-tidy: library clean"
