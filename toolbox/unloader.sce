// Unloads the mirvast toolbox that loader.sce loaded: releases the work
// storage, withdraws the help chapter, the demos and the library of
// macros.  A toolbox loaded at start (by ATOMS) is protected like every
// variable defined then: its library goes at the next start only.
exec(get_absolute_file_path("unloader.sce") + "etc" + filesep() + "mirvast.quit", -1);
if or(predef("names") == "mirvastlib") then
    warning("mirvast: mirvastlib is protected (loaded at start): it stays until Scilab restarts.");
else
    clear mirvastlib;
end
