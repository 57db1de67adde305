// The pendulum example (demos/example.sce of the toolbox) runs as written
// and its optimisation converges to a true optimum: the cost's numerical
// derivative vanishes there too.
try
  exec(getenv("MVT_SCILAB_LOADER"), -1);
  exec(getenv("MVT_SCILAB_EXAMPLE"), -1);
  assert_checkequal(size(grd), [1, T]);
  assert_checkequal(size(etat), [2, T + 1]);
  assert_checkequal(size(Th), [4 * (T + 1), 1]);
  assert_checktrue(f_opt < FI / 10);
  assert_checktrue(norm(g_opt) < 1e-6);

  function f = tm_pendulum_cost(v, x0, lo, hi, alpha, c, p)
    f = mvt_J_sc(v', x0, lo, hi, alpha, c, p);
  endfunction
  g_num = numderivative(list(tm_pendulum_cost, x0, lo, hi, alpha, c, p), v_opt);
  assert_checktrue(norm(g_num) < 1e-5);
  // Close to a quarter turn at rest, the speed bound barely crossed.
  assert_checkalmostequal(etat_opt(:, $), [%pi / 2; 0], [], 0.05);
  assert_checktrue(max(etat_opt(2, :)) < 0.81);
catch
  mprintf("FAILED: %s\n", strcat(lasterror(), ascii(10)));
  exit(1);
end
exit(0);
