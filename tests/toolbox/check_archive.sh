#!/usr/bin/env bash
# The binary archive as a user installs it, in a fresh SCIHOME, offline:
#
#   1. atomsInstall(archive, "user") installs it;
#   2. a new session, with no exec, has every public function, and they
#      survive clear; the helpers stay hidden, the toolbox computes, and
#      mvt_path() leads to its installed folder and demos;
#   3. after atomsRemove, a new session has nothing of it, and SCIHOME
#      holds no file of it.
#
# atomsRemove removes a loaded toolbox only at the next start, and then
# keeps ATOMS's copy of the archive; the removing session therefore starts
# without loading it (atomsAutoloadDel in the session before), as one that
# removes everything would.
#
#   bash tests/toolbox/check_archive.sh <archive>
set -euo pipefail
archive=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
home=$(mktemp -d "${TMPDIR:-/tmp}/mvt-archive.XXXXXX")
trap 'rm -rf "$home"' EXIT
export MVT_SCILAB_HOME=$home
run() { bash "$root/tools/run-scilab.sh" -e "$1"; }

public='["mvt_J_sc"; "mvt_T_sc"; "mvt_check_defaults"; "mvt_check_sc"; "mvt_failure_sc"; "mvt_lbfgsb_sc"; "mvt_model_sc"; "mvt_path"; "mvt_setf_sc"; "mvt_solve_defaults"; "mvt_solve_sc"; "mvt_washup_sc"]'

echo "--- install"
run "atomsSetConfig(\"offLine\", \"True\");
     atomsInstall(\"$archive\", \"user\");
     assert_checkequal(atomsGetInstalled()(:, 1:3), [\"mirvast\", \"$(sed -n 's/^Version: //p' "$root/DESCRIPTION")\", \"user\"]);"

echo "--- a new session"
run "public = $public;
     assert_checktrue(atomsIsLoaded(\"mirvast\"));
     clear;
     public = $public;
     assert_checkequal(gsort(completion(\"mvt_\"), \"g\", \"i\"), public);
     assert_checkequal(exists(public), ones(public));
     assert_checkequal(gsort(libraryinfo(\"mirvastlib\"), \"g\", \"i\"), public([3, 4, 8, 10, 11]));
     function y = f(u, x, k), y = x + u; endfunction
     function J = f_x(u, x, k), J = 1; endfunction
     function J = f_u(u, x, k), J = 1; endfunction
     function y = L(u, x, k), y = u^2; endfunction
     function g = L_u(u, x, k), g = 2 * u; endfunction
     function g = L_x(u, x, k), g = 0; endfunction
     function y = phi(x, k), y = (x - 1)^2; endfunction
     function g = phi_x(x, k), g = 2 * (x - 1); endfunction
     mvt_setf_sc(\"L\", \"L_u\", \"L_x\", \"f\", \"f_u\", \"f_x\", \"phi\", \"phi_x\");
     [FI, grd] = mvt_J_sc([0.5, 0.5], 0, [-10, -10, -10], [10, 10, 10], 1, 1, [0; 0]);
     assert_checkalmostequal(FI, 0.5, 1e-14);
     assert_checkalmostequal(grd, [1, 1], 1e-14);
     mvt_washup_sc();
     assert_checkequal(mvt_path(), fullpath(atomsGetInstalledPath(\"mirvast\")));
     exec(mvt_path() + \"/demos/bryson_denham_model.sci\", -1);
     assert_checkequal(size(bd_names(), \"*\"), 8);
     atomsAutoloadDel(\"mirvast\");"

echo "--- remove"
run "assert_checkfalse(atomsIsLoaded(\"mirvast\"));
     atomsRemove(\"mirvast\", \"user\", %t);"

echo "--- a new session after the removal"
run "assert_checkequal(atomsGetInstalled(), []);
     assert_checkequal(completion(\"mvt_\"), []);"
left=$(find "$home" -iname '*mirvast*')
if [ -n "$left" ]; then
  echo "left behind by atomsRemove:"
  echo "$left"
  exit 1
fi
echo "archive: installed, loaded at start, removed"
