#!/usr/bin/env bash
# A .tst test that builds code skips itself, or its checks that need the
# code, where Scilab has no compiler: test_run runs native.tst,
# parameters.tst and solve_callbacks.tst in a Scilab whose startup file
# makes haveacompiler() return %f and ilib_for_link fail, as on a machine
# without one; the tests pass, having built nothing (the last two run
# their checks of Scilab functions).
#
#   bash tests/toolbox/check_compiler_skip.sh <toolbox folder>
set -euo pipefail
tree=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
home=$(mktemp -d "${TMPDIR:-/tmp}/mvt-skip.XXXXXX")
trap 'rm -rf "$home"' EXIT
export MVT_SCILAB_HOME=$home
# test_run starts each test's Scilab without -scihome: it reads the
# startup file of the default SCIHOME of this home (Scilab 2024 prints
# an empty line after the last output).
scihome=$(HOME=$home LANG=C.UTF-8 scilab-cli -nb -nouserstartup -e 'mprintf("%s\n", SCIHOME)' -quit | sed '/^$/d' | tail -n 1)
case $scihome in "$home"/*) ;; *) echo "unexpected default SCIHOME: $scihome"; exit 1 ;; esac
mkdir -p "$scihome"
cat >"$scihome/.scilab" <<'SCILAB'
funcprot(0);
function r = haveacompiler()
    r = %f;
endfunction
function varargout = ilib_for_link(varargin)
    error("ilib_for_link: no compiler on this machine");
endfunction
SCILAB
out=$(bash "$root/tools/run-scilab.sh" -e \
  "r = test_run('$tree', ['native', 'parameters', 'solve_callbacks'], ['show_error', 'show_diff']); exit(1 - bool2s(r));" 2>&1) || {
  echo "$out"; echo "a test did not pass without a compiler"; exit 1; }
echo "$out"
# test_run pads the name with dots (Scilab 6.1) or with spaces and dots (2024).
for test in native parameters solve_callbacks; do
  grep -Eq "$test[ .]*passed" <<<"$out" || { echo "$test.tst was not reported passed"; exit 1; }
done
echo "check_compiler_skip: native.tst skips without a compiler"
