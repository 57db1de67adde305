// 10,000 evaluations in one session, some of them failing, leave the
// process's memory where it was after a warm-up round; the solves of
// mvt_lbfgsb_sc give their work arrays back when they end.
//
// The slack: after the warm-up, Scilab's allocator still maps a few more
// pages once (about 70 kB here), then the resident size stays flat.  256 kB
// is far below what the smallest leak would add over this run: one value
// of a few doubles kept per request is more than 100 bytes, 2 MB over the
// 20,000 requests, and one per model function call 35 times that.
try
  exec(getenv("MVT_SCILAB_LOADER"), -1);
  exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);

  // Failing requests are among them: a model function raising an error,
  // one returning a string, an input of the wrong type.
  function y = tm_f_fails(u, x, k)
    if k == 3 then
      error("tm_f_fails: no dynamics at step 3");
    end
    y = tm_f(u, x, k);
  endfunction
  function y = tm_f_text(u, x, k), y = "x", endfunction
  function tm_fail(u, x0, lo, hi, alpha, c, p)
    tm_register(tm_names_with(4, "tm_f_fails"));
    assert_checkequal(execstr("mvt_J_sc(u, x0, lo, hi, alpha, c, p)", "errcatch"), 999);
    tm_register(tm_names_with(4, "tm_f_text"));
    assert_checkequal(execstr("mvt_T_sc(u, x0, lo, hi, alpha)", "errcatch"), 999);
    assert_checkequal(execstr("mvt_J_sc(u, x0, lo, hi > 0, alpha, c, p)", "errcatch"), 999);
    tm_register(tm_names);
  endfunction

  function tm_evaluate(rounds, u, x0, lo, hi, alpha, c, p)
    for i = 1:rounds
      [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
      [Th, etat] = mvt_T_sc(u, x0, lo, hi, alpha);
      if modulo(i, 100) == 0 then
        tm_fail(u, x0, lo, hi, alpha, c, p);
      end
      if modulo(i, 1000) == 0 then
        mvt_washup_sc();
      end
    end
  endfunction

  tm_register(tm_names);
  [u, x0, lo, hi, alpha, c, p] = tm_problem(5);
  [FI_first, grd_first] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  tm_evaluate(1000, u, x0, lo, hi, alpha, c, p);
  before = tm_resident_kb();
  tm_evaluate(10000, u, x0, lo, hi, alpha, c, p);
  after = tm_resident_kb();
  mprintf("resident size: %d kB before, %d kB after 10,000 evaluations\n", before, after);
  assert_checktrue(after - before <= 256);
  [FI_last, grd_last] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  assert_checkequal(list(FI_last, grd_last), list(FI_first, grd_first));

  // mvt_lbfgsb_sc gives setulb's work arrays back when a solve ends: two
  // solves of 50,000 unknowns with m = 100 (81,000 kB of work arrays each)
  // hold at least 150,000 kB more; a STOP handed to one and mvt_washup_sc
  // each give back at least 75,000 kB.
  z = zeros(50000, 1);
  before = tm_resident_kb();
  [x, task, first] = mvt_lbfgsb_sc(z, 0, z, z - 1, z + 1, "START", [100; 0; 0]);
  [x, task, second] = mvt_lbfgsb_sc(z, 0, z, z - 1, z + 1, "START", [100; 0; 0]);
  held = tm_resident_kb();
  mvt_lbfgsb_sc(z, 0, z, z - 1, z + 1, "STOP", first);
  stopped = tm_resident_kb();
  mvt_washup_sc();
  washed = tm_resident_kb();
  mprintf("resident size: %d kB, %d kB with two solves, %d kB after STOP, %d kB after washup\n", ..
          before, held, stopped, washed);
  assert_checktrue(held - before >= 150000);
  assert_checktrue(held - stopped >= 75000);
  assert_checktrue(stopped - washed >= 75000);
catch
  mprintf("FAILED: %s\n", strcat(lasterror(), ascii(10)));
  exit(1);
end
exit(0);
