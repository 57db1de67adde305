// Removes from this toolbox folder what Scilab built in it: the compiled
// functions and their library, and the help jar.  The toolbox cannot be
// loaded afterwards until it is built again (cmake --build <build>).
function mvt_toolbox_clean()
    root = get_absolute_file_path("cleaner.sce");
    macros = root + "macros" + filesep();
    deletefile(macros + "lib");
    deletefile(macros + "names");
    bins = listfiles(macros + "*.bin");
    for i = 1:size(bins, "*")
        deletefile(bins(i));
    end
    if isdir(root + "jar") then
        removedir(root + "jar");
    end
endfunction

mvt_toolbox_clean();
clear mvt_toolbox_clean;
