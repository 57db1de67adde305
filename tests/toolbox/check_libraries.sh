#!/usr/bin/env bash
# The binary archive is self-contained: every library that a library of its
# lib/ needs is found by the dynamic linker, as Scilab runs it (Scilab's
# libraries on LD_LIBRARY_PATH), either
#   - in lib/ itself (the RUNPATH $ORIGIN of the one that needs it),
#   - among Scilab's own libraries (SCILAB_LIBRARY_DIR, libscilab*), or
#   - in the C/C++ runtime (libc, libm, libstdc++, libgcc_s, ld-linux,
#     libpthread, libdl, librt),
# and every library of lib/ that is not mirvast's has its copyright file in
# licences/.
#
#   bash tests/toolbox/check_libraries.sh <archive> <SCILAB_LIBRARY_DIR>
set -euo pipefail
archive=$(realpath "$1")
scilab_lib=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/mvt-libraries.XXXXXX")
trap 'rm -rf "$work"' EXIT
tar xzf "$archive" -C "$work"
lib=$(realpath "$work/mirvast/lib")
runtime='^(libc|libm|libstdc\+\+|libgcc_s|libpthread|libdl|librt)\.so\.[0-9]+$|^ld-linux[-a-z0-9_]*\.so\.[0-9]+$'

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
shopt -s nullglob
libraries=("$lib"/*.so "$lib"/*.so.*)
[ ${#libraries[@]} -gt 0 ] || fail "the archive has no lib/*.so"
for file in "${libraries[@]}"; do
  name=$(basename "$file")
  mapfile -t needed < <(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
  resolved=$(env -u LD_PRELOAD LD_LIBRARY_PATH="$scilab_lib" ldd "$file")
  for dependency in "${needed[@]}"; do
    if [[ $dependency =~ $runtime ]]; then
      continue
    fi
    path=$(awk -v n="$dependency" '$1 == n && $2 == "=>" { print $3 }' <<<"$resolved")
    if [ -z "$path" ] || [ "$path" = "not" ]; then
      fail "lib/$name needs $dependency, which is not found"
      continue
    fi
    folder=$(dirname "$(realpath "$path")")
    if [ "$folder" = "$lib" ] || [ "$folder" = "$scilab_lib" ] || [[ $dependency == libscilab* ]]; then
      echo "lib/$name: $dependency at $path"
    else
      fail "lib/$name needs $dependency, found at $path: neither in lib/ nor Scilab's nor the C/C++ runtime's"
    fi
  done
  if [[ $name != libmirvast* ]]; then
    licence=$work/mirvast/licences/$name.txt
    if ! grep -qi copyright "$licence" 2>/dev/null; then
      fail "lib/$name has no copyright file licences/$name.txt"
    fi
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "archive: ${#libraries[@]} libraries in lib/, each finding what it needs in lib/, Scilab or the runtime"
