// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// mvt_ipm_sc refuses, with Scilab's wording and the argument's position
// or the field of its settings, what it cannot solve: argument counts,
// named arguments, types, sizes, values that are not finite, unknown and
// missing settings (vectorized may be left out), tolerance, iteration
// count, hessian mode, display and vectorized;
// it runs any non-negative iteration count.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);

T = 50;
[init_etat, etatinf, etatsup, alpha, u0] = bd_problem(T, 1 / 9);
umin = -%inf * ones(1, T);
umax = %inf * ones(1, T);
// The arguments by position, the settings last; a case replaces one of
// them, or one field of the settings.
function r = ig_call(args)
    r = mvt_ipm_sc(args(1), args(2), args(3), args(4), args(5), args(6), args(7));
endfunction
settings = struct("umin", umin, "umax", umax, "tol", 1e-8, "max_iter", 100, "hessian", "differences", ..
    "display", "off", "output", [], "stall", []);
good = list(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, settings);
nan_state = init_etat;
nan_state(2) = %nan;
inf_control = u0;
inf_control(3) = %inf;
prefix = "mvt_ipm_sc: Wrong value for input argument #";
// position, value, message
cases = list( ..
    list(1, 3, "mvt_ipm_sc: Wrong type for input argument #1: 8 names or a list of 8 entries expected."), ..
    list(2, "x", "mvt_ipm_sc: Wrong type for input argument #2: A real matrix expected."), ..
    list(2, nan_state, prefix + "2: init_etat(2) is Nan; finite values expected."), ..
    list(6, inf_control, prefix + "6: u0(3) is Inf; finite values expected."), ..
    list(6, "u", "mvt_ipm_sc: Wrong type for input argument #6: A real matrix expected."), ..
    list(3, etatinf(:, 1:T), "mvt_ipm_sc: Wrong size for input argument #3: A 2-by-51 matrix expected."), ..
    list(5, 1, "mvt_ipm_sc: Wrong size for input argument #5: 2 values expected."), ..
    list(7, 1e-8, "mvt_ipm_sc: Wrong type for input argument #7: A structure expected."), ..
    list(7, [settings, settings], "mvt_ipm_sc: Wrong type for input argument #7: A structure expected."));
for i = 1:length(cases)
    c = cases(i);
    args = good;
    args(c(1)) = c(2);
    assert_checkerror("ig_call(args)", c(3));
end

// field, value, message; the field "" removes tol, the field "extra" is
// none of the settings.
bad_value = "mvt_ipm_sc: Wrong value for field settings.";
bad_type = "mvt_ipm_sc: Wrong type for field settings.";
modes = """differences"", ""bfgs"", ""bfgs-then-differences"" or ""automatic""";
fields = list( ..
    list("umin", "x", bad_type + "umin: A real matrix expected."), ..
    list("umax", umax(1:T - 1), "mvt_ipm_sc: Wrong size for field settings.umax: A 1-by-50 matrix expected."), ..
    list("tol", 0, bad_value + "tol: A positive finite tolerance expected."), ..
    list("tol", %nan, bad_value + "tol: A positive finite tolerance expected."), ..
    list("tol", %inf, bad_value + "tol: A positive finite tolerance expected."), ..
    list("tol", [1e-8, 1e-8], bad_type + "tol: A real number expected."), ..
    list("max_iter", -1, bad_value + "max_iter: A non-negative integer expected."), ..
    list("max_iter", 1.5, bad_value + "max_iter: A non-negative integer expected."), ..
    list("max_iter", %inf, bad_value + "max_iter: A non-negative integer expected."), ..
    list("max_iter", "100", bad_type + "max_iter: A real number expected."), ..
    list("hessian", "bfgs ", bad_value + "hessian: " + modes + " expected."), ..
    list("hessian", "Ţfgs", bad_value + "hessian: " + modes + " expected."), ..
    list("hessian", 1, bad_type + "hessian: A string expected."), ..
    list("display", 2, bad_type + "display: A string expected."), ..
    list("display", "loud", bad_value + "display: ""off"", ""final"" or ""iter"" expected."), ..
    list("display", ["off", "iter"], bad_type + "display: A string expected."), ..
    list("output", "f", bad_type + "output: A Scilab function or [] expected."), ..
    list("output", list("f", 1), bad_type + "output: A Scilab function or [] expected."), ..
    list("stall", %t, bad_type + "stall: A Scilab function or [] expected."), ..
    list("vectorized", 1, bad_type + "vectorized: A boolean expected."), ..
    list("vectorized", [%t, %t], bad_type + "vectorized: A boolean expected."), ..
    list("", [], "mvt_ipm_sc: Wrong value for input argument #7: A field settings.tol expected."), ..
    list("extra", 1, "mvt_ipm_sc: Wrong value for input argument #7: Unknown field settings.extra."));
for i = 1:length(fields)
    c = fields(i);
    args = good;
    s = settings;
    if c(1) == "" then
        s = struct("umin", umin, "umax", umax, "max_iter", 100, "hessian", "differences", "display", "off", ..
            "output", [], "stall", []);
    else
        s(c(1)) = c(2);
    end
    args(7) = s;
    assert_checkerror("ig_call(args)", c(3));
end

