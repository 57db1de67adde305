// A session from the start: loading from another current folder,
// mvt_washup_sc before any evaluation and twice in a row, an evaluation
// before any model is registered, results unchanged by releases and by
// loading twice.
try
  cd(TMPDIR);
  exec(getenv("MVT_SCILAB_LOADER"), -1);
  mvt_washup_sc();
  mvt_washup_sc();
  exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
  T = 20;
  [u, x0, lo, hi, alpha, c, p] = tm_problem(T);

  // No model registered yet.
  assert_checkerror("mvt_J_sc(u, x0, lo, hi, alpha, c, p)", ..
                  "mvt_J_sc: No model registered: call mvt_setf_sc first.", 999);
  assert_checkerror("mvt_T_sc(u, x0, lo, hi, alpha)", ..
                  "mvt_T_sc: No model registered: call mvt_setf_sc first.", 999);

  tm_register(tm_names);
  [FI_ref, etat_ref] = tm_reference(u, x0, lo, hi, alpha, c, p);
  [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  assert_checkalmostequal(FI, FI_ref, 1e-12);
  assert_checkalmostequal(etat, etat_ref, 1e-14);

  // Releases between evaluations, of a smaller and a larger problem, give
  // the same results as before.
  [u5, x05, lo5, hi5, alpha5, c5, p5] = tm_problem(5);
  [FI5, grd5] = mvt_J_sc(u5, x05, lo5, hi5, alpha5, c5, p5);
  mvt_washup_sc();
  assert_checkequal(list(mvt_J_sc(u, x0, lo, hi, alpha, c, p)), list(FI));
  mvt_washup_sc();
  mvt_washup_sc();
  [FI_again, grd_again, etat_again] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  assert_checkequal(list(FI_again, grd_again, etat_again), list(FI, grd, etat));
  [FI5_again, grd5_again] = mvt_J_sc(u5, x05, lo5, hi5, alpha5, c5, p5);
  assert_checkequal(list(FI5_again, grd5_again), list(FI5, grd5));

  // Loading again changes nothing, the registered model included.
  exec(getenv("MVT_SCILAB_LOADER"), -1);
  [FI_reloaded, grd_reloaded] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  assert_checkequal(list(FI_reloaded, grd_reloaded), list(FI, grd));
  // The loader leaves no variable behind but the library.
  assert_checkfalse(isdef("mvt_toolbox_start"));

  // A name that is not one of the four is not registered, and said so.
  shown = tm_console_of("addinter(getenv(""MVT_SCILAB_HOST""), ""mirvast_scilab6"", " + ..
                        "[""mvt_other_sc"", ""mvt_washup_sc""])");
  assert_checktrue(strindex(shown, "mirvast_scilab6: Unknown function ""mvt_other_sc"": " + ..
                   "mvt_J_sc, mvt_T_sc, mvt_setf_sc, mvt_washup_sc, mvt_model_sc, mvt_lbfgsb_sc, " + ..
                   "mvt_failure_sc or mvt_ipm_sc expected.") <> []);
  assert_checkfalse(isdef("mvt_other_sc"));
  mvt_washup_sc();
catch
  mprintf("FAILED: %s\n", strcat(lasterror(), ascii(10)));
  exit(1);
end
exit(0);
