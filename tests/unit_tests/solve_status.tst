// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// How mvt_solve_sc ends: problems that cannot be made feasible are
// reported as "infeasible" after a few outer iterations instead of
// looping, a failing model function gives "failed" with its message, the
// work storage is released on every path, and the log has one line per
// outer iteration unless opts.quiet.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_support.sci"), -1);

// Wrappers of the library's four functions that count their calls.
function ts_setf(a1, a2, a3, a4, a5, a6, a7, a8)
    global ts_calls
    ts_calls(1) = ts_calls(1) + 1;
    mvt_setf_sc(a1, a2, a3, a4, a5, a6, a7, a8);
endfunction
function [FI, grd, etat] = ts_J(u, x0, lo, hi, alpha, c, p)
    global ts_calls
    ts_calls(2) = ts_calls(2) + 1;
    [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
endfunction
function [Th, etat] = ts_T(u, x0, lo, hi, alpha)
    global ts_calls
    ts_calls(3) = ts_calls(3) + 1;
    [Th, etat] = mvt_T_sc(u, x0, lo, hi, alpha);
endfunction
function ts_washup()
    global ts_calls
    ts_calls(4) = ts_calls(4) + 1;
    mvt_washup_sc();
endfunction
global ts_calls
counted = ["ts_setf", "ts_J", "ts_T", "ts_washup"];

// Dynamics that fail from step 10 on once the control is pushed below -1.
function y = ts_f_failing(u, x, k)
    if k >= 10 & u(1) < -1 then
        error("ts_f_failing: the model cannot go there");
    end
    y = bd_f(u, x, k);
endfunction

// Dynamics whose position becomes infinite from step 5 on.
function y = ts_f_infinite(u, x, k)
    y = bd_f(u, x, k);
    if k >= 5 then
        y(1) = %inf;
    end
endfunction

l = 1 / 9;
T = 50;
[init_etat, etatinf, etatsup, alpha, u0] = bd_problem(T, l);
// x_1 = x_0 + h v_0 = h whatever the controls: x_1 <= -0.01 cannot hold.
unreachable = etatsup;
unreachable(1, 2) = -0.01;

// name, model, upper bounds, umin, umax, least violation that no
// control can go below (with u >= -1, v_T = 1 + h sum u >= 0)
infinite = bd_names();
infinite(4) = "ts_f_infinite";
cases = list( ..
    list("x_1 out of reach of every control", bd_names(), unreachable, -%inf, %inf, 1 / T + 0.01), ..
    list("end velocity out of reach with |u| <= 1", bd_names(), etatsup, -1, 1, 1), ..
    list("a state that becomes infinite", infinite, etatsup, -%inf, %inf, %inf));
for i = 1:length(cases)
    cs = cases(i);
    ts_calls = zeros(1, 4);
    [u, x, J, status, hist, info] = mvt_solve_sc(cs(2), init_etat, etatinf, cs(3), alpha, u0, ..
        struct("method", "al", "quiet", %t, "functions", counted, "umin", cs(4), "umax", cs(5)));
    what = cs(1);
    assert_checkequal(status, "infeasible");
    // Three outer iterations that raise c without progress stop the
    // solve, long before the limit of 30.
    assert_checktrue(info.outer <= 10);
    assert_checkequal(size(hist, 1), info.outer);
    assert_checktrue(info.violation >= cs(6) * (1 - 1e-6));
    expected = msprintf("mvt_solve_sc: The bounds cannot be met: the largest violation stays at %.3g " + ..
        "while c grows to %.3g.", info.violation, hist($, 6));
    assert_checkequal(info.message, expected);
    assert_checktrue(and(ts_calls([1, 4]) == [1, 1]));
    assert_checkequal(ts_calls(3), info.outer);
    assert_checktrue(min(u) >= cs(4) & max(u) <= cs(5));
end

// Extreme options on a feasible problem: never "infeasible", and the
// message names the limit that was reached.
// option, value, status, words of the message
extreme = list( ..
    list("c0", 1e-300, "outer-limit", "limit of 30 outer iterations"), ..
    list("tol", 1e-300, "precision-limit", "precision limit"), ..
    list("max_inner", 1, "outer-limit", "stopped at the limit of 1 iterations (opts.max_inner)"));
for i = 1:length(extreme)
    e = extreme(i);
    opts = struct("method", "al", "quiet", %t);
    opts(e(1)) = e(2);
    [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(), init_etat, etatinf, etatsup, alpha, u0, opts);
    what = msprintf("opts.%s = %g", e(1), e(2));
    assert_checkequal(status, e(3));
    assert_checktrue(strindex(info.message, e(4)) <> []);
end

// A feasible problem that stops at the limit (two outer iterations are
// far from the optimum) and one that converges well before it also
// release the work storage once, after a single mvt_setf_sc.
// max_outer, status, message
limits = list(list(2, "outer-limit", "Stopped at the limit of 2 outer iterations"), ..
    list(30, "converged", "Converged in "));
for i = 1:length(limits)
    limit = limits(i)(1);
    ts_calls = zeros(1, 4);
    [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(), init_etat, etatinf, etatsup, alpha, u0, ..
        struct("method", "al", "quiet", %t, "functions", counted, "max_outer", limit));
    assert_checkequal(status, limits(i)(2));
    assert_checktrue(strindex(info.message, limits(i)(3)) <> []);
    if status == "outer-limit" then
        assert_checkequal(info.outer, limit);
    else
        assert_checktrue(info.outer < limit);
    end
    assert_checkequal(size(hist, 1), info.outer);
    assert_checktrue(and(ts_calls([1, 4]) == [1, 1]));
    // optim's evaluations, the objective of every outer iteration
    assert_checkequal(ts_calls(2), info.evaluations + info.outer);
end

// A model function that fails: status "failed" with its message, no
// control accepted from the failed inner solve, the storage released,
// and the library usable afterwards.
names = bd_names();
names(4) = "ts_f_failing";
ts_calls = zeros(1, 4);
[u, x, J, status, hist, info] = mvt_solve_sc(names, init_etat, etatinf, etatsup, alpha, u0, ..
    struct("method", "al", "quiet", %t, "functions", counted));
assert_checkequal(status, "failed");
prefix = "mvt_solve_sc: Evaluation failed: ";
assert_checkequal(part(info.message, 1:length(prefix)), prefix);
assert_checktrue(strindex(info.message, "mvt_J_sc") <> []);
// The model's own message, its name, role and step, not only the
// library's internal error.
assert_checktrue(info.message == prefix + "mvt_J_sc: Internal error; ts_f_failing (dynamics f) raised an error " + ..
    "at step 10: ts_f_failing: the model cannot go there");
// failing model: results of a failed first solve
assert_checktrue(and(u == u0) & x == [] & isnan(J) & size(hist, 1) == 0);
// failing model: setf and washup calls
assert_checktrue(and(ts_calls([1, 4]) == [1, 1]));
n = bd_names();
mvt_setf_sc(n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8));
FI = mvt_J_sc(u0, init_etat, etatinf, etatsup, alpha, 1, zeros(4, 1));
// the library works after a failed solve: the cost of u0 (no control
// cost, the bounds' penalty along its trajectory), from the definitions
[xs, vs] = ts_simulate(u0);
known = sum(u0 .^ 2) / (2 * T);
for k = 0:T
    known = known + tm_penalty([xs(k + 1); vs(k + 1)], k, etatinf, etatsup, alpha, 1, zeros(4, 1));