// Counts and named arguments.
assert_checkerror("mvt_ipm_sc(bd_names(T), init_etat)", "mvt_ipm_sc: Wrong number of input argument(s): 7 expected.");
assert_checkerror("[r, s] = mvt_ipm_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, settings)", ..
    "mvt_ipm_sc: Wrong number of output argument(s): 1 expected.");
assert_checkerror("r = mvt_ipm_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, settings = settings)", ..
    "mvt_ipm_sc: Wrong input arguments: named arguments are not accepted; 7 positional arguments expected.");

// Any count of iterations runs, beyond what an int holds too.
args = good;
args(7) = settings;
args(7).max_iter = 1e10;
r = ig_call(args);
assert_checkequal(r.status, "converged");
assert_checkalmostequal(r.J, ts_discrete_optimum(T, 1 / 9, -1e6, 1e6), 1e-7);

// output as list(f, data): f(it, data) after every iteration, data as
// given; its %t stops the solve there.
function stop = ig_output_data(it, data)
    global ig_output_seen
    ig_output_seen($ + 1) = list(it.iteration, data);
    stop = it.iteration >= data.stop_at;
endfunction
global ig_output_seen
ig_output_seen = list();
data = struct("stop_at", 3, "tag", "mine");
args = good;
args(7) = settings;
args(7).output = list(ig_output_data, data);
r = ig_call(args);
assert_checkequal(r.status, "stopped");
assert_checkequal(size(ig_output_seen), r.iterations);
for i = 1:size(ig_output_seen)
    assert_checkequal(ig_output_seen(i), list(r.hist(i + 1, 1), data));
end
assert_checkequal(ig_output_seen($)(1), 3);

// stall: called once, with the point reached, where the iterations stall
// (L_u of the wrong sign holds them in tiny steps), never on the demo's
// right model; %t ends the solve "failed" there, and so does its failure.
function y = ig_L_u_sign(u, x, k, h), y = -bd_L_cmd(u, x, k, h); endfunction
function stop = ig_stall_go(u, x)
    global ig_stall_calls
    ig_stall_calls($ + 1) = size(u, 2) == T & size(x, 2) == T + 1;
    stop = %f;
endfunction
function stop = ig_stall_stop(u, x), stop = %t; endfunction
function stop = ig_stall_fails(u, x), error("ig_stall_fails: no test"); endfunction
wrong_sign = bd_names(T);
wrong_sign(2) = list("ig_L_u_sign", 1 / T);
// names, stall, calls, status, stall_stopped, stall_failure
stalls = list( ..
    list(bd_names(T), ig_stall_go, [], "converged", %f, ""), ..
    list(wrong_sign, ig_stall_go, %t, "", %f, ""), ..
    list(wrong_sign, ig_stall_stop, [], "failed", %t, ""), ..
    list(wrong_sign, ig_stall_fails, [], "failed", %t, "ig_stall_fails: no test"));
global ig_stall_calls
for i = 1:length(stalls)
    c = stalls(i);
    ig_stall_calls = [];
    args = good;
    args(1) = c(1);
    args(7).max_iter = 200;
    args(7).stall = c(2);
    r = ig_call(args);
    assert_checkequal(ig_stall_calls, c(3));
    assert_checkequal(r.stall_iteration > 0, c(1)(2)(1) == "ig_L_u_sign");
    if c(4) <> "" then
        assert_checkequal(r.status, c(4));
        assert_checkequal(r.iterations, r.stall_iteration * bool2s(c(4) == "failed") + ..
            r.iterations * bool2s(c(4) <> "failed"));
    end
    assert_checkequal(r.stall_stopped, c(5));
    assert_checktrue(strindex(r.stall_failure, c(6)) == 1 | c(6) == "");
end

// A model function that fails: r.failure names it, its role, step, kind
// and detail, and mvt_failure_sc gives the same failure after the solve
// (its message on one line), as it does after mvt_J_sc; a solve whose
// model does not fail leaves no record.
function y = ig_f_error(u, x, k, h)
    if k == 3 then
        error("ig: no dynamics at step 3");
    end
    y = bd_f(u, x, k, h);
endfunction
function y = ig_f_short(u, x, k, h)
    y = bd_f(u, x, k, h);
    if k == 3 then
        y = y(1);
    end
endfunction
// f, kind, detail, mvt_failure_sc's message
failing = list( ..
    list("ig_f_error", "error", "ig: no dynamics at step 3", "ig: no dynamics at step 3"), ..
    list("ig_f_short", "size", "1 values: 2 expected", "It returned 1 values: 2 expected."));
for i = 1:length(failing)
    c = failing(i);
    args = good;
    args(1)(4) = list(c(1), 1 / T);
    r = ig_call(args);
    assert_checkequal(r.status, "failed");
    assert_checkequal([r.failure.role, r.failure.step], [4, 3]);
    assert_checkequal([r.failure.kind, r.failure.detail], [c(2), c(3)]);
    [message, name, step] = mvt_failure_sc();
    assert_checkequal([message, name], [c(4), c(1)]);
    assert_checkequal(step, 3);
end
r = ig_call(good);
assert_checkequal(r.failure, []);
[message, name, step] = mvt_failure_sc();
assert_checkequal([message, name], ["", ""]);
assert_checktrue(isnan(step));
