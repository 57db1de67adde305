// The README's example with the model in C runs as written (the C file and
// the script in the README are those of demos/) and solves the problem.
try
  exec(getenv("MVT_SCILAB_LOADER"), -1);
  demos = getenv("MVT_SCILAB_TESTS") + "/../../demos/";
  readme = strcat(mgetl(getenv("MVT_SCILAB_TESTS") + "/../../README.md"), ascii(10));
  for file = ["bryson_denham_model.c", "bryson_denham_c.sce"]
    assert_checktrue(strindex(readme, strcat(mgetl(demos + file), ascii(10))) <> []);
  end
  exec(demos + "bryson_denham_c.sce", -1);
  assert_checkequal(status, "converged");
  assert_checkalmostequal(J, 4.036421, 1e-3);
  assert_checkequal(routines, ["bd_c_L", "bd_c_L_u", "bd_c_L_x", "bd_c_f", "bd_c_f_u", "bd_c_f_x", "bd_c_phi", "bd_c_phi_x"]);
  assert_checkequal(h, 1 / T);
  // The same solve with the Scilab model gives the same controls.
  exec(demos + "bryson_denham_model.sci", -1);
  [x0_s, lo_s, hi_s, alpha_s, u0_s] = bd_problem(T, l);
  [u_s, x_s, J_s] = mvt_solve_sc(bd_names(), x0_s, lo_s, hi_s, alpha_s, u0_s, struct("quiet", %t));
  assert_checkalmostequal(J, J_s, 1e-10);
  assert_checkalmostequal(u, u_s, 1e-8, 1e-10);
catch
  mprintf("FAILED: %s\n", strcat(lasterror(), ascii(10)));
  exit(1);
end
exit(0);
