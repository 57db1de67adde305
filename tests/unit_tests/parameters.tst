// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// Model parameters given the Scilab way: names as a list of 8 entries, each
// a name or list("name", p1, ...).  The same model with its constants as
// parameters (Scilab functions, and C routines of the second signature
// with a parameter vector) gives what it gives reading them from globals,
// through mvt_J_sc, mvt_T_sc, both methods of mvt_solve_sc, mvt_check_sc
// and mvt_model_sc; parameters are forgotten at mvt_washup_sc and at the
// next registration; malformed entries are refused before anything runs;
// a function with parameters sees none of the variables of our functions.
// The checks of the C routines build C code with ilib_for_link: without a
// compiler they are skipped, as Scilab's own tests that build code are,
// and the checks of Scilab functions run alone.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
tpc_routines = ["tpc_L", "tpc_L_u", "tpc_L_x", "tpc_f", "tpc_f_u", "tpc_f_x", "tpc_phi", ..
                "tpc_phi_x", "tpc_count"];
compiled = haveacompiler();
if compiled then
  tm_link_model(tpc_routines, "tp_model.c", "c", "tpc");
else
  mprintf("no C compiler (haveacompiler() is %%f): the checks of C routines are skipped\n");
end

// N = 2, C = 1; p = [h, a, b, w] as in tp_model.c.
function y = tp_f(u, x, k, h), y = [x(1) + h * x(2); x(2) + h * u(1)]; endfunction
function J = tp_f_u(u, x, k, h), J = [0; h]; endfunction
function J = tp_f_x(u, x, k, h), J = [1, h; 0, 1]; endfunction
function y = tp_L(u, x, k, a, b), y = a * u(1) * u(1) + b * (x(1) * x(1) + x(2) * x(2)) + k / 100 * x(1); endfunction
function g = tp_L_u(u, x, k, a), g = 2 * a * u(1); endfunction
function g = tp_L_x(u, x, k, b), g = [2 * b * x(1) + k / 100; 2 * b * x(2)]; endfunction
function y = tp_phi(x, k, w), y = w * (x(1) * x(1) + x(2) * x(2)); endfunction
function g = tp_phi_x(x, k, w), g = 2 * w * x; endfunction
// The same model reading p from a global, as models did before.
function y = tg_f(u, x, k), global tg_p; y = tp_f(u, x, k, tg_p(1)); endfunction
function J = tg_f_u(u, x, k), global tg_p; J = tp_f_u(u, x, k, tg_p(1)); endfunction
function J = tg_f_x(u, x, k), global tg_p; J = tp_f_x(u, x, k, tg_p(1)); endfunction
function y = tg_L(u, x, k), global tg_p; y = tp_L(u, x, k, tg_p(2), tg_p(3)); endfunction
function g = tg_L_u(u, x, k), global tg_p; g = tp_L_u(u, x, k, tg_p(2)); endfunction
function g = tg_L_x(u, x, k), global tg_p; g = tp_L_x(u, x, k, tg_p(3)); endfunction
function y = tg_phi(x, k), global tg_p; y = tp_phi(x, k, tg_p(4)); endfunction
function g = tg_phi_x(x, k), global tg_p; g = tp_phi_x(x, k, tg_p(4)); endfunction
// Equal, or to tol relative (1e-15 absolute near 0) for routines.
function tp_close(v, expected, tol)
  if tol == 0 then
    assert_checkequal(v, expected);
  else
    assert_checkalmostequal(v, expected, tol, 1e-15);
  end
endfunction
// mvt_model_sc on an entry in role m, its parameters after k.
function y = tp_run(entry, m, u, x, k)
  roles = ["L", "L_u", "L_x", "f", "f_u", "f_x", "phi", "phi_x"];
  params = list();
  if type(entry) == 15 then
    params = list(entry(2:$));
    entry = entry(1);
  end
  if m <= 6 then
    y = mvt_model_sc(entry, roles(m), u, x, k, params(:));
  else
    y = mvt_model_sc(entry, roles(m), x, k, params(:));
  end
