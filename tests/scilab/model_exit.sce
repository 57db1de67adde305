// exit(3) in a model function ends Scilab with status 3, as it does outside
// the library, even inside try/catch: the test expects that status.
try
  exec(getenv("MVT_SCILAB_LOADER"), -1);
  exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
  [u, x0, lo, hi, alpha, c, p] = tm_problem(20);
  function y = tm_f_exits(u, x, k)
    if k == 3 then
      exit(3);
    end
    y = tm_f(u, x, k);
  endfunction
  tm_register(tm_names_with(4, "tm_f_exits"));
catch
  mprintf("FAILED: %s\n", strcat(lasterror(), ascii(10)));
  exit(1);
end
try
  mvt_J_sc(u, x0, lo, hi, alpha, c, p);
catch
  mprintf("FAILED: the exit became an error: %s\n", strcat(lasterror(), ascii(10)));
end
mprintf("FAILED: the script went on after exit(3)\n");
exit(1);