end
assert_checktrue(known > 1);
assert_checkalmostequal(FI, known, 1e-12);
mvt_washup_sc();

// A name that mvt_setf_sc would refuse, empty or too long, is an error in
// the arguments, raised before anything runs.
bad_names = ["", "ts_a_name_longer_than_24_characters"];
for i = 1:size(bad_names, "*")
    names = bd_names();
    names(3) = bad_names(i);
    ts_calls = zeros(1, 4);
    assert_checkerror("mvt_solve_sc(names, init_etat, etatinf, etatsup, alpha, u0, " + ..
        "struct(""method"", ""al"", ""quiet"", %t, ""functions"", counted))", "mvt_solve_sc: Wrong value for input argument #1: " + ..
        "names(3) (state gradient of L): A name of 1 to 24 bytes expected.");
    assert_checkequal(ts_calls, zeros(1, 4));
end

// The log as opts.display asks: "iter" a header, one line per outer
// iteration and the final message; "final" the message; "off" (or quiet,
// whatever display says) nothing.
shown = list(list(struct("method", "al", "quiet", %f), "iter"), list(struct("method", "al", "display", "iter"), "iter"), ..
    list(struct("method", "al", "display", "final"), "final"), list(struct("method", "al", "display", "off"), "off"), ..
    list(struct("method", "al", "quiet", %t), "off"), list(struct("method", "al", "quiet", %t, "display", "iter"), "off"));
