// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// mvt_solve_sc refuses bad arguments and options with exact messages, and
// runs nothing (not even mvt_setf_sc) when it does.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);

function ts_count_setf(a1, a2, a3, a4, a5, a6, a7, a8)
    global ts_ran
    ts_ran = ts_ran + 1;
    mvt_setf_sc(a1, a2, a3, a4, a5, a6, a7, a8);
endfunction
function [FI, grd, etat] = ts_count_J(u, x0, lo, hi, alpha, c, p)
    global ts_ran
    ts_ran = ts_ran + 1;
    [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
endfunction
global ts_ran

T = 50;
[x0, lo, hi, alpha, u0] = bd_problem(T, 1 / 9);
n = bd_names(T);
fn = ["ts_count_setf", "ts_count_J", "mvt_T_sc", "mvt_washup_sc"];
call = "mvt_solve_sc(n, x0, lo, hi, alpha, u0, o)";
arg = "mvt_solve_sc: Wrong %s for input argument #%d: %s expected.";
field = "mvt_solve_sc: Wrong %s for field opts.%s: %s expected.";

// instruction, message; o is a copy of opts (which names the counting
// functions) with the wrong field
cases = [
    "mvt_solve_sc(n, x0, lo, hi, alpha)", "mvt_solve_sc: Wrong number of input arguments: 6 to 7 expected."
    "mvt_solve_sc(3, x0, lo, hi, alpha, u0, opts)", msprintf(arg, "type", 1, "A string vector or a list")
    "mvt_solve_sc(bd_function_names()(1:7), x0, lo, hi, alpha, u0, opts)", msprintf(arg, "size", 1, "8 names")
    "mvt_solve_sc(n, ""x"", lo, hi, alpha, u0, opts)", msprintf(arg, "type", 2, "A real vector")
    "mvt_solve_sc(n, [], lo, hi, alpha, u0, opts)", msprintf(arg, "size", 2, "A non-empty vector")
    "mvt_solve_sc(n, x0, lo(:, 1:T), hi, alpha, u0, opts)", msprintf(arg, "size", 3, "A 2-by-51 matrix")
    "mvt_solve_sc(n, x0, lo, hi'', alpha, u0, opts)", msprintf(arg, "size", 4, "A 2-by-51 matrix")
    "mvt_solve_sc(n, x0, lo, hi, [1; 1; 1], u0, opts)", msprintf(arg, "size", 5, "2 values")
    "mvt_solve_sc(n, x0, lo, hi, [1; 0], u0, opts)", msprintf(arg, "value", 5, "Positive finite values")
    "mvt_solve_sc(n, x0, lo, hi, [1; %inf], u0, opts)", msprintf(arg, "value", 5, "Positive finite values")
    "mvt_solve_sc(n, x0, lo, hi, alpha, [], opts)", msprintf(arg, "size", 6, "A non-empty matrix")
    "mvt_solve_sc(n, x0, lo, hi, alpha, %i * u0, opts)", msprintf(arg, "type", 6, "A real matrix")
    "mvt_solve_sc(n, x0, lo, hi, alpha, [u0, 0], opts)", ..
        "mvt_solve_sc: Wrong size for input argument #6: A 1-by-50 matrix expected (one column per step, " + ..
        "the bounds having 51 columns)."
    "mvt_solve_sc(n, x0, [lo, lo(:, 1)], hi, alpha, u0, opts)", msprintf(arg, "size", 3, "A 2-by-51 matrix")
    "mvt_solve_sc(n, x0, lo, hi, alpha, u0, 3)", msprintf(arg, "type", 7, "A structure")
    "o = opts; o.tolerance = 1; " + call, "mvt_solve_sc: Wrong value for input argument #7: Unknown field opts.tolerance."
    "o = opts; o.tol = -1; " + call, msprintf(field, "value", "tol", "A positive number")
    "o = opts; o.tol = %nan; " + call, msprintf(field, "value", "tol", "A positive number")
    "o = opts; o.tol = [1, 2]; " + call, msprintf(field, "value", "tol", "A positive number")
    "o = opts; o.tol = ""small""; " + call, msprintf(field, "type", "tol", "A real number")
    "o = opts; o.max_outer = 0; " + call, msprintf(field, "value", "max_outer", "A positive integer")
    "o = opts; o.max_outer = 2.5; " + call, msprintf(field, "value", "max_outer", "A positive integer")
    "o = opts; o.max_outer = %inf; " + call, msprintf(field, "value", "max_outer", "A positive integer")
    "o = opts; o.c0 = 0; " + call, msprintf(field, "value", "c0", "A positive number")
    "o = opts; o.growth = 1; " + call, msprintf(field, "value", "growth", "A number greater than 1")
    "o = opts; o.decrease = 1; " + call, msprintf(field, "value", "decrease", "A number in [0, 1)")
    "o = opts; o.decrease = -0.5; " + call, msprintf(field, "value", "decrease", "A number in [0, 1)")
    "o = opts; o.c_max = 0; " + call, msprintf(field, "value", "c_max", "A positive number or %inf")
    "o = opts; o.max_inner = -3; " + call, msprintf(field, "value", "max_inner", "A positive integer")
    "o = opts; o.inner_tol = 0; " + call, msprintf(field, "value", "inner_tol", "A positive number")
    "o = opts; o.stall = 1.5; " + call, msprintf(field, "value", "stall", "A positive integer")
    "o = opts; o.quiet = 1; " + call, msprintf(field, "type", "quiet", "A boolean")
    "o = opts; o.display = ""loud""; " + call, msprintf(field, "value", "display", """off"", ""notify"", ""final"" or ""iter""")
    "o = opts; o.display = %t; " + call, msprintf(field, "type", "display", "A string")
    "o = opts; o.output = ""ts_watch""; " + call, msprintf(field, "type", "output", "A Scilab function or []")
    "o = opts; o.method = ""newton""; " + call, msprintf(field, "value", "method", """al"" or ""ipm""")
    "o = opts; o.max_iter = -1; " + call, msprintf(field, "value", "max_iter", "A non-negative integer")
    "o = opts; o.hessian = ""exact""; " + call, msprintf(field, "value", "hessian", """differences"", ""bfgs"" or ""bfgs-then-differences""")
    "o = opts; o.update = ""fast""; " + call, msprintf(field, "value", "update", """step"", ""shared"" or ""none""")
    "o = opts; o.update = 1; " + call, msprintf(field, "type", "update", "A string")
    "o = opts; o.functions = fn(1:3); " + call, msprintf(field, "value", "functions", "4 function names")
    "o = opts; o.functions(3) = ""ts_no_such_function""; " + call, msprintf(field, "value", "functions", "Names of defined functions")
    "o = opts; o.umin = [1, 2, 3]; " + call, msprintf(field, "value", "umin", "A scalar, a 1-by-1 or a 1-by-50 matrix")
    "o = opts; o.umax = %nan; " + call, msprintf(field, "value", "umax", "A real matrix without NaN")
    "o = opts; o.umin = [0, %inf * ones(1, T - 1)]; " + call, msprintf(field, "value", "umin", "Values other than Inf")
    "o = opts; o.umax = -%inf; " + call, msprintf(field, "value", "umax", "Values other than -Inf")
    "o = opts; o.umax = ""1""; " + call, msprintf(field, "type", "umax", "A real matrix")
    "o = opts; o.umin = 1; o.umax = 0; " + call, msprintf(field, "value", "umax", "Values greater than or equal to opts.umin")
    "o = opts; o.umin = zeros(1, T); o.umax = ones(1, T); o.umax(7) = -1; " + call, ..
        msprintf(field, "value", "umax", "Values greater than or equal to opts.umin")
    "o = opts; o.rtol = 0; " + call, msprintf(field, "value", "rtol", "A positive number")
    "o = opts; o.memory = 0; " + call, msprintf(field, "value", "memory", "An integer from 1 to 100 or []")
    "o = opts; o.memory = 2.5; " + call, msprintf(field, "value", "memory", "An integer from 1 to 100 or []")
    "o = opts; o.warm = 1; " + call, msprintf(field, "type", "warm", "A boolean")
    "o = opts; o.inner = ""newton""; " + call, msprintf(field, "value", "inner", """lbfgsb"" or ""optim""")
    "o = opts; o.inner = 2; " + call, msprintf(field, "type", "inner", "A string")
    // A built-in is not a Scilab function, even where the library's own is.
    "o = opts; o.functions(2) = ""sin""; " + call, ..
        "mvt_solve_sc: Wrong value for field opts.functions: ""sin"" is not a Scilab function; " + ..
        "a Scilab function or mvt_J_sc expected at position 2."
    "o = opts; o.functions(3) = ""mvt_J_sc""; " + call, ..
        "mvt_solve_sc: Wrong value for field opts.functions: ""mvt_J_sc"" is not a Scilab function; " + ..
        "a Scilab function or mvt_T_sc expected at position 3."
    "o = opts; o.functions(1) = ""disp(1)""; " + call, msprintf(field, "value", "functions", "Names of defined functions")
    // The values, before anything is evaluated: the argument, the
    // component and the step.
    "x = x0; x(2) = %nan; mvt_solve_sc(n, x, lo, hi, alpha, u0, opts)", ..
        "mvt_solve_sc: Wrong value for input argument #2: x0(2), state 2 at step 0, is Nan; finite values expected."
    "x = x0; x(1) = -%inf; mvt_solve_sc(n, x, lo, hi, alpha, u0, opts)", ..
        "mvt_solve_sc: Wrong value for input argument #2: x0(1), state 1 at step 0, is -Inf; finite values expected."
    "v = u0; v(1, 8) = %inf; mvt_solve_sc(n, x0, lo, hi, alpha, v, opts)", ..
        "mvt_solve_sc: Wrong value for input argument #6: u0(1, 8), control 1 at step 7, is Inf; finite values expected."
    "b = lo; b(2, 5) = %nan; mvt_solve_sc(n, x0, b, hi, alpha, u0, opts)", ..
        "mvt_solve_sc: Wrong value for input argument #3: xmin(2, 5), state 2 at step 4, is Nan; a number or -Inf expected."
    "b = hi; b(1, 7) = -%inf; mvt_solve_sc(n, x0, lo, b, alpha, u0, opts)", ..
        "mvt_solve_sc: Wrong value for input argument #4: xmax(1, 7), state 1 at step 6, is -Inf; a number or Inf expected."
    "b = lo; b(1, 12) = 0.2; mvt_solve_sc(n, x0, b, hi, alpha, u0, opts)", ..
        "mvt_solve_sc: Wrong value for input arguments #3 and #4: xmin(1, 12) = 0.2 is above xmax(1, 12) = " + ..
        "0.1111111111: the bounds of state 1 at step 11 are crossed."
    "b = hi; b(2, 1) = 0.5; mvt_solve_sc(n, x0, lo, b, alpha, u0, opts)", ..
        "mvt_solve_sc: Wrong value for input argument #2: x0(2) = 1 lies outside [-Inf, 0.5], " + ..
        "the bounds of state 2 at step 0."
    "mvt_solve_sc(n, x0, lo, hi, alpha, u0'', opts)", ..
        "mvt_solve_sc: Wrong size for input argument #6: A 1-by-50 matrix expected (one row per control, " + ..
        "one column per step), not its transpose."
];
for i = 1:size(cases, 1)
    opts = struct("functions", fn);
    ts_ran = 0;
    assert_checkerror(cases(i, 1), cases(i, 2));
    assert_checkequal(ts_ran, 0);
end

function stop = ts_no_stop(it), stop = %f; endfunction
// The same options, well formed, are accepted: the checks above fail
// for the value, not for the field.
good = struct("functions", fn, "tol", 1e-3, "max_outer", 2, "c0", 10, "growth", 2, "decrease", 0.5, ..
    "c_max", %inf, "max_inner", 50, "inner_tol", 1e-8, "stall", 2, "quiet", %t, "update", "none", ..
    "umin", -10 * ones(1, T), "umax", 10, "rtol", 1e-5, "memory", 5, "warm", %f, "inner", "optim", ..
    "display", "off", "output", ts_no_stop, "method", "al", "max_iter", 10, "hessian", "bfgs", ..
    "vectorized", %f);
ts_ran = 0;
[u, x, J, status, hist, info] = mvt_solve_sc(n, x0, lo, hi, alpha, u0, good);
assert_checktrue(ts_ran > 0);
// well-formed options: max_outer, two outer iterations, far from the
// optimum at tol 1e-3
assert_checkequal(status, "iteration-limit");
assert_checkequal(info.iterations, 2);
assert_checkequal(size(hist, 1), 2);
// well-formed options: c0 and growth
assert_checktrue(hist(1, 6) == 10 & (size(hist, 1) < 2 | hist(2, 6) == 20));

// mvt_solve_defaults gives every field that mvt_solve_sc accepts.
d = mvt_solve_defaults();
// defaults and accepted fields differ
assert_checktrue(and(gsort(fieldnames(d)) == gsort(fieldnames(good))));
// documented defaults
assert_checktrue(d.tol == 1e-6 & d.rtol == 2e-7 & d.c0 == 300 & d.growth == 100 & d.decrease == 0.25 & ..
    d.inner == "lbfgsb" & isequal(d.memory, []) & d.warm & d.update == "step" & ~d.quiet);
