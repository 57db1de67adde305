// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// Model functions as C routines linked into Scilab (tm_model.c, built here
// with ilib_for_link): the same results as the Scilab model, with bounds
// active; a routine that sets ierr, leaves an output unwritten, writes to
// its inputs, is unlinked, or is hidden by a Scilab function of its name;
// mvt_check_sc on routines; mvt_model_sc's own errors; the role table of
// the macros against the host's.
// Builds C code with ilib_for_link: without a compiler the test is
// skipped, as Scilab's own tests that build code are.
if ~haveacompiler() then
    mprintf("skipped: no C compiler (haveacompiler() is %%f)\n");
    return
end
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
tm_link_model(tmc_routines, "tm_model.c", "c", "tmc");
T = 20;
[u, x0, lo, hi, alpha, c, p] = tm_problem(T);
J_call = "[FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p)";

// The same results as the Scilab model, with bounds crossed at some
// steps; ierr set at step 3 abandons the request with the library's
// error after a line naming the routine, the step and ierr.
[FI_s, grd_s, etat_s] = tm_check_routines(tmc_names, "tmc_f_ierr");

// Mixed: Scilab functions and routines in one request.
mixed = tmc_names;
mixed([1, 5, 8]) = tm_names([1, 5, 8]);
tm_register(mixed);
[FI_m, grd_m] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkalmostequal([FI_m; grd_m(:)], [FI_s; grd_s(:)], 1e-13);

// A routine that writes to its inputs changes nothing of the request.
tm_register(tm_names_with(2, "tmc_L_u_scribbles"));
[FI_w, grd_w, etat_w] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkalmostequal([FI_w; grd_w(:); etat_w(:)], [FI_s; grd_s(:); etat_s(:)], 1e-13);

