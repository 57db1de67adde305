// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// unloader.sce withdraws the library of macros and releases the work
// storage; loader.sce brings the toolbox back; cleaner.sce removes what
// Scilab built in a toolbox folder (run on a copy here).

// test_run protects every variable defined before the test, the library
// included; a session that ran loader.sce has no such protection.
predef("clear");
root = fullpath(string(mirvastlib)(1) + "/..") + filesep();
assert_checktrue(isfile(root + "loader.sce"));

exec(root + "unloader.sce", -1);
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
