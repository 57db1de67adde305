// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// The toolbox shows its public functions and nothing else: the four
// gateways and the macros of mirvastlib, each with its header comments;
// mvt_path() is the folder the toolbox was loaded from.

gateways = ["mvt_J_sc"; "mvt_T_sc"; "mvt_failure_sc"; "mvt_ipm_sc"; "mvt_lbfgsb_sc"; "mvt_model_sc"; "mvt_setf_sc"; "mvt_washup_sc"];
macros = ["mvt_check_defaults"; "mvt_check_sc"; "mvt_derive_sc"; "mvt_path"; "mvt_plot"; "mvt_solve_defaults"; "mvt_solve_sc"];
assert_checkequal(gsort(libraryinfo("mirvastlib"), "g", "i"), macros);
assert_checkequal(gsort(completion("mvt_"), "g", "i"), gsort([gateways; macros], "g", "i"));

// head_comments shows the calling sequence of each macro.
for name = macros'
    file = TMPDIR + "/head_comments.txt";
    deletefile(file);
    diary(file, "new");
    head_comments(name);
    diary(file, "close");
    shown = mgetl(file);
    assert_checktrue(size(shown, "*") > 2);
    assert_checkequal(grep(shown, "No comment available."), []);
    assert_checktrue(grep(shown, "= " + name + "(") <> []);
end

// mvt_path(): the toolbox's folder, the parent of mirvastlib's, with the
// files the help pages and demos take from it, whatever the current folder.
root = fullpath(string(mirvastlib)(1) + "/..");
here = pwd();
for folder = [TMPDIR, SCI, root + "/macros"]
    cd(folder);
    assert_checkequal(mvt_path(), root);
end
cd(here);
for file = ["etc/mirvast.start", "loader.sce", "demos/bryson_denham_model.sci", "demos/mirvast.dem.gateway.sce"]
    assert_checktrue(isfile(mvt_path() + "/" + file));
end
assert_checkfalse(execstr("mvt_path(1)", "errcatch") == 0);