// An output left unwritten is NaN: the state gradient of L enters the
// adjoint, so the gradient; not the cost or the trajectory.
tm_register(tm_names_with(3, "tmc_L_x_unwritten"));
[FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkalmostequal(FI, FI_s, 1e-13);
assert_checkalmostequal(etat, etat_s, 1e-13);
assert_checktrue(and(isnan(grd(:, 1:T - 1))));

// A Scilab function of the routine's name is run instead; once it is
// gone, the routine again.
function y = tmc_f(u, x, k)
  y = tm_f(u, x, k) + 0.01;
endfunction
function y = tm_f_shifted(u, x, k)
  y = tm_f(u, x, k) + 0.01;
endfunction
tm_register(tmc_names);
[FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
tm_register(tm_names_with(4, "tm_f_shifted"));
[FI_h, grd_h, etat_h] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkequal([FI; grd(:); etat(:)], [FI_h; grd_h(:); etat_h(:)]);
assert_checktrue(abs(FI - FI_s) > 1e-3);
clear tmc_f
tm_register(tmc_names);
[FI, grd] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkalmostequal([FI; grd(:)], [FI_s; grd_s(:)], 1e-13);

// mvt_check_sc: right routines pass, a transposed C Jacobian is named,
// a routine that sets ierr is reported by name, role and step.
quiet = struct("xmin", lo, "xmax", hi, "alpha", alpha, "c", c, "p", p, "quiet", %t);
report = mvt_check_sc(tmc_names, u, x0, quiet);
assert_checktrue(report.ok);
assert_checkequal(report.functions(4).name, "tmc_f_x");
report = mvt_check_sc(tm_names_with(6, "tmc_f_x_transposed"), u, x0, quiet);
assert_checkfalse(report.ok);
assert_checkequal(report.functions(4).name, "tmc_f_x_transposed");
assert_checktrue(report.functions(4).transposed);
for i = [1, 2, 3, 5]
  assert_checktrue(report.functions(i).ok);
end
assert_checktrue(strindex(report.message(1), "tmc_f_x_transposed (transposed)") <> []);
report = mvt_check_sc(tm_names_with(4, "tmc_f_ierr"), u, x0, quiet);
assert_checkequal(report.failed, "mvt_check_sc: tmc_f_ierr (dynamics f) raised an error at " + ..
                  "step 3: mvt_model_sc: The routine ""tmc_f_ierr"" set ierr = 7 at step 3.");
report = mvt_check_sc(tm_names_with(3, "tmc_L_x_unwritten"), u, x0, quiet);
assert_checkfalse(report.functions(2).ok);
assert_checkequal(report.functions(2).entry, [3, 1]);

// mvt_model_sc: what a name stands for, and a routine or a Scilab function
// run by role (tm_L_u hands back its own argument).
[kind, fn] = mvt_model_sc("tmc_f");
assert_checkequal(kind, "routine");
assert_checkequal(fn, []);
[kind, fn] = mvt_model_sc("tm_f");
assert_checkequal(kind, "function");
assert_checkequal(fn(u(:, 1), x0, 0), tm_f(u(:, 1), x0, 0));
assert_checkequal(mvt_model_sc("tm_no_such_function"), "");
assert_checkalmostequal(mvt_model_sc("tmc_f_x", "f_x", u(:, 2), x0, 1), tm_f_x(u(:, 2), x0, 1), 1e-15);
assert_checkalmostequal(mvt_model_sc("tmc_phi_x", "phi_x", x0, 4), tm_phi_x(x0, 4), 1e-15);
assert_checkequal(size(mvt_model_sc("tmc_f_u", "f_u", u(:, 1), x0, 0)), [3, 2]);
// The largest step an int holds reaches the routine as it is.
assert_checkalmostequal(mvt_model_sc("tmc_f", "f", u(:, 1), x0, 2^31 - 1), tm_f(u(:, 1), x0, 2^31 - 1), 1e-13);
// Empty u or x (a routine would write into no storage, or read a control
// it was not given) and steps that are no int of 0 or more are refused.
empty = "mvt_model_sc: Wrong size for input argument #%d: A non-empty vector expected.";
not_step = "mvt_model_sc: Wrong value for input argument #%d: An integer from 0 to 2147483647 expected.";
assert_checkequal(list(mvt_model_sc("tm_f", "f", u(:, 1), x0, 2), mvt_model_sc("tm_L_u", "L_u", u(:, 1), x0, 2), ..
                       mvt_model_sc("tm_phi", "phi", x0, 4)), ..
                  list(tm_f(u(:, 1), x0, 2), u(:, 1), tm_phi(x0, 4)));
wrong_role = "mvt_model_sc: Wrong value for input argument #2: ""L"", ""L_u"", ""L_x"", ""f"", " + ..
             """f_u"", ""f_x"", ""phi"" or ""phi_x"" expected.";
tm_check_errors([
  "mvt_model_sc()", "mvt_model_sc: Wrong number of input argument(s): 1 or at least 4 expected.", ""
  "mvt_model_sc(1)", "mvt_model_sc: Wrong type for input argument #1: A string or a list whose first entry is a string expected.", ""
  "mvt_model_sc(list(1, 2), ""f"", u, x0, 0)", "mvt_model_sc: Wrong type for input argument #1: A string or a list whose first entry is a string expected.", ""
  "mvt_model_sc(""tmc_f"", ""g"", u, x0, 0)", wrong_role, ""
  "mvt_model_sc(""tmc_f"", ""f"", x0, 0)", "mvt_model_sc: Wrong number of input argument(s): at least 5 expected.", ""
  "mvt_model_sc(""tmc_phi"", ""phi"", u, x0, 0)", "mvt_model_sc: Wrong size for input argument #4: A real scalar expected.", ""
  "mvt_model_sc(""tmc_f"", ""f"", u, ""x"", 0)", "mvt_model_sc: Wrong type for input argument #4: A real matrix expected.", ""
  "mvt_model_sc(""tmc_f"", ""f"", u, x0, [0, 1])", "mvt_model_sc: Wrong size for input argument #5: A real scalar expected.", ""
  "mvt_model_sc(""tmc_f"", ""f"", u, [], 0)", msprintf(empty, 4), ""
  "mvt_model_sc(""tmc_f_x"", ""f_x"", [], x0, 0)", msprintf(empty, 3), ""
  "mvt_model_sc(""tmc_L"", ""L"", zeros(2, 0), x0, 0)", msprintf(empty, 3), ""
  "mvt_model_sc(""tmc_phi_x"", ""phi_x"", [], 0)", msprintf(empty, 3), ""
  "mvt_model_sc(""tmc_f"", ""f"", u, x0, 2.7)", msprintf(not_step, 5), ""
  "mvt_model_sc(""tmc_f"", ""f"", u, x0, %nan)", msprintf(not_step, 5), ""
  "mvt_model_sc(""tmc_L_x"", ""L_x"", u, x0, %inf)", msprintf(not_step, 5), ""
  "mvt_model_sc(""tmc_f"", ""f"", u, x0, 1e20)", msprintf(not_step, 5), ""
  "mvt_model_sc(""tmc_f"", ""f"", u, x0, 2^31)", msprintf(not_step, 5), ""
  "mvt_model_sc(""tmc_f"", ""f"", u, x0, -1)", msprintf(not_step, 5), ""
  "mvt_model_sc(""tmc_phi"", ""phi"", x0, -%inf)", msprintf(not_step, 4), ""
  "mvt_model_sc(""tm_no_such_function"", ""f"", u, x0, 0)", "mvt_model_sc: Wrong value for input argument #1: ""tm_no_such_function"" is neither a Scilab function nor a linked routine.", ""
  "mvt_model_sc(""tmc_f_ierr"", ""f"", u, x0, 3)", "mvt_model_sc: The routine ""tmc_f_ierr"" set ierr = 7 at step 3.", ""
]);

// mvt_model_sc(entries, "model"): the eight entries read, resolved and
// checked at once (strings in any shape, or a list of names and
// list("name", p1, ...)): the names, the parameters of each and what each
// name stands for, as mvt_model_sc(name) says it; a refusal's words are
// raised, or handed back when asked for.
me_names = tmc_names;
me_names([1, 5]) = tm_names([1, 5]);
me_names(8) = "tm_no_such_function";
me_kinds = emptystr(1, 8);
for m = 1:8
  me_kinds(m) = mvt_model_sc(me_names(m));
end
assert_checkequal(me_kinds([1, 2, 8]), ["function", "routine", ""]);
[names, params, kinds, refusal] = mvt_model_sc(matrix(me_names, 2, 4), "model");
assert_checkequal(list(names, params, kinds, refusal), ..
  list(me_names, list(list(), list(), list(), list(), list(), list(), list(), list()), me_kinds, ""));
me_entries = list(list(me_names(1), 2, "a"), me_names(2), list(me_names(3), [1, 2]), me_names(4), ..
  list(me_names(5)), me_names(6), list(me_names(7), []), me_names(8));
[names, params, kinds] = mvt_model_sc(me_entries, "model");
assert_checkequal(list(names, kinds), list(me_names, me_kinds));
assert_checkequal(params, list(list(2, "a"), list(), list([1, 2]), list(), list(), list(), list([]), list()));
me_bad_entry = me_entries;
me_bad_entry(3) = list(1, 2);
me_empty_entry = me_entries;
me_empty_entry(6) = list();
me_routine_pair = me_entries;
me_routine_pair(2) = list(me_names(2), 1, 2);
me_routine_text = me_entries;
me_routine_text(4) = list(me_names(4), "p");
me_refused = [
  "[""a"", ""b""]", "Wrong size for input argument #1: 8 names expected."
  "3", "Wrong type for input argument #1: A string vector or a list expected."
  "tlist([""t"", ""a""], 1)", "Wrong type for input argument #1: A string vector or a list expected."
  "list(me_names(1))", "Wrong size for input argument #1: A list of 8 entries expected."
  "me_bad_entry", "Wrong type for input argument #1: names(3): A string or a list whose first entry is a string expected."
  "me_empty_entry", "Wrong type for input argument #1: names(6): A string or a list whose first entry is a string expected."
  "me_routine_pair", msprintf("Wrong value for input argument #1: names(2) (""%s""): A routine takes one real vector of parameters.", me_names(2))
  "me_routine_text", msprintf("Wrong value for input argument #1: names(4) (""%s""): A routine takes one real vector of parameters.", me_names(4))
];
for i = 1:size(me_refused, 1)
  execstr("[names, params, kinds, refusal] = mvt_model_sc(" + me_refused(i, 1) + ", ""model"");");
  assert_checkequal(list(names, params, kinds, refusal), list([], [], [], me_refused(i, 2)));
  assert_checkerror("mvt_model_sc(" + me_refused(i, 1) + ", ""model"")", "mvt_model_sc: " + me_refused(i, 2));
end
assert_checkerror("[a, b, c, d, e] = mvt_model_sc(me_names, ""model"")", ..
  "mvt_model_sc: Wrong number of output argument(s): 1 to 4 expected.");

// The macros' role table (macros/private/mvt_internal.sci, appended to
// mvt_check_sc.sci) is the host's, asked for; each routine, in the
// registry's order, runs under the table's name of its role, on the
// inputs the table says, with every value of an output of the table's
// shape written (N = 3 states, C = 2 controls: no two extents alike), and
// refuses the other count of inputs.
exec(fullpath(string(mirvastlib)(1) + "/mvt_check_sc.sci"), -1);
roles = mvt_role_table();
assert_checkequal(roles, mvt_model_sc([], "roles"));
assert_checkequal(size(roles.name, "*"), 8);
assert_checkequal("tm_" + roles.name, tm_names);
for field = ["with_u", "rows", "cols", "what"]
  assert_checkequal(size(roles(field)), [1, 8]);
end
[N_roles, C_roles] = (size(x0, "*"), size(u, 1));
for m = 1:8
  [rows, cols] = mvt_role_shape(m, N_roles, C_roles);
  if roles.with_u(m) then
    y = mvt_model_sc(tmc_names(m), roles.name(m), u(:, 1), x0, 1);
    refused = msprintf("mvt_model_sc(""%s"", ""%s"", x0, 1)", tmc_names(m), roles.name(m));
    expected = 5;
  else
    y = mvt_model_sc(tmc_names(m), roles.name(m), x0, 1);
    refused = msprintf("mvt_model_sc(""%s"", ""%s"", x0)", tmc_names(m), roles.name(m));
    expected = 4;
  end
  assert_checkequal(size(y), [rows, cols]);
  assert_checkfalse(or(isnan(y)));
  assert_checkerror(refused, msprintf("mvt_model_sc: Wrong number of input argument(s): at least %d expected.", expected));
end

// The host's other tables: the statuses and failure kinds that the help
// pages of mvt_ipm_sc and mvt_solve_sc document, and the functions that
// the toolbox's etc/mirvast.start registers, each one of the host's;
// asked for, they are never refused, and a table of another name is.
assert_checkequal(mvt_model_sc([], "statuses"), ["converged", "iteration-limit", ..
  "precision-limit", "infeasible", "unbounded", "failed", "stopped", "running"]);
assert_checkequal(mvt_model_sc([], "failures"), ["error", "ierr", "size", "unlinked", "nan", "inf"]);
gateways = mvt_model_sc([], "gateways");
start = mgetl(fullpath(string(mirvastlib)(1) + "/../etc/mirvast.start"));
registered = start(grep(start, "/^ *gateways = \[/", "r"));
assert_checkequal(size(registered, "*"), 1);
execstr("registered_" + stripblanks(registered));
assert_checkequal(registered_gateways, gateways);
assert_checkequal(gateways(1:4), ["mvt_J_sc", "mvt_T_sc", "mvt_setf_sc", "mvt_washup_sc"]);
for name = gateways
  assert_checkequal(typeof(evstr(name)), "fptr");
end
function y = tm_f_asks_roles(u, x, k)
  y = size(mvt_model_sc([], "roles").name, "*") * x;
endfunction
assert_checkequal(mvt_model_sc("tm_f_asks_roles", "f", u(:, 1), x0, 0), 8 * x0);
tm_check_errors([
  "mvt_model_sc([], ""role"")", "mvt_model_sc: Wrong value for input argument #2: ""roles"", ""statuses"", ""failures"" or ""gateways"" expected.", ""
  "mvt_model_sc([], [""roles"", ""statuses""])", "mvt_model_sc: Wrong value for input argument #2: ""roles"", ""statuses"", ""failures"" or ""gateways"" expected.", ""
  "[a, b] = mvt_model_sc([], ""roles"")", "mvt_model_sc: Wrong number of output argument(s): 1 expected.", ""
]);

// Unlinked between two requests: never called, Scilab's own error.
tm_register(tmc_names);
mvt_J_sc(u, x0, lo, hi, alpha, c, p);
[linked, library] = c_link("tmc_f");
assert_checktrue(linked);
ulink(library);
assert_checkfalse(c_link("tmc_f"));
tm_check_error(J_call, tm_internal_error("mvt_J_sc"), 999, ..
                "No Scilab function or linked routine is named ""tmc_f"".");
assert_checkequal(mvt_model_sc("tmc_f"), "");
tm_register(tm_names);
[FI, grd] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkequal([FI; grd(:)], [FI_s; grd_s(:)]);
mvt_washup_sc();
