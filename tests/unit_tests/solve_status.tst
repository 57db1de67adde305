// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// How mvt_solve_sc ends: problems that cannot be made feasible are
// reported as "infeasible" after a few outer iterations instead of
// looping, a failing model function gives "failed" with its message, the
// work storage is released on every path, and the log has one line per
// outer iteration unless opts.quiet.  Under both methods: the log as
// opts.display asks and what opts.output sees and does.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);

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
function y = ts_f_failing(u, x, k, h)
    if k >= 10 & u(1) < -1 then
        error("ts_f_failing: the model cannot go there");
    end
    y = bd_f(u, x, k, h);
endfunction

// Dynamics whose position becomes infinite from step 5 on.
function y = ts_f_infinite(u, x, k, h)
    y = bd_f(u, x, k, h);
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
infinite = bd_names(T);
infinite(4) = list("ts_f_infinite", 1 / T);
cases = list( ..
    list("x_1 out of reach of every control", bd_names(T), unreachable, -%inf, %inf, 1 / T + 0.01), ..
    list("end velocity out of reach with |u| <= 1", bd_names(T), etatsup, -1, 1, 1), ..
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
    assert_checktrue(info.iterations <= 10);
    assert_checkequal(size(hist, 1), info.iterations);
    assert_checktrue(info.violation >= cs(6) * (1 - 1e-6));
    expected = msprintf("mvt_solve_sc: The bounds cannot be met: the largest violation stays at %.3g " + ..
        "while c grows to %.3g.", info.violation, hist($, 6));
    assert_checkequal(info.message, expected);
    assert_checktrue(and(ts_calls([1, 4]) == [1, 1]));
    assert_checkequal(ts_calls(3), info.iterations);
    assert_checktrue(min(u) >= cs(4) & max(u) <= cs(5));
end

// Extreme options on a feasible problem: never "infeasible", and the
// message names the limit that was reached.
// option, value, status, words of the message
extreme = list( ..
    list("c0", 1e-300, "iteration-limit", "limit of 30 outer iterations"), ..
    list("tol", 1e-300, "precision-limit", "precision limit"), ..
    list("max_inner", 1, "iteration-limit", "stopped at the limit of 1 iterations (opts.max_inner)"));
for i = 1:length(extreme)
    e = extreme(i);
    opts = struct("method", "al", "quiet", %t);
    opts(e(1)) = e(2);
    [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, opts);
    what = msprintf("opts.%s = %g", e(1), e(2));
    assert_checkequal(status, e(3));
    assert_checktrue(strindex(info.message, e(4)) <> []);
end

// A feasible problem that stops at the limit (two outer iterations are
// far from the optimum) and one that converges well before it also
// release the work storage once, after a single mvt_setf_sc.
// max_outer, status, message
limits = list(list(2, "iteration-limit", "Stopped at the limit of 2 outer iterations"), ..
    list(30, "converged", "Converged in "));
for i = 1:length(limits)
    limit = limits(i)(1);
    ts_calls = zeros(1, 4);
    [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, ..
        struct("method", "al", "quiet", %t, "functions", counted, "max_outer", limit));
    assert_checkequal(status, limits(i)(2));
    assert_checktrue(strindex(info.message, limits(i)(3)) <> []);
    if status == "iteration-limit" then
        assert_checkequal(info.iterations, limit);
    else
        assert_checktrue(info.iterations < limit);
    end
    assert_checkequal(size(hist, 1), info.iterations);
    assert_checktrue(and(ts_calls([1, 4]) == [1, 1]));
    // optim's evaluations, the objective of every outer iteration
    assert_checkequal(ts_calls(2), info.evaluations + info.iterations);
end

// A model function that fails: status "failed" with its message, no
// control accepted from the failed inner solve, the storage released,
// and the library usable afterwards.
names = bd_names(T);
names(4) = list("ts_f_failing", 1 / T);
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
n = bd_names(T);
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
// the arguments, raised before anything runs (an empty derivative's name
// asks for it to be derived: the empty name here is L's).
bad_names = ["", "ts_a_name_longer_than_24_characters"];
bad_at = [1, 3];
bad_role = ["running cost L", "state gradient of L"];
for i = 1:size(bad_names, "*")
    names = bd_names(T);
    names(bad_at(i)) = bad_names(i);
    ts_calls = zeros(1, 4);
    assert_checkerror("mvt_solve_sc(names, init_etat, etatinf, etatsup, alpha, u0, " + ..
        "struct(""method"", ""al"", ""quiet"", %t, ""functions"", counted))", "mvt_solve_sc: Wrong value for input argument #1: " + ..
        msprintf("names(%d) (%s): A name of 1 to 24 bytes expected.", bad_at(i), bad_role(i)));
    assert_checkequal(ts_calls, zeros(1, 4));
end

// The log as opts.display asks, under either method: "iter" a header, a
// line per iteration (under "ipm" the solver's own, from its starting
// point, iteration 0; under "al" one per outer iteration) and the final
// message; "final" the message; "off" (or quiet, whatever display says)
// nothing.  The lines give the history: under "ipm" iteration, objective,
// primal and dual infeasibility, log10 of the barrier parameter, step;
// under "al" outer iteration, objective, violation, shift, gap, c.
// method: history of the solve as printed, relative and absolute
// tolerances of the printed columns (their digits), word of the header
function [printed, rel, abs_tol, header] = ts_log_columns(method, hist)
    if method == "ipm" then
        printed = [hist(:, 1:4), log10(hist(:, 5)), hist(:, 6)];
        rel = [0, 1e-7, 1e-2, 1e-2, 0, 1e-2];
        abs_tol = [0, 0, 0, 0, 0.06, 0];
        header = "objective";
    else
        printed = hist(:, [1, 2, 3, 5, 9, 6]);
        rel = [0, 1e-9, 1e-3, 1e-3, 1e-2, 1e-2];
        abs_tol = zeros(1, 6);
        header = "violation";
    end
endfunction
// options, what the log shows
shown = list(list(struct("quiet", %f), "off"), list(struct("display", "iter"), "iter"), ..
    list(struct("display", "final"), "final"), list(struct("display", "off"), "off"), ..
    list(struct("quiet", %t), "off"), list(struct("quiet", %t, "display", "iter"), "off"));
n_log = 0;
for method = ["ipm", "al"]
    for i = 1:length(shown)
        o = shown(i)(1);
        o.method = method;
        n_log = n_log + 1;
        log_file = TMPDIR + msprintf("/test_solve_status_log_%d.txt", n_log);
        id = diary(log_file, "new");
        [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, o);
        diary(id, "close");
        lines = mgetl(log_file);
        lines = lines(stripblanks(lines) <> "");
        what = msprintf("%s, case %d: ", method, i);
        assert_checkequal(what + status, what + "converged");
        select shown(i)(2)
        case "off" then
            if size(lines, "*") <> 0 then
                error(what + "the solve printed: " + strcat(lines, " | "));
            end
        case "final" then
            assert_checkequal(lines, info.message);
        else
            [printed, rel, abs_tol, header] = ts_log_columns(method, hist);
            n = size(hist, 1);
            // the starting point's line of "ipm"
            first = bool2s(method == "ipm");
            assert_checkequal(size(lines, "*"), n + first + 2);
            assert_checktrue(strindex(lines(1), header) <> []);
            if first == 1 then
                assert_checkequal(evstr(strsplit(stripblanks(lines(2)), "/ +/")(1)), 0);
            end
            for k = 1:n
                words = strsplit(stripblanks(lines(k + first + 1)), "/ +/");
                row = evstr(words(1:6))';
                if or(abs(row - printed(k, :)) > rel .* abs(printed(k, :)) + abs_tol) then
                    error(msprintf("%sline %d: %s, the history: %s", what, k, lines(k + first + 1), ..
                        strcat(string(printed(k, :)), " ")));
                end
            end
            assert_checkequal(lines($), info.message);
        end
    end
end

// opts.output under either method: it sees every iteration as the history
// has it (ts_watch records the fields of it that the history holds, the
// sizes of it.u and it.x and it.status), "running" until the iteration
// that ends the solve, which has its status; %t stops the solve,
// "stopped", at that iteration with its point; an error or a value that
// is no boolean ends it "failed" at the first iteration (under "al" the
// storage released).
// method: the fields of it in the history's columns, and that row of the
// history
function [row, expected] = ts_it_row(it, hist, k)
    if it.method == "ipm" then
        row = [it.iteration, it.objective, it.violation, it.dual, it.mu, it.step];
        expected = hist(k, 1:6);
    else
        row = [it.iteration, it.objective, it.violation, it.cost, it.shift, it.c, it.inner_iterations, ..
            it.evaluations, it.gap];
        expected = [hist(k, 1:7), sum(hist(1:k, 8)), hist(k, 9)];
    end
endfunction
function stop = ts_watch(it)
    global ts_seen ts_statuses ts_u
    ts_seen($ + 1) = it;
    ts_statuses($ + 1, 1) = it.status;
    ts_u = it.u;
    stop = it.iteration >= ts_stop_at;
endfunction
function stop = ts_watch_fails(it)
    error("ts_watch_fails: cannot watch");
endfunction
function stop = ts_watch_says(it)
    stop = 1;
endfunction
function stop = ts_watch_writes(it)
    stop = "stop";
endfunction
function stop = ts_watch_twice(it)
    stop = [%t, %t];
endfunction
function ts_watch_none(it)
endfunction
global ts_seen ts_statuses ts_u
T = size(u0, 2);
// name, output, iteration that stops ts_watch ([]: another output),
// options, status, message ([] none checked), iterations ([] any),
// methods (a message per method in a struct of them).  With opts.hessian = [] the interior point runs BFGS on Scilab
// functions, and at max_iter ends at its own last point.
stop_message = struct("ipm", "mvt_solve_sc: Stopped by opts.output after 2 interior-point iterations: " + ..
    "largest violation %.3g, dual infeasibility %.3g.", "al", "mvt_solve_sc: Stopped by opts.output after 2 " + ..
    "outer iterations: largest violation %.3g, estimated relative cost gap %.3g.");
both = ["ipm", "al"];
watched = list( ..
    list("to the end", ts_watch, %inf, struct(), "converged", [], [], both), ..
    list("to the end, differences", ts_watch, %inf, struct("hessian", "differences"), "converged", [], [], "ipm"), ..
    list("to the limit", ts_watch, %inf, struct("max_iter", 3), "iteration-limit", [], 3, "ipm"), ..
    list("to the limit", ts_watch, %inf, struct("max_outer", 2), "iteration-limit", [], 2, "al"), ..
    list("to the limit, differences", ts_watch, %inf, struct("hessian", "differences", "max_iter", 3), ..
        "iteration-limit", [], 3, "ipm"), ..
    list("stopping at 2", ts_watch, 2, struct(), "stopped", stop_message, 2, both), ..
    list("raising an error", ts_watch_fails, [], struct(), "failed", ..
        "mvt_solve_sc: opts.output failed: ts_watch_fails: cannot watch", 1, both), ..
    list("returning 1", ts_watch_says, [], struct(), "failed", ..
        "mvt_solve_sc: opts.output returned a constant: %t or %f expected.", 1, both), ..
    list("returning a string", ts_watch_writes, [], struct(), "failed", ..
        "mvt_solve_sc: opts.output returned a string: %t or %f expected.", 1, both), ..
    list("returning [%t, %t]", ts_watch_twice, [], struct(), "failed", ..
        "mvt_solve_sc: opts.output returned a 1-by-2 boolean matrix: %t or %f expected.", 1, both), ..
    list("returning nothing", ts_watch_none, [], struct(), "failed", ..
        "mvt_solve_sc: opts.output failed: Wrong number of output arguments.", 1, both));
runs = list();
for i = 1:length(watched)
    for method = watched(i)(8)
        runs($ + 1) = list(method, watched(i));
    end
end
for r = 1:length(runs)
    method = runs(r)(1);
    c = runs(r)(2);
    what = method + ", opts.output " + c(1) + ": ";
    o = c(4);
    o.method = method;
    o.quiet = %t;
    o.output = c(2);
    if method == "al" then
        // the calls of the four functions are counted
        o.functions = counted;
    end
    ts_stop_at = c(3);
    ts_seen = list();
    ts_statuses = [];
    ts_u = [];
    ts_calls = zeros(1, 4);
    [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, o);
    assert_checkequal(what + status, what + c(5));
    assert_checkequal(size(u), [1, T]);
    n = info.iterations;
    if method == "al" then
        assert_checkequal(ts_calls([1, 4]), [1, 1]);
    end
    assert_checkequal(what + string(size(hist, 1)), what + string(n));
    if c(7) <> [] then
        assert_checkequal(what + string(n), what + string(c(7)));
    end
    message = c(6);
    if type(message) == 17 then
        if method == "ipm" then
            message = msprintf(message(method), info.violation, info.dual);
        else
            message = msprintf(message(method), info.violation, info.gap);
        end
    end
    if message <> [] then
        assert_checkequal(info.message, message);
    end
    if c(3) <> [] then
        // ts_watch: every iteration seen as the history has it
        assert_checkequal(length(ts_seen), n);
        for k = 1:n
            it = ts_seen(k);
            [row, in_hist] = ts_it_row(it, hist, k);
            assert_checkequal(list(it.method, row, size(it.u), size(it.x)), list(method, in_hist, [1, T], [2, T + 1]));
        end
        // at the last call the status the solve ends with (not yet
        // "stopped", which that call's %t decides), the point returned
        last = status;
        if status == "stopped" then
            last = "running";
        end
        assert_checkequal(ts_statuses, [emptystr(n - 1, 1) + "running"; last]);
        assert_checkequal(ts_u, u);
        if status == "stopped" then
            assert_checkequal(J, hist(2, 2));
        end
    end
end
