// Unloads the mirvast toolbox that loader.sce loaded: releases the work
// storage, withdraws the help chapter, the demos and the library of
// macros.  A toolbox loaded at start (by ATOMS) is protected like every
// variable defined then: its library goes at the next start only, which a
// user who runs this file is told.  At Scilab's exit ATOMS runs this file
// too (atomsQuit), for every toolbox it loaded: the library goes with the
// session, and nothing is said.
function quitting = mvt_toolbox_quitting()
    [lines, callers] = where();
    quitting = or(callers == "atomsQuit");
endfunction

exec(get_absolute_file_path("unloader.sce") + "etc" + filesep() + "mirvast.quit", -1);
if ~or(predef("names") == "mirvastlib") then
    clear mirvastlib;
elseif ~mvt_toolbox_quitting() then
    warning("mirvast: mirvastlib is protected (loaded at start): it stays until Scilab restarts.");
end
clear mvt_toolbox_quitting;
