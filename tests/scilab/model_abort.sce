exec(getenv("MVT_SCILAB_LOADER"), -1); exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
// Typed at the prompt line by line: abort in a model function ends the line
// that runs, try/catch or not, as it does outside the library; the next
// lines run, and the four functions work as before; after an abort in
// mvt_solve_sc or mvt_check_sc, whose variables are hidden from the model
// functions, the prompt sees its own variables (c, ...) and none of theirs.
// The session ends with status 4 only after every check passed.
global tm_aborts; tm_aborts = 0;
function y = tm_f_aborts(u, x, k), global tm_aborts; if k == 3 then tm_aborts = tm_aborts + 1; abort; end; y = tm_f(u, x, k); endfunction
function y = tm_phi_x_aborts(x, k), global tm_aborts; tm_aborts = tm_aborts + 1; abort; endfunction
[u, x0, lo, hi, alpha, c, p] = tm_problem(20); tm_register(tm_names); [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p); [Th, etat_T] = mvt_T_sc(u, x0, lo, hi, alpha);
tm_register(tm_names_with(4, "tm_f_aborts")); try, mvt_J_sc(u, x0, lo, hi, alpha, c, p); catch, mprintf("FAILED: %s\n", lasterror()); end; mprintf("FAILED: mvt_J_sc went on after abort\n"); exit(1);
try, mvt_T_sc(u, x0, lo, hi, alpha); catch, mprintf("FAILED: %s\n", lasterror()); end; mprintf("FAILED: mvt_T_sc went on after abort\n"); exit(1);
tm_register(tm_names_with(8, "tm_phi_x_aborts")); try, mvt_J_sc(u, x0, lo, hi, alpha, c, p); catch, mprintf("FAILED: %s\n", lasterror()); end; mprintf("FAILED: went on after abort in phi_x\n"); exit(1);
try, mvt_solve_sc(tm_names_with(4, "tm_f_aborts"), x0, lo, hi, alpha, u, struct("quiet", %t)); catch, mprintf("FAILED: %s\n", lasterror()); end; mprintf("FAILED: mvt_solve_sc went on after abort\n"); exit(1);
try, mvt_check_sc(tm_names_with(4, "tm_f_aborts"), u, x0, struct("quiet", %t)); catch, mprintf("FAILED: %s\n", lasterror()); end; mprintf("FAILED: mvt_check_sc went on after abort\n"); exit(1);
try, assert_checkequal(tm_aborts, 5); assert_checkequal(isdef(["fname", "opts", "records"]), [%f, %f, %f]); tm_register(tm_names); [FI_after, grd_after, etat_after] = mvt_J_sc(u, x0, lo, hi, alpha, c, p); [Th_after, etat_T_after] = mvt_T_sc(u, x0, lo, hi, alpha); assert_checkequal(list(FI_after, grd_after, etat_after, Th_after, etat_T_after), list(FI, grd, etat, Th, etat_T)); mvt_washup_sc(); catch, mprintf("FAILED: %s\n", strcat(lasterror(), ascii(10))); exit(1); end; exit(4);
