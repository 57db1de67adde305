#!/usr/bin/env bash
# The binary archive as a user installs it, in a fresh SCIHOME, offline:
#
#   1. the README's snippet (atoms_install.sce) installs it and leaves
#      ATOMS's offline setting as it was (unset: "False", its meaning);
#      atomsShow describes it from its DESCRIPTION (offline, in the
#      installing session, where ATOMS knows the archive's DESCRIPTION);
#      the archive's name and the DESCRIPTION's ScilabVersion name the
#      Scilab release that runs it (one archive per release);
#   2. a new session, with no exec, has every public function, and they
#      survive clear; the helpers stay hidden, the toolbox computes with
#      the L-BFGS-B of its own lib/, mvt_path() leads to its installed
#      folder and demos, the installed loader.sce may run again in it, and
#      the session's exit prints nothing of the toolbox;
#   3. the unloader run by hand says that mirvastlib stays;
#   4. after atomsRemove, a new session has nothing of it, and SCIHOME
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

public='["mvt_J_sc"; "mvt_T_sc"; "mvt_check_defaults"; "mvt_check_sc"; "mvt_derive_sc"; "mvt_failure_sc"; "mvt_ipm_sc"; "mvt_lbfgsb_sc"; "mvt_model_sc"; "mvt_path"; "mvt_plot"; "mvt_setf_sc"; "mvt_solve_defaults"; "mvt_solve_sc"; "mvt_washup_sc"]'

echo "--- install"
shown=$(run "archive = \"$archive\";
     exec(\"$root/tests/toolbox/atoms_install.sce\", -1);
     assert_checkequal(atomsGetInstalled()(:, 1:3), [\"mirvast\", \"$(sed -n 's/^Version: //p' "$root/DESCRIPTION")\", \"user\"]);
     assert_checkequal(atomsGetConfig(\"offline\"), \"False\");
     v = getversion(\"scilab\");
     release = msprintf(\"%d.%d\", v(1), v(2));
     assert_checktrue(strindex(archive, \".linux.scilab\" + release + \".tar.gz\") <> []);
     description = mgetl(atomsGetInstalledPath(\"mirvast\") + \"/DESCRIPTION\");
     assert_checkequal(description(grep(description, \"/^ScilabVersion:/\", \"r\")), \"ScilabVersion: >= \" + release);
     atomsSetConfig(\"offline\", \"True\");
     atomsShow(\"mirvast\");
     atomsSetConfig(\"offline\", \"False\");" 2>&1) || { echo "$shown"; exit 1; }
echo "$shown"
for field in Package Version WebSite License "Install Directory" Description; do
  grep -q "^ *$field : " <<<"$shown" || { echo "atomsShow shows no $field"; exit 1; }
done
grep -q "L-BFGS-B" <<<"$shown" || { echo "atomsShow's description does not name L-BFGS-B"; exit 1; }

echo "--- a new session"
session=$(run "public = $public;
     assert_checktrue(atomsIsLoaded(\"mirvast\"));
     exec(atomsGetInstalledPath(\"mirvast\") + \"/loader.sce\", -1);
     clear;
     public = $public;
     assert_checkequal(gsort(completion(\"mvt_\"), \"g\", \"i\"), public);
     assert_checkequal(exists(public), ones(public));
     assert_checkequal(gsort(libraryinfo(\"mirvastlib\"), \"g\", \"i\"), public([3, 4, 5, 10, 11, 13, 14]));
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
     maps = mgetl(\"/proc/\" + string(getpid()) + \"/maps\");
     lbfgsb = maps(grep(maps, \"/liblbfgsb\\.so/\", \"r\"));
     assert_checkfalse(isempty(lbfgsb));
     installed = strsubst(atomsGetInstalled()(1, 4), \"SCIHOME\", SCIHOME);
     assert_checkequal(size(grep(lbfgsb, installed + \"/lib/liblbfgsb.so\"), \"*\"), size(lbfgsb, \"*\"));
     mvt_washup_sc();
     assert_checkequal(mvt_path(), fullpath(atomsGetInstalledPath(\"mirvast\")));
     exec(mvt_path() + \"/demos/bryson_denham_model.sci\", -1);
     assert_checkequal(size(bd_names(50)), 8);" 2>&1) || { echo "$session"; exit 1; }
echo "$session"
if grep -qi mirvast <<<"$session"; then
  echo "the session printed something of the toolbox"
  exit 1
fi

echo "--- the unloader, run by hand"
run "exec(atomsGetInstalled()(1, 4) + \"/unloader.sce\", -1);
     atomsAutoloadDel(\"mirvast\");" 2>&1 | tee "$home/unload.txt"
grep -q "mirvastlib is protected" "$home/unload.txt" || { echo "the unloader did not say that mirvastlib stays"; exit 1; }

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
