// mvt_lbfgsb_sc prints nothing of setulb's own: setulb writes notes on
// Fortran's unit 6 whatever iprint says, which the host sends nowhere.
// Here setulb's line search starts on a direction that is no descent (x
// beyond its upper bound, the cost falling towards it) and ends at once;
// the run fails if its output shows setulb's note, and passes only once
// the line after the call is shown (the regular expressions in
// CMakeLists.txt): Scilab's own output goes on.
try
  exec(getenv("MVT_SCILAB_LOADER"), -1);
  exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
  [x, task, state] = mvt_lbfgsb_sc(0.5, 0, 0, 0, 1, "START", [5; 0; 0]);
  [x, task] = mvt_lbfgsb_sc(10, -10, -1, 0, 1, "FG_START", state);
  assert_checkequal(list(x, task), list(10, "ABNORMAL_TERMINATION_IN_LNSRCH"));
  mprintf("mvt_lbfgsb_sc: quiet\n");
catch
  mprintf("FAILED: %s\n", strcat(lasterror(), ascii(10)));
  exit(1);
end
exit(0);
