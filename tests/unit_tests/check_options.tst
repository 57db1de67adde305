// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// mvt_check_sc refuses bad arguments and options with exact messages, and
// runs no model function when it does; the short forms of the bounds,
// scales and multipliers mean what their full forms mean.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/check_helpers.sci"), -1);

// The dynamics, counting its calls.
function y = tc_counting_f(u, x, k)
    global tc_runs tc_report
    tc_runs = tc_runs + 1;
    y = tm_f(u, x, k);
endfunction
global tc_runs tc_report

T = 20;
[u, x0, lo, hi, alpha, c, p] = tm_problem(T);
n = tm_names;
n(4) = "tc_counting_f";
call = "mvt_check_sc(n, u, x0, o)";
arg = "mvt_check_sc: Wrong %s for input argument #%d: %s expected.";
field = "mvt_check_sc: Wrong %s for field opts.%s: %s expected.";

// instruction, message; o starts as an empty structure
cases = [
    "mvt_check_sc(n, u)", "mvt_check_sc: Wrong number of input arguments: 3 to 4 expected."
    "mvt_check_sc(n, u, x0, o, 1)", "mvt_check_sc: Wrong number of input arguments: 3 to 4 expected."
    "mvt_check_sc(1:8, u, x0)", msprintf(arg, "type", 1, "A string vector or a list")
    "mvt_check_sc(n(1:7), u, x0)", msprintf(arg, "size", 1, "8 names")
    "m = n; m(6) = ""tc_no_such_function""; mvt_check_sc(m, u, x0)", ..
        "mvt_check_sc: Wrong value for input argument #1: ""tc_no_such_function"" is neither a defined function nor a linked routine."
    "m = n; m(2) = ""T""; mvt_check_sc(m, u, x0)", ..
        "mvt_check_sc: Wrong value for input argument #1: ""T"" is neither a defined function nor a linked routine."
    "m = n; m(4) = ""tc_counting_f(u, x0, 0)""; mvt_check_sc(m, u, x0)", ..
        "mvt_check_sc: Wrong value for input argument #1: ""tc_counting_f(u, x0, 0)"" is neither a defined function nor a linked routine."
    "mvt_check_sc(n, ""u"", x0)", msprintf(arg, "type", 2, "A real matrix")
    "mvt_check_sc(n, %i * u, x0)", msprintf(arg, "type", 2, "A real matrix")
    "mvt_check_sc(n, [], x0)", msprintf(arg, "size", 2, "A non-empty matrix")
    "mvt_check_sc(n, u, int8(x0))", msprintf(arg, "type", 3, "A real vector")
    "mvt_check_sc(n, u, [])", msprintf(arg, "size", 3, "A non-empty vector")
    "mvt_check_sc(n, u, x0, 3)", msprintf(arg, "type", 4, "A structure")
    "o.step = 1; " + call, "mvt_check_sc: Wrong value for input argument #4: Unknown field opts.step."
    "o.steps = T; " + call, msprintf(field, "value", "steps", "Integers from 0 to 19")
    "o.steps = [-1, 2]; " + call, msprintf(field, "value", "steps", "Integers from 0 to 19")
    "o.steps = 1.5; " + call, msprintf(field, "value", "steps", "Integers from 0 to 19")
    "o.steps = %nan; " + call, msprintf(field, "value", "steps", "Integers from 0 to 19")
    "o.steps = ""all""; " + call, msprintf(field, "type", "steps", "A real vector")
    "o.tol = 0; " + call, msprintf(field, "value", "tol", "A positive number")
    "o.tol = %inf; " + call, msprintf(field, "value", "tol", "A positive number")
    "o.tol = [1e-6, 1e-5]; " + call, msprintf(field, "value", "tol", "A positive number")
    "o.tol = ""1e-6""; " + call, msprintf(field, "type", "tol", "A real number")
    "o.delta = 1; " + call, msprintf(field, "value", "delta", "A number between 0 and 1")
    "o.delta = -1e-5; " + call, msprintf(field, "value", "delta", "A number between 0 and 1")
    "o.directions = -1; " + call, msprintf(field, "value", "directions", "A non-negative integer")
    "o.directions = 2.5; " + call, msprintf(field, "value", "directions", "A non-negative integer")
    "o.directions = %inf; " + call, msprintf(field, "value", "directions", "A non-negative integer")
    "o.seed = -3; " + call, msprintf(field, "value", "seed", "A non-negative integer")
    "o.xmin = lo(:, 1:T); " + call, msprintf(field, "value", "xmin", "A scalar, a 3-by-1 or a 3-by-21 matrix")
    "o.xmax = [1, 2, 3]; " + call, msprintf(field, "value", "xmax", "A scalar, a 3-by-1 or a 3-by-21 matrix")
    "o.xmax = %nan; " + call, msprintf(field, "value", "xmax", "A real matrix without NaN")
    "o.xmin = ""low""; " + call, msprintf(field, "type", "xmin", "A real matrix")
    "o.etatinf = lo; o.xmin = lo; " + call, "mvt_check_sc: Wrong value for input argument #4: opts.etatinf and " + ..
        "opts.xmin set the same option: one of them expected."
    "o.xmax = hi; o.etatsup = hi; " + call, "mvt_check_sc: Wrong value for input argument #4: opts.etatsup and " + ..
        "opts.xmax set the same option: one of them expected."
    "o.alpha = [1; 2]; " + call, msprintf(field, "value", "alpha", "A scalar or a vector of 3 values")
    "o.alpha = ones(3, 3); " + call, msprintf(field, "value", "alpha", "A scalar or a vector of 3 values")
    "o.alpha = [1; 0; 1]; " + call, msprintf(field, "value", "alpha", "Positive values")
    "o.alpha = [1; %inf; 1]; " + call, msprintf(field, "value", "alpha", "Finite values")
    "o.c = 0; " + call, msprintf(field, "value", "c", "A positive number")
    "o.c = %i; " + call, msprintf(field, "type", "c", "A real number")
    "o.p = zeros(3, 1); " + call, msprintf(field, "value", "p", "A scalar or a vector of 6 values")
    "o.p = [0; 0; %nan; 0; 0; 0]; " + call, msprintf(field, "value", "p", "Finite values")
    "o.quiet = 1; " + call, msprintf(field, "type", "quiet", "A boolean")
    "o.quiet = [%t, %t]; " + call, msprintf(field, "type", "quiet", "A boolean")
    "o.vectorized = ""yes""; " + call, msprintf(field, "type", "vectorized", "A boolean")
];
for i = 1:size(cases, 1)
    clear o
    o = struct();
    tc_runs = 0;
    assert_checkerror(cases(i, 1), cases(i, 2));
    assert_checkequal(tc_runs, 0);
