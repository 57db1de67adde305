// ulink() unloads every library that link and addinter loaded, yet the four
// functions stay defined: a call after it, or an ulink() from inside a model
// function, must not jump into unmapped code.  Loading again then works.
try
  exec(getenv("MVT_SCILAB_LOADER"), -1);
  exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
  tm_register(tm_names);
  T = 20;
  [u, x0, lo, hi, alpha, c, p] = tm_problem(T);
  [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  [Th, etat_T] = mvt_T_sc(u, x0, lo, hi, alpha);

  ulink();
  [FI_after, grd_after, etat_after] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  [Th_after, etat_T_after] = mvt_T_sc(u, x0, lo, hi, alpha);
  assert_checkequal(list(FI_after, grd_after, etat_after, Th_after, etat_T_after), ..
                    list(FI, grd, etat, Th, etat_T));
  mvt_washup_sc();
  tm_register(tm_names);

  // Loaded again after ulink().
  exec(getenv("MVT_SCILAB_LOADER"), -1);
  assert_checkequal(list(mvt_J_sc(u, x0, lo, hi, alpha, c, p)), list(FI));

  // ulink() while the library evaluates the model.
  function y = tm_f_unlinks(u, x, k)
    if k == 2 then
      ulink();
    end
    y = tm_f(u, x, k);
  endfunction
  tm_register(tm_names_with(4, "tm_f_unlinks"));
  [FI_inside, grd_inside, etat_inside] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  [Th_inside, etat_T_inside] = mvt_T_sc(u, x0, lo, hi, alpha);
  assert_checkequal(list(FI_inside, grd_inside, etat_inside, Th_inside, etat_T_inside), ..
                    list(FI, grd, etat, Th, etat_T));
  exec(getenv("MVT_SCILAB_LOADER"), -1);
  tm_register(tm_names);
  assert_checkequal(list(mvt_J_sc(u, x0, lo, hi, alpha, c, p)), list(FI));
  mvt_washup_sc();
catch
  mprintf("FAILED: %s\n", strcat(lasterror(), ascii(10)));
  exit(1);
end
exit(0);
