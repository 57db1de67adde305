// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// Model functions as Fortran subroutines linked into Scilab (tm_model.f90,
// built here with ilib_for_link): the same results as the Scilab model; a
// subroutine that sets ierr; the names a subroutine goes by.
// Builds Fortran code with ilib_for_link: without a compiler the test is
// skipped, as Scilab's own tests that build code are.
if ~haveacompiler() then
    mprintf("skipped: no Fortran compiler (haveacompiler() is %%f)\n");
    return
end
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
tm_link_model(tmf_routines, "tm_model.f90", "f", "tmf");
[FI_s, grd_s, etat_s] = tm_check_routines(tmf_names, "tmf_f_ierr");

// Linked with the "f" flag, a subroutine goes by its Fortran name, not by
// its symbol (gfortran's trailing underscore); linked with "c", by its
// symbol.
assert_checkequal(mvt_model_sc("tmf_phi_x_"), "");
[linked, library] = c_link("tmf_phi_x");
assert_checktrue(linked);
link(library, "tmf_phi_x_", "c");
assert_checkequal(mvt_model_sc("tmf_phi_x_"), "routine");
names = tmf_names;
names(8) = "tmf_phi_x_";
tm_register(names);
[u, x0, lo, hi, alpha, c, p] = tm_problem(20);
[FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkalmostequal([FI; grd(:); etat(:)], [FI_s; grd_s(:); etat_s(:)], 1e-13);
mvt_washup_sc();