endfunction
// mvt_model_sc on the entry itself, as the other functions take it.
function y = tp_run_entry(entry, m, u, x, k)
  roles = ["L", "L_u", "L_x", "f", "f_u", "f_x", "phi", "phi_x"];
  if m <= 6 then
    y = mvt_model_sc(entry, roles(m), u, x, k);
  else
    y = mvt_model_sc(entry, roles(m), x, k);
  end
endfunction
function tp_register(entries)
  mvt_setf_sc(entries(1), entries(2), entries(3), entries(4), entries(5), entries(6), entries(7), entries(8));
endfunction

global tg_p
tg_p = [0.1, 0.5, 0.25, 2];
p = tg_p;
[h, a, b, w] = (p(1), p(2), p(3), p(4));
tg_names = ["tg_L", "tg_L_u", "tg_L_x", "tg_f", "tg_f_u", "tg_f_x", "tg_phi", "tg_phi_x"];
tp_scilab = list(list("tp_L", a, b), list("tp_L_u", a), list("tp_L_x", b), list("tp_f", h), ..
                 list("tp_f_u", h), list("tp_f_x", h), list("tp_phi", w), list("tp_phi_x", w));
tp_c = list();
for m = 1:8
  tp_c(m) = list(tpc_routines(m), p);
end
tp_mixed = list("tg_L", list("tpc_L_u", p), tp_scilab(3), list("tpc_f", p'), "tg_f_u", tp_scilab(6), ..
                list("tpc_phi", p), "tg_phi_x");

T = 12;
x0 = [1; -0.3];
lo = -0.4 * ones(2, T + 1);
hi = 2 * ones(2, T + 1);
alpha = [1; 1];
u = -sin(0:T - 1);
quiet = struct("quiet", %t);
// The same algorithm whatever the model is made of.
solve_opts = struct("al", struct("quiet", %t, "method", "al", "memory", 20), ..
                    "ipm", struct("quiet", %t, "method", "ipm", "hessian", "bfgs"));

// Each case: what it is, the entries, the tolerance against the globals.
cases = list(list("Scilab functions", tp_scilab, 0));
if compiled then
  cases($ + 1) = list("C routines", tp_c, 1e-13);
  cases($ + 1) = list("mixed names, functions and routines", tp_mixed, 1e-13);
end
mvt_setf_sc(tg_names(1), tg_names(2), tg_names(3), tg_names(4), tg_names(5), tg_names(6), tg_names(7), tg_names(8));
[FI_g, grd_g, etat_g] = mvt_J_sc(u, x0, lo, hi, alpha, 10, zeros(4, 1));
[Th_g, etatT_g] = mvt_T_sc(u, x0, lo, hi, alpha);
assert_checktrue(or(Th_g > 0));  // bounds crossed: the penalty is at work
for method = ["al", "ipm"]
  [u_g(method), x_g(method), J_g(method), status] = mvt_solve_sc(tg_names, x0, lo, hi, alpha, 0 * u, ..
    solve_opts(method));
  assert_checkequal(status, "converged");
end
for i = 1:size(cases)
  [what, entries, tol] = (cases(i)(1), cases(i)(2), cases(i)(3));
  mprintf("%s\n", what);
  tp_register(entries);
  [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, 10, zeros(4, 1));
  [Th, etatT] = mvt_T_sc(u, x0, lo, hi, alpha);
  tp_close([FI; grd(:); etat(:); Th(:); etatT(:)], [FI_g; grd_g(:); etat_g(:); Th_g(:); etatT_g(:)], tol);
  mvt_washup_sc();
  for method = ["al", "ipm"]
    [u_p, x_p, J_p, status] = mvt_solve_sc(entries, x0, lo, hi, alpha, 0 * u, solve_opts(method));
    assert_checkequal(status, "converged");
    assert_checkalmostequal([J_p, x_p(:)'], [J_g(method), x_g(method)(:)'], max(tol, 1e-9), 1e-9);
  end
  report = mvt_check_sc(entries, u, x0, quiet);
  assert_checktrue(report.ok);
  for m = 1:8
    expected = tp_run(tg_names(m), m, u(:, 3), x0, 2);
    tp_close(tp_run(entries(m), m, u(:, 3), x0, 2), expected, tol);
    tp_close(tp_run_entry(entries(m), m, u(:, 3), x0, 2), expected, tol);
  end
end

// A derivative given another constant than its function is caught: the
// parameters reach the check.
wrong = tp_scilab;
wrong(5) = list("tp_f_u", 2 * h);
report = mvt_check_sc(wrong, u, x0, quiet);
assert_checkfalse(report.ok);
assert_checktrue(strindex(report.message, "Wrong derivatives: tp_f_u") <> []);

// The parameters are the role's until the next registration or washup;
// a routine is told how many it got and works on copies of them.
function y = tp_count(u, x, k, varargin), y = size(varargin); endfunction
function y = tp_zero(u, x, k), y = zeros(size(u, 1) + size(x, 1) * (size(x, 1) + 1), 1); endfunction
function y = tp_x(u, x, k), y = x; endfunction
function y = tp_eye(u, x, k), y = eye(2, 2); endfunction
function y = tp_final(x, k), y = zeros(x); endfunction
counted = ["tp_count", "tp_zero", "tp_zero", "tp_x", "tp_zero", "tp_eye", "tp_final", "tp_final"];
function FI = tp_counted_cost()
  FI = mvt_J_sc(ones(1, 3), [0; 0], -ones(2, 4), ones(2, 4), [1; 1], 0, zeros(4, 1));
endfunction
function tp_count_with(L)
  entries = list();
  for m = 1:8
    entries(m) = counted(m);
  end
  entries(1) = L;
  tp_register(entries);
endfunction
v = [4, 5, 6];
steps = [
  "tp_count_with(list(""tp_count"", 1, ""two"", list(3)))", "3"
  "tp_count_with(list(""tp_count""))", "0"
  "tp_count_with(list(""tpc_count"", v))", "3"
  "tp_count_with(list(""tp_count"", v))", "1"
  "try, tp_count_with(list(7)), end", "1"   // refused: the earlier parameters stay
  "mvt_setf_sc(counted(1), counted(2), counted(3), counted(4), counted(5), counted(6), counted(7), counted(8))", "0"
];
if ~compiled then
  steps(grep(steps(:, 1), "tpc_"), :) = [];
end
for i = 1:size(steps, 1)
  execstr(steps(i, 1));
  assert_checkequal(tp_counted_cost(), 3 * evstr(steps(i, 2)));
end
assert_checkequal(v, [4, 5, 6]);
if compiled then
  assert_checkequal(mvt_model_sc("tpc_count", "L", 1, [2; 3], 0, v), 3);
  assert_checkequal(mvt_model_sc(list("tpc_count", v), "L", 1, [2; 3], 0), 3);
end
// An entry's parameters come first, then those after k.
assert_checkequal(mvt_model_sc(list("tp_count", 1, 2), "L", 1, [2; 3], 0, 3), 3);
assert_checkequal(v, [4, 5, 6]);
// After mvt_washup_sc the names stay and their parameters go: a role that
// had some is refused until registered again (a routine of the second
// signature cannot be run without its vector).
washed = list(list("tp_count", 1));
if compiled then
  washed($ + 1) = list("tpc_count", v);
end
for L = washed
  tp_count_with(L);
  mvt_washup_sc();
  tm_check_error("tp_counted_cost()", tm_internal_error("mvt_J_sc"), 999, ..
    "mvt_J_sc: names(1) (""" + L(1) + """): Its parameters were released by mvt_washup_sc: register the model again with mvt_setf_sc.");
  tp_count_with("tp_count");
  assert_checkequal(tp_counted_cost(), 0);
end

// Malformed entries, refused before anything runs.
entry = "Wrong type for input argument #1: names(%d): A string or a list whose first entry is a string expected.";
routine = "Wrong value for input argument #1: names(%d) (""%s""): A routine takes one real vector of parameters.";
bad = list();
bad(1) = tp_scilab; bad(1)(3) = list(3, "tp_L_x");
bad(2) = tp_scilab; bad(2)(8) = list();
bad(3) = tp_scilab; bad(3)(2) = 5;
bad(4) = tp_scilab; bad(4)(4) = list(["tp_f", "tp_g"], h);
bad(5) = tp_c; bad(5)(6) = list("tpc_f_x", h, h);
bad(6) = tp_c; bad(6)(7) = list("tpc_phi", "w");
bad(7) = tp_c; bad(7)(1) = list("tpc_L", ones(2, 2));
bad(8) = tp_c; bad(8)(4) = list("tpc_f", list(p));
messages = [msprintf(entry, 3), msprintf(entry, 8), msprintf(entry, 2), msprintf(entry, 4), ..
            msprintf(routine, 6, "tpc_f_x"), msprintf(routine, 7, "tpc_phi"), msprintf(routine, 1, "tpc_L"), ..
            msprintf(routine, 4, "tpc_f")];
if ~compiled then
  bad = list(bad(1:4));
  messages = messages(1:4);
end
global tp_ran
function y = tg_L_noted(u, x, k), global tp_ran; tp_ran = %t; y = 0; endfunction
for i = 1:size(bad)
  tp_ran = %f;
  entries = bad(i);
  if i <= 4 then
    entries(1) = "tg_L_noted";
  end
  for fname = ["mvt_solve_sc", "mvt_check_sc"]
    if fname == "mvt_solve_sc" then
      instruction = "mvt_solve_sc(entries, x0, lo, hi, alpha, u, quiet)";
    else
      instruction = "mvt_check_sc(entries, u, x0, quiet)";
    end
    assert_checkerror(instruction, fname + ": " + messages(i));
  end
  assert_checkfalse(tp_ran);
end
assert_checkerror("mvt_solve_sc(list(""tg_L""), x0, lo, hi, alpha, u, quiet)", ..
  "mvt_solve_sc: Wrong size for input argument #1: A list of 8 entries expected.");
assert_checkerror("mvt_check_sc(struct(), u, x0, quiet)", ..
  "mvt_check_sc: Wrong type for input argument #1: A string vector or a list expected.");
assert_checkerror("mvt_setf_sc(""tg_L"", list(), ""a"", ""b"", ""c"", ""d"", ""e"", ""f"")", ..
  "mvt_setf_sc: Wrong type for input argument #2: A string or a list whose first entry is a string expected.");
if compiled then
  assert_checkerror("mvt_model_sc(""tpc_f"", ""f"", 1, x0, 0, p, p)", ..
    "mvt_model_sc: Wrong value for input argument #6: A routine takes one real vector of parameters.");
  assert_checkerror("mvt_model_sc(list(""tpc_f"", p, p), ""f"", 1, x0, 0)", ..
    "mvt_model_sc: Wrong value for input argument #1: A routine takes one real vector of parameters.");
end
assert_checkerror("mvt_model_sc(list(), ""f"", 1, x0, 0)", ..
  "mvt_model_sc: Wrong type for input argument #1: A string or a list whose first entry is a string expected.");

// A function with parameters sees the caller's variables, none of ours
// (the scopes of mvt_solve_sc and mvt_check_sc are hidden from it).
function y = tp_L_seen(u, x, k, a, b)
  y = tp_L(u, x, k, a, b);
  if isdef("pb") | isdef("opts") | isdef("entries") | isdef("model") | isdef("s") then
    error("tp_L_seen sees a variable of the solver");
  end
  if c <> "the caller''s c" then
    error("tp_L_seen does not see the caller''s c");
  end
endfunction
clear pb opts entries model s
c = "the caller''s c";
seen = tp_scilab;
seen(1) = list("tp_L_seen", a, b);
for method = ["al", "ipm"]
  [u_p, x_p, J_p, status] = mvt_solve_sc(seen, x0, lo, hi, alpha, 0 * u, struct("quiet", %t, "method", method));
  assert_checkequal(status, "converged");
end
assert_checktrue(mvt_check_sc(seen, u, x0, quiet).ok);
