// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// mvt_solve_sc takes the struct of Scilab's optimset beside its own
// options: each field that means something here sets the same solve as
// the option it stands for; OutputFcn and PlotFcns are called as
// fminsearch calls them; an option that the method does not use, and a
// field of optimset that means nothing here, get a warning; display
// "notify" prints the one sentence of a solve that did not converge.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);

T = 30;
[x0, lo, hi, alpha, u0] = bd_problem(T, 1 / 9);
n = bd_names(T);

// What a solve prints, as lines, and its results.
function [lines, u, status, hist, info] = ts_printed(n, x0, lo, hi, alpha, u0, o)
    file = TMPDIR + "/test_solve_optimset.txt";
    deletefile(file);
    id = diary(file, "new");
    [u, x, J, status, hist, info] = mvt_solve_sc(n, x0, lo, hi, alpha, u0, o);
    diary(id, "close");
    lines = mgetl(file);
    lines = lines(stripblanks(lines) <> "");
endfunction

// optimset's fields, the same options in the solve's own words: the same
// solve, to the bit.
same = list( ..
    list(optimset("MaxIter", 3), struct("max_iter", 3)), ..
    list(optimset("TolFun", 1e-3), struct("rtol", 1e-3)), ..
    list(optimset("Display", "iter", "MaxIter", 2), struct("display", "iter", "max_iter", 2)), ..
    list(optimset("MaxIter", 2), struct("max_outer", 2)), ..
    list(optimset("TolFun", 1e-3), struct("rtol", 1e-3)));
methods = ["ipm", "ipm", "ipm", "al", "al"];
for i = 1:length(same)
    a = same(i)(1);
    b = same(i)(2);
    a.method = methods(i);
    b.method = methods(i);
    if methods(i) == "ipm" then
        // Left to the solve, the choice of second derivatives follows
        // timings, which may differ from one solve to the next.
        a.hessian = "differences";
        b.hessian = "differences";
    end
    [lines_a, u_a, status_a, hist_a, info_a] = ts_printed(n, x0, lo, hi, alpha, u0, a);
    [lines_b, u_b, status_b, hist_b, info_b] = ts_printed(n, x0, lo, hi, alpha, u0, b);
    what = msprintf("case %d: ", i);
    assert_checkequal(what + status_a, what + status_b);
    assert_checkequal(u_a, u_b);
    assert_checkequal(hist_a(:, 1:3), hist_b(:, 1:3));
    assert_checkequal(lines_a, lines_b);
end
// MaxIter is the method's limit of iterations: the interior point's, the
// outer iterations of "al".
[lines, u, status, hist, info] = ts_printed(n, x0, lo, hi, alpha, u0, optimset("MaxIter", 3));
assert_checkequal([status, string(info.iterations)], ["iteration-limit", "3"]);

// The warnings, one each, naming the fields: options, the warning ("" for
// none).
unused = "WARNING: mvt_solve_sc: %s not used by opts.method = ""%s"": ignored.";
warned = list( ..
    list(struct(), ""), ..
    list(optimset(), ""), ..
    list(mvt_solve_defaults(), ""), ..
    list(struct("c0", 1), msprintf(unused, "opts.c0 is", "ipm")), ..
    list(struct("c0", 1, "max_outer", 3, "tol", 1e-6), msprintf(unused, "opts.c0 and opts.max_outer are", "ipm")), ..
    list(struct("method", "al", "max_iter", 5, "hessian", "bfgs", "max_outer", 3), ..
        msprintf(unused, "opts.max_iter and opts.hessian are", "al")), ..
    list(optimset("TolX", 1e-3), "WARNING: mvt_solve_sc: opts.TolX means nothing here and is ignored (TolX: no " + ..
        "tolerance on the step of the controls ends a solve)."), ..
    list(optimset("MaxFunEvals", 10, "FunValCheck", "on"), "WARNING: mvt_solve_sc: opts.FunValCheck and " + ..
        "opts.MaxFunEvals mean nothing here and are ignored (FunValCheck: every value of the model is checked: a " + ..
        "NaN or an infinity ends the solve; MaxFunEvals: the evaluations are bounded through max_iter, or " + ..
        "max_outer and max_inner)."));
for i = 1:length(warned)
    o = warned(i)(1);
    o.display = "off";
    lines = ts_printed(n, x0, lo, hi, alpha, u0, o);
    expected = warned(i)(2);
    if expected == "" then
        expected = [];
    end
    assert_checkequal(list(i, lines), list(i, expected));
end

