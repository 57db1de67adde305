// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// The example with the model in C (demos/bryson_denham_c.sce, building
// demos/bryson_denham_model.c) runs as written and solves the problem.
// Builds C code with ilib_for_link: without a compiler the test is
// skipped, as Scilab's own tests that build code are.
if ~haveacompiler() then
    mprintf("skipped: no C compiler (haveacompiler() is %%f)\n");
    return
end
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);
demos = fullpath(string(mirvastlib)(1) + "/../demos") + filesep();
exec(demos + "bryson_denham_c.sce", -1);
assert_checkequal(status, "converged");
// The optimum of the same discrete problem, solved by qld.
assert_checkalmostequal(J, ts_discrete_optimum(T, l, -1e6, 1e6), 1e-6);
assert_checkequal(routines, ["bd_c_L", "bd_c_L_u", "bd_c_L_x", "bd_c_f", "bd_c_f_u", "bd_c_f_x", "bd_c_phi", "bd_c_phi_x"]);
assert_checkequal(h, 1 / T);
// The same solve with the Scilab model gives the same controls, with the
// second derivatives that routines get by default (Scilab functions get
// BFGS updates).
exec(demos + "bryson_denham_model.sci", -1);
[x0_s, lo_s, hi_s, alpha_s, u0_s] = bd_problem(T, l);
[u_s, x_s, J_s] = mvt_solve_sc(bd_names(T), x0_s, lo_s, hi_s, alpha_s, u0_s, struct("quiet", %t, "hessian", "differences"));
assert_checkalmostequal(J, J_s, 1e-10);
assert_checkalmostequal(u, u_s, 1e-8, 1e-10);
// With the augmented Lagrangian the routines get 20 curvature pairs by
// default (Scilab functions 100): the Scilab model with 20 takes the same
// steps.
[u_c, x_c, J_c] = mvt_solve_sc(routines, x0, lo, hi, alpha, zeros(1, T), struct("quiet", %t, "method", "al"));
[u_a, x_a, J_a] = mvt_solve_sc(bd_names(T), x0_s, lo_s, hi_s, alpha_s, u0_s, ..
    struct("quiet", %t, "method", "al", "memory", 20));
assert_checkalmostequal(J_c, J_a, 1e-10);
assert_checkalmostequal(u_c, u_a, 1e-8, 1e-10);