for i = 1:length(shown)
    log_file = TMPDIR + msprintf("/test_solve_status_log_%d.txt", i);
    id = diary(log_file, "new");
    [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(), init_etat, etatinf, etatsup, alpha, u0, shown(i)(1));
    diary(id, "close");
    lines = mgetl(log_file);
    lines = lines(stripblanks(lines) <> "");
    select shown(i)(2)
    case "off" then
        if size(lines, "*") <> 0 then
            error(msprintf("case %d: the solve printed: %s", i, strcat(lines, " | ")));
        end
    case "final" then
        assert_checkequal(lines, info.message);
    else
        assert_checkequal(size(lines, "*"), info.outer + 2);
        assert_checktrue(strindex(lines(1), "violation") <> []);
        for k = 1:info.outer
            row = evstr(strsplit(stripblanks(lines(k + 1)), "/ +/"));
            assert_checktrue(row(1) == k & abs(row(2) - hist(k, 2)) <= 1e-7 * abs(hist(k, 2)) & ..
                abs(row(6) - hist(k, 6)) <= 1e-2 * hist(k, 6));
        end
        assert_checkequal(lines($), info.message);
    end
end

// opts.output sees every outer iteration as the history has it; %t stops
// the solve, "stopped", at that iteration with its point; an error or a
// value that is no boolean ends it "failed", the storage released.
function stop = ts_watch(it)
    global ts_seen
    ts_seen($ + 1, :) = [it.iteration, it.objective, it.violation, it.c, it.evaluations, size(it.u, 2), ..
        size(it.x, 2)];
    stop = it.iteration >= ts_stop_at;
endfunction
function stop = ts_watch_fails(it)
    error("ts_watch_fails: cannot watch");
endfunction
function stop = ts_watch_says(it)
    stop = 1;
endfunction
global ts_seen
T = size(u0, 2);
for ts_stop_at = [%inf, 2]
    ts_seen = [];
    ts_calls = zeros(1, 4);
    [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(), init_etat, etatinf, etatsup, alpha, u0, ..
        struct("method", "al", "quiet", %t, "output", ts_watch, "functions", counted));
    assert_checkequal(ts_seen, [hist(:, 1:2), hist(:, 4), hist(:, 6), cumsum(hist(:, 8)), T * ones(hist(:, 1)), ..
        (T + 1) * ones(hist(:, 1))]);
    assert_checkequal(ts_calls(4), 1);
    if ts_stop_at == %inf then
        assert_checkequal(status, "converged");
    else
        assert_checkequal(list(status, info.outer), list("stopped", 2));
        assert_checkequal(info.message, msprintf("mvt_solve_sc: Stopped by opts.output after 2 outer iterations: " + ..
            "largest violation %.3g, estimated relative cost gap %.3g.", info.violation, info.gap));
        assert_checkequal(J, hist(2, 2));
    end
end
for watcher = list(list(ts_watch_fails, "mvt_solve_sc: opts.output failed: ts_watch_fails: cannot watch"), ..
        list(ts_watch_says, "mvt_solve_sc: opts.output returned a constant: %t or %f expected."))
    ts_calls = zeros(1, 4);
    [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(), init_etat, etatinf, etatsup, alpha, u0, ..
        struct("method", "al", "quiet", %t, "output", watcher(1), "functions", counted));
    assert_checkequal(list(status, info.outer, info.message, ts_calls(4)), list("failed", 1, watcher(2), 1));
end