end

// The same options, well formed, are accepted and used.
good = struct("steps", [2, 9], "tol", 1e-5, "delta", 1e-4, "directions", 2, "seed", 7, ..
    "xmin", lo, "xmax", hi, "alpha", alpha, "c", c, "p", p, "quiet", %t, "vectorized", %f, ..
    "referee", "differences");
tc_runs = 0;
r = mvt_check_sc(n, u, x0, good);
assert_checktrue(r.ok & tc_runs > 0);
assert_checktrue(and(r.steps == [2, 9]) & r.tol == 1e-5 & r.delta == 1e-4 & r.gradient.directions == 2);
// steps: worst step elsewhere
assert_checktrue(r.functions(1).step == 2 | r.functions(1).step == 9);

// mvt_check_defaults gives every field that mvt_check_sc accepts.
d = mvt_check_defaults();
// defaults and accepted fields differ
assert_checktrue(and(gsort(fieldnames(d)) == gsort(fieldnames(good))));
// documented defaults
assert_checktrue(d.tol == 1e-6 & d.delta == 1e-5 & d.directions == 3 & ~d.quiet & ~d.vectorized & ..
    d.referee == "differences");

// A scalar or a column of bounds stands for every step, a scalar scale
// or multiplier for every component: the gradient check sees the same
// cost, so it uses the same values.
N = 3;
lo_short = [-1; -0.5; -1];
hi_short = 0.9;
full = struct("xmin", lo_short * ones(1, T + 1), "xmax", hi_short * ones(N, T + 1), ..
    "alpha", 2 * ones(N, 1), "c", 10, "p", 0.1 * ones(2 * N, 1), "quiet", %t);
short = struct("xmin", lo_short, "xmax", hi_short, "alpha", 2, "c", 10, "p", 0.1, "quiet", %t);
r_full = mvt_check_sc(tm_names, u, x0, full);
r_short = mvt_check_sc(tm_names, u, x0, short);
r_loose = mvt_check_sc(tm_names, u, x0, struct("quiet", %t));
assert_checktrue(r_full.ok & r_short.ok);
// short forms differ from full ones
assert_checkequal(r_short.gradient.value, r_full.gradient.value);
// ... and the bounds do reach the library: active, they change grd.
// the bounds did not reach mvt_J_sc
assert_checktrue(r_loose.gradient.value <> r_full.gradient.value);

// The former names of the bounds, etatinf and etatsup, still set xmin and
// xmax, with one warning that names those given: the options under their
// former names, the warning ("" for none).  The bounds are active (hi_short,
// and lo_above above every state), so the gradient check reads them: its
// value is that of the same bounds under their names.
lo_above = 10;
obsolete = "WARNING: mvt_check_sc: %s obsolete. Please use %s instead.";
renamed = list( ..
    list(struct("xmin", lo_short, "xmax", hi_short), ""), ..
    list(struct("etatinf", lo_above), msprintf(obsolete, "opts.etatinf is", "opts.xmin")), ..
    list(struct("etatsup", hi_short), msprintf(obsolete, "opts.etatsup is", "opts.xmax")), ..
    list(struct("etatinf", lo_short, "etatsup", hi_short), ..
        msprintf(obsolete, "opts.etatinf and opts.etatsup are", "opts.xmin and opts.xmax")), ..
    list(struct("etatsup", hi_short, "xmin", lo_short), msprintf(obsolete, "opts.etatsup is", "opts.xmax")));
for i = 1:length(renamed)
    given = renamed(i)(1);
    given.quiet = %t;
    given.c = 10;
    // the same bounds under their names
    named = struct("quiet", %t, "c", 10);
    for f = fieldnames(given)'
        if or(f == ["etatinf", "xmin"]) then
            named.xmin = given(f);
        elseif or(f == ["etatsup", "xmax"]) then
            named.xmax = given(f);
        end
    end
    // the report of the call watched, through a global
    shown = tm_console_of("global tc_report; tc_report = mvt_check_sc(tm_names, u, x0, given);");
    r_given = tc_report;
    expected = renamed(i)(2);
    if expected == "" then
        expected = [];
    end
    assert_checkequal(list(i, shown), list(i, expected));
    r_named = mvt_check_sc(tm_names, u, x0, named);
    assert_checkequal(list(i, r_given.gradient.value), list(i, r_named.gradient.value));
    assert_checktrue(r_given.gradient.value <> r_loose.gradient.value);
end