// Mistakes in optimset's fields (set by hand: optimset refuses some
// itself): instruction, message.
field = "mvt_solve_sc: Wrong %s for field opts.%s: %s expected.";
refused = [
    "o = optimset(); o.Display = ""loud""", msprintf(field, "value", "Display", """off"", ""notify"", ""final"" or ""iter""")
    "o = optimset(); o.MaxIter = -1", msprintf(field, "value", "MaxIter", "A non-negative integer")
    "o = optimset(); o.MaxIter = 0; o.method = ""al""", msprintf(field, "value", "MaxIter", "A positive integer")
    "o = optimset(); o.TolFun = 0", msprintf(field, "value", "TolFun", "A positive number")
    "o = optimset(); o.OutputFcn = 3", msprintf(field, "type", "OutputFcn", "A Scilab function, a list of Scilab functions or []")
    "o = optimset(); o.PlotFcns = list(3)", msprintf(field, "type", "PlotFcns", "A Scilab function, a list of Scilab functions or []")
    "o = optimset(); o.Display = ""off""; o.display = ""iter""", "mvt_solve_sc: Wrong value for input argument #7: " + ..
        "opts.Display and opts.display set the same option: one of them expected."
    "o = optimset(); o.MaxIter = 3; o.max_iter = 4", "mvt_solve_sc: Wrong value for input argument #7: " + ..
        "opts.MaxIter and opts.max_iter set the same option: one of them expected."
];
for i = 1:size(refused, 1)
    execstr(refused(i, 1));
    assert_checkerror("mvt_solve_sc(n, x0, lo, hi, alpha, u0, o)", refused(i, 2));
end

// OutputFcn and PlotFcns as fminsearch calls them: stop = f(x,
// optimValues, state), the state "init" at the first controls (iteration
// 0), "iter" after each iteration, "done" at the end; x the controls.
function stop = ts_record(x, values, state)
    global ts_seen
    ts_seen($ + 1) = list(state, values.iteration, values.fval, values.violation, size(x));
    stop = %f;
endfunction
function ts_plot_record(x, values, state)
    global ts_plotted
    ts_plotted = [ts_plotted; values.iteration];
endfunction
function stop = ts_stop_at_2(x, values, state)
    stop = values.iteration >= 2;
endfunction
global ts_seen ts_plotted
for method = ["ipm", "al"]
    ts_seen = list();
    ts_plotted = [];
    o = optimset("OutputFcn", ts_record, "PlotFcns", ts_plot_record);
    o.method = method;
    [lines, u, status, hist, info] = ts_printed(n, x0, lo, hi, alpha, u0, o);
    assert_checkequal(status, "converged");
    k = size(hist, 1);
    assert_checkequal(size(ts_seen), k + 2);
    states = [];
    iterations = [];
    for i = 1:size(ts_seen)
        states = [states, ts_seen(i)(1)];
        iterations = [iterations, ts_seen(i)(2)];
    end
    assert_checkequal(states, ["init", emptystr(1, k) + "iter", "done"]);
    assert_checkequal(iterations, [0, hist(:, 1)', k]);
    assert_checkequal(ts_plotted, [0; hist(:, 1); k]);
    // the first controls' cost and violation, each iteration's objective,
    // the controls as u
    mvt_setf_sc(n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8));
    J0 = mvt_J_sc(u0, x0, -%inf * ones(lo), %inf * ones(hi), alpha, 1, zeros(4, 1));
    mvt_washup_sc();
    assert_checkalmostequal(ts_seen(1)(3), J0, 1e-12);
    assert_checkequal(ts_seen(2)(3), hist(1, 2));
    assert_checkequal(ts_seen(k + 2)(5), [1, T]);
    // %t stops the solve at that iteration
    o = optimset("OutputFcn", list(ts_record, ts_stop_at_2));
    o.method = method;
    [lines, u, status, hist, info] = ts_printed(n, x0, lo, hi, alpha, u0, o);
    assert_checkequal([status, string(info.iterations)], ["stopped", "2"]);
end

// The watch of OutputFcn and PlotFcns leaves Scilab's globals as they
// are under either method, and under "ipm" an OutputFcn called after an
// iteration sees none of the solver's variables (its problem pb).
function stop = ts_look(x, values, state)
    global ts_looked
    ts_looked($ + 1) = list(state, who("global"), exists("pb"));
    stop = %f;
endfunction
global ts_looked
for method = ["ipm", "al"]
    ts_looked = list();
    ts_globals = who("global");
    o = optimset("OutputFcn", ts_look, "PlotFcns", ts_plot_record);
    o.method = method;
    [lines, u, status] = ts_printed(n, x0, lo, hi, alpha, u0, o);
    assert_checkequal(status, "converged");
    assert_checktrue(size(ts_looked) > 2);
    for i = 1:size(ts_looked)
        assert_checkequal(size(setdiff(ts_looked(i)(2), ts_globals), "*"), 0);
        if method == "ipm" & ts_looked(i)(1) == "iter" then
            assert_checkequal(ts_looked(i)(3), 0);
        end
    end
end

// "notify", the default: nothing for a solve that converged, its sentence
// for one that did not.
for method = ["ipm", "al"]
    [lines, u, status, hist, info] = ts_printed(n, x0, lo, hi, alpha, u0, struct("method", method));
    assert_checkequal(status, "converged");
    assert_checkequal(lines, []);
    o = optimset("MaxIter", 2, "Display", "notify");
    o.method = method;
    [lines, u, status, hist, info] = ts_printed(n, x0, lo, hi, alpha, u0, o);
    assert_checkequal(status, "iteration-limit");
    assert_checkequal(lines, info.message);
end
