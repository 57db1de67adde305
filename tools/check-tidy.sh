#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over all of our C++ sources that the
# build compiles, in parallel, using the compile commands of the build folder
# given as argument. Any finding fails the run (WarningsAsErrors '*').
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shopt -s nullglob
sources=(
  "$root"/src/Avec_contraintes/*.cpp
  "$root"/hosts/*/*.cpp
  "$root"/solver/*.cpp
  "$root"/hosts/*/*/*.cpp
  "$root"/tests/support/*.cpp
  "$root"/tests/library/*.cpp
  "$root"/tests/solver/*.cpp
  "$root"/tests/hosts/*.cpp
  "$root"/tests/soak/*.cpp
  "$root"/bench/native/*.cpp
  "$root"/bench/solve/*.cpp
  "$root"/fuzz/*.cpp
)
# Only files the build compiles have compile commands; skip the others
# (e.g. the fuzzer, which only a clang build with MVT_FUZZ=ON compiles).
compiled=()
for file in "${sources[@]}"; do
  if grep -qF "\"file\": \"$file\"" "$build/compile_commands.json"; then
    compiled+=("$file")
  else
    echo "clang-tidy: skipped (not in the build) ${file#"$root"/}"
  fi
done
printf '%s\0' "${compiled[@]}" |
  xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$build" --quiet
echo "clang-tidy: ${#compiled[@]} files clean"
