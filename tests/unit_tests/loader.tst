// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// unloader.sce withdraws the library of macros and releases the work
// storage; loader.sce brings the toolbox back; cleaner.sce removes what
// Scilab built in a toolbox folder (run on a copy here).

// test_run protects every variable defined before the test, the library
// included; a session that ran loader.sce has no such protection.
predef("clear");
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
root = fullpath(string(mirvastlib)(1) + "/..") + filesep();
assert_checktrue(isfile(root + "loader.sce"));

// The storage that the library and the host hold before: the library's
// work arrays, and the work arrays of an L-BFGS-B solve under way.
[held, array_kb] = tm_hold_work_storage();
z = zeros(3, 1);
[x, task, solve] = mvt_lbfgsb_sc(z, 0, z, z - 1, z + 1, "START", [5; 0; 0]);
assert_checkequal(task, "FG_START");

exec(root + "unloader.sce", -1);
// The library's work arrays given back to the system, and the solve ended.
assert_checktrue(held - tm_resident_kb() >= 0.9 * array_kb);
assert_checkerror("mvt_lbfgsb_sc(z, 0, z, z - 1, z + 1, ""FG_START"", solve)", ..
    "mvt_lbfgsb_sc: Wrong value for input argument #7: The state of a solve of 3 unknowns under way expected.");
assert_checkfalse(isdef("mirvastlib"));
assert_checkfalse(isdef("mvt_solve_sc"));
// The gateways stay: Scilab cannot withdraw them.
assert_checktrue(isdef("mvt_J_sc"));

exec(root + "loader.sce", -1);
assert_checktrue(isdef("mirvastlib"));
assert_checkequal(typeof(mvt_solve_defaults()), "st");

copy = TMPDIR + filesep() + "mirvast_copy";
copyfile(root, copy);
assert_checktrue(listfiles(copy + "/macros/*.bin") <> []);
exec(copy + "/cleaner.sce", -1);
assert_checkequal(listfiles(copy + "/macros/*.bin"), []);
assert_checkfalse(isfile(copy + "/macros/lib"));
assert_checkfalse(isdir(copy + "/jar"));
assert_checktrue(listfiles(copy + "/macros/*.sci") <> []);
