// Two loaders in one session: the build tree's, then an installed tree's
// (and a copy of the host).  The dynamic linker would give the second host
// the library already loaded for the first, so the second load is refused
// with the folder in use, and the four functions go on as first loaded.  The host's services, called
// with no request under way, raise an error instead of answering 0.
try
  exec(getenv("MVT_SCILAB_LOADER"), -1);
  exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
  tm_register(tm_names);
  T = 20;
  [u, x0, lo, hi, alpha, c, p] = tm_problem(T);
  [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  [Th, etat_T] = mvt_T_sc(u, x0, lo, hi, alpha);

  loaded = fileparts(getenv("MVT_SCILAB_HOST"));
  loaded = part(loaded, 1:length(loaded) - 1);  // without the last "/"
  assert_checkerror("exec(getenv(""MVT_SCILAB_OTHER_LOADER""), -1)", ..
                  "mirvast_scilab6: mirvast is already loaded from " + loaded + ..
                  "; restart Scilab to load it from another folder.", 999);
  // The refused loader leaves no variable behind.
  assert_checkfalse(isdef("mvt_toolbox_start"));

  // Everything works as before: names are registered, every output count
  // gives the same results.
  tm_register(tm_names_with(4, "tm_no_such_function"));
  tm_check_error("mvt_J_sc(u, x0, lo, hi, alpha, c, p)", tm_internal_error("mvt_J_sc"), 999, ..
                  "define function tm_no_such_function for overloading");
  tm_register(tm_names);
  FI_one = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  [FI_again, grd_again, etat_again] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  [Th_again, etat_T_again] = mvt_T_sc(u, x0, lo, hi, alpha);
  assert_checkequal(list(FI_one, FI_again, grd_again, etat_again, Th_again, etat_T_again), ..
                    list(FI, FI, grd, etat, Th, etat_T));
  mvt_washup_sc();
  // A copy of the host, anywhere, is refused alike.
  mkdir(TMPDIR + "/copy");
  copyfile(getenv("MVT_SCILAB_HOST"), TMPDIR + "/copy/libmirvast_scilab6_copy.so");
  assert_checkerror("addinter(TMPDIR + ""/copy/libmirvast_scilab6_copy.so"", " + ..
                  """mirvast_scilab6"", [""mvt_J_sc"", ""mvt_T_sc"", ""mvt_setf_sc"", " + ..
                  """mvt_washup_sc""])", ..
                  "mirvast_scilab6: mirvast is already loaded from " + loaded + ..
                  "; restart Scilab to load it from another folder.", 999);
  assert_checkequal(list(mvt_J_sc(u, x0, lo, hi, alpha, c, p)), list(FI));
  // The first loader may still be run again.
  exec(getenv("MVT_SCILAB_LOADER"), -1);
  assert_checkequal(list(mvt_J_sc(u, x0, lo, hi, alpha, c, p)), list(FI));

  // The services, reached with no request under way.
  link(getenv("MVT_SCILAB_HOST"), ["checkrhs_", "checklhs_", "getrhsvar_", "createvar_", ..
       "scistring_", "mvt_varinfo_"], "c");
  services = [
    "checkrhs_", "a = call(""checkrhs_"", ""mvt_J_sc"", 1, ""c"", 7, 2, ""i"", 7, 3, ""i"", " + ..
        """out"", [1, 1], 4, ""i"")"
    "checklhs_", "a = call(""checklhs_"", ""mvt_J_sc"", 1, ""c"", 0, 2, ""i"", 3, 3, ""i"", " + ..
        """out"", [1, 1], 4, ""i"")"
    "getrhsvar_", "[a, b, l] = call(""getrhsvar_"", 1, 1, ""i"", ""d"", 2, ""c"", ""out"", " + ..
        "[1, 1], 3, ""i"", [1, 1], 4, ""i"", [1, 1], 5, ""i"")"
    "createvar_", "[a, b, l] = call(""createvar_"", 11, 1, ""i"", ""d"", 2, ""c"", ""out"", " + ..
        "[1, 1], 3, ""i"", [1, 1], 4, ""i"", [1, 1], 5, ""i"")"
    "scistring_", "a = call(""scistring_"", 11, 1, ""i"", ""tm_f"", 2, ""c"", 1, 3, ""i"", " + ..
        "3, 4, ""i"", ""out"", [1, 1], 5, ""i"")"
    "mvt_varinfo_", "[t, a, b] = call(""mvt_varinfo_"", 11, 1, ""i"", ""out"", [1, 1], 2, " + ..
        """c"", [1, 1], 3, ""i"", [1, 1], 4, ""i"")"
  ];
  for row = 1:size(services, 1)
    lasterror();
    execstr(services(row, 2));
    assert_checkequal(lasterror(), "mirvast_scilab6: " + services(row, 1) + ..
                      " called with no request under way.");
  end
  assert_checkequal(list(mvt_J_sc(u, x0, lo, hi, alpha, c, p)), list(FI));
  mvt_washup_sc();
catch
  mprintf("FAILED: %s\n", strcat(lasterror(), ascii(10)));
  exit(1);
end
exit(0);
