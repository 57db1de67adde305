// mvt_solve_sc and its local functions; its description follows its
// function line, where head_comments finds it.

// Whether the eight model functions are all linked routines, the case in
// which a call costs less than the solver's own algebra around it: L-BFGS-B
// then keeps 20 curvature pairs by default (its m-by-m algebra outweighs
// the evaluations that fewer pairs take; 100 with Scilab functions), and
// the interior point takes differences of the first derivatives, 4(N+C)
// calls a step (with Scilab functions the calls outweigh the iterations
// that BFGS updates add); bench/solve measures both.
function all = mvt_solve_all_routines(names)
    kinds = mvt_solve_kinds(names);
    // A derived role costs calls of the function it belongs to, which the
    // host makes itself: a routine's derivative is routine calls.
    d = mvt_derive_roles();
    for i = 1:size(d.position, "*")
        if names(d.position(i)) == "mvt_derive_sc" then
            kinds(d.position(i)) = kinds(d.base(i));
        end
    end
    all = and(kinds == "routine");
endfunction

// What each model name stands for, "function", "routine" or "", as the
// host resolves the eight at once (mvt_model_sc(names, "model")).
function kinds = mvt_solve_kinds(names)
    kinds = emptystr(1, 8);
    if ~isdef("mvt_model_sc") then
        return
    end
    [strings, params, kinds] = mvt_model_sc(names, "model");
endfunction

function mvt_solve_check_real(v, position, what)
    if type(v) <> 1 | ~isreal(v) then
        error(msprintf("%s: Wrong type for input argument #%d: %s expected.", "mvt_solve_sc", position, what));
    end
endfunction

function mvt_solve_check_size(v, position, rows, cols)
    if or(size(v) <> [rows, cols]) then
        error(msprintf("%s: Wrong size for input argument #%d: A %d-by-%d matrix expected.", ..
            "mvt_solve_sc", position, rows, cols));
    end
endfunction

// "Nan", "Inf" or "-Inf".
function text = mvt_solve_nonfinite(v)
    if isnan(v) then
        text = "Nan";
    elseif v > 0 then
        text = "Inf";
    else
        text = "-Inf";
    end
endfunction

// The values of the problem, checked before anything is evaluated: finite
// initial state and controls, bounds without NaN, not crossed, that can be
// met, and an initial state within the bounds of step 0.
function mvt_solve_check_values(x0, xmin, xmax, u0)
    fname = "mvt_solve_sc";
    at = find(~(abs(x0) < %inf), 1);
    if at <> [] then
        error(msprintf("%s: Wrong value for input argument #%d: x0(%d), state %d at step 0, is %s; " + ..
            "finite values expected.", fname, 2, at, at, mvt_solve_nonfinite(x0(at))));
    end
    at = find(~(abs(u0) < %inf), 1);
    if at <> [] then
        [i, k] = ind2sub(size(u0), at);
        error(msprintf("%s: Wrong value for input argument #%d: u0(%d, %d), control %d at step %d, is %s; " + ..
            "finite values expected.", fname, 6, i, k, i, k - 1, mvt_solve_nonfinite(u0(at))));
    end
    bounds = list(xmin, xmax);
    what = ["xmin", "xmax"];
    unmet = [%inf, -%inf];
    for b = 1:2
        at = find(isnan(bounds(b)) | bounds(b) == unmet(b), 1);
        if at <> [] then
            [i, k] = ind2sub(size(bounds(b)), at);
            error(msprintf("%s: Wrong value for input argument #%d: %s(%d, %d), state %d at step %d, is %s; " + ..
                "a number or %s expected.", fname, 2 + b, what(b), i, k, i, k - 1, ..
                mvt_solve_nonfinite(bounds(b)(at)), mvt_solve_nonfinite(-unmet(b))));
        end
    end
    at = find(xmin > xmax, 1);
    if at <> [] then
        [i, k] = ind2sub(size(xmin), at);
        error(msprintf("%s: Wrong value for input arguments #%d and #%d: xmin(%d, %d) = %.10g is above " + ..
            "xmax(%d, %d) = %.10g: the bounds of state %d at step %d are crossed.", fname, 3, 4, i, k, ..
            xmin(at), i, k, xmax(at), i, k - 1));
    end
    at = find(x0 < xmin(:, 1) | x0 > xmax(:, 1), 1);
    if at <> [] then
        error(msprintf("%s: Wrong value for input argument #%d: x0(%d) = %.10g lies outside " + ..
            "[%.10g, %.10g], the bounds of state %d at step 0.", fname, 2, at, x0(at), ..
            xmin(at, 1), xmax(at, 1), at));
    end
endfunction

// The arguments checked, in the order of the arguments, and the problem as
// the outer iterations read it: the model names, the data, the options,
// the four evaluation functions, the control bounds nudged inside for
// optim, the loose bounds of the objective and how much to print.
function pb = mvt_solve_problem(names, x0, xmin, xmax, alpha, u0, opts)
    fname = "mvt_solve_sc";
    [entries, derived] = mvt_derive_entries(fname, names);
    [names, params] = mvt_model_entries(fname, entries);
    for i = 1:8
        bytes = size(ascii(names(i)), "*");
        if bytes < 1 | bytes > 24 then
            error(msprintf("%s: Wrong value for input argument #%d: names(%d) (%s): A name of 1 to 24 bytes expected.", ..
                fname, 1, i, mvt_model_roles()(i)));
        end
    end
    // A name that stands for nothing is the caller's mistake, raised as
    // optim and ode raise theirs: before anything runs.
    if isdef("mvt_model_sc") then
        for i = 1:8
            if mvt_model_sc(names(i)) == "" then
                error(msprintf("%s: Wrong value for input argument #%d: names(%d) (%s): ""%s"" is neither a " + ..
                    "Scilab function nor a linked routine.", fname, 1, i, mvt_model_roles()(i), names(i)));
            end
        end
    end
    mvt_solve_check_real(x0, 2, "A real vector");
    N = size(x0, "*");
    if N < 1 then
        error(msprintf("%s: Wrong size for input argument #%d: A non-empty vector expected.", fname, 2));
    end
    mvt_solve_check_real(u0, 6, "A real matrix");
    [C, T] = size(u0);
    if C < 1 | T < 1 then
        error(msprintf("%s: Wrong size for input argument #%d: A non-empty matrix expected.", fname, 6));
    end
    mvt_solve_check_real(xmin, 3, "A real matrix");
    mvt_solve_check_real(xmax, 4, "A real matrix");
    bounds_size = size(xmin);
    bounds_agree = bounds_size(1) == N & bounds_size(2) >= 2 & and(size(xmax) == bounds_size);
    if bounds_agree & bounds_size(2) == C + 1 & C <> T then
        error(msprintf("%s: Wrong size for input argument #%d: A %d-by-%d matrix expected (one row per control, " + ..
            "one column per step), not its transpose.", fname, 6, T, C));
    end
    if bounds_agree & bounds_size(2) <> T + 1 then
        // Both bounds agree on the steps: u0 is the one that does not.
        error(msprintf("%s: Wrong size for input argument #%d: A %d-by-%d matrix expected (one column per step, " + ..
            "the bounds having %d columns).", fname, 6, C, bounds_size(2) - 1, bounds_size(2)));
    end
    mvt_solve_check_size(xmin, 3, N, T + 1);
    mvt_solve_check_size(xmax, 4, N, T + 1);
    mvt_solve_check_real(alpha, 5, "A real vector");
    if size(alpha, "*") <> N then
        error(msprintf("%s: Wrong size for input argument #%d: %d values expected.", fname, 5, N));
    end
    if ~and(alpha > 0 & alpha < %inf) then
        error(msprintf("%s: Wrong value for input argument #%d: Positive finite values expected.", fname, 5));
    end
    x0 = x0(:);
    mvt_solve_check_values(x0, xmin, xmax, u0);
    [opts, watch] = mvt_solve_options(opts, C, T);
    // OutputFcn and PlotFcns are called with opts.output at each
    // iteration, by mvt_solve_watch_iteration in its place.
    pb_watch = [];
    if size(watch.outputs) + size(watch.plots) > 0 then
        pb_watch = watch;
        opts.output = mvt_solve_watch_output(watch);
    end
    routines = mvt_solve_all_routines(names);
    if opts.memory == [] then
        opts.memory = 100;
        if routines then
            opts.memory = 20;
        end
    end

    [entries, derived] = mvt_derive_test(fname, entries, derived, x0, min(max(u0, opts.umin), opts.umax), ..
        opts.vectorized, opts.quiet);
    pb = struct("fname", fname, "names", names, "entries", entries, "derived", derived, "x0", x0, "xmin", xmin, ..
        "xmax", xmax, "alpha", alpha(:), "N", N, "C", C, "T", T, "opts", opts);
    pb.a = pb.alpha * ones(1, T + 1);
    // Seen again after each call of opts.output (method "al", whose
    // evaluations resolve the names anew), which must not change them.
    pb.kinds = [];
    if opts.method == "al" & ~isequal(opts.output, []) then
        pb.kinds = mvt_solve_kinds(names);
    end
    execstr("pb.setf = " + opts.functions(1) + ";");
    execstr("pb.Jfun = " + opts.functions(2) + ";");
    execstr("pb.Tfun = " + opts.functions(3) + ";");
    execstr("pb.washup = " + opts.functions(4) + ";");
    pb.bounded = or(opts.umin > -%inf) | or(opts.umax < %inf);
    half_width = (opts.umax - opts.umin) / 2;
    nudge_min = min(1e-10 * max(1, abs(opts.umin)), half_width);
    nudge_min(opts.umin == -%inf) = 0;
    nudge_max = min(1e-10 * max(1, abs(opts.umax)), half_width);
    nudge_max(opts.umax == %inf) = 0;
    pb.inside_min = opts.umin + nudge_min;
    pb.inside_max = opts.umax - nudge_max;
    pb.loose_inf = -%inf * ones(N, T + 1);
    pb.loose_sup = %inf * ones(N, T + 1);
    // The objective, as mvt_J_sc gives it with no bound and no penalty.
    pb.objective = list(pb.Jfun, pb.x0, pb.loose_inf, pb.loose_sup, pb.alpha, 1, zeros(2 * N, 1));
    pb.watch = pb_watch;
    pb.display = opts.display;
    if opts.quiet then
        pb.display = "off";
    end
    pb.status = mvt_solve_statuses();
endfunction

// Errors raised during a solve carry the stage that raised them:
// "evaluation" (the model's or the library's), "inner" (the inner
// solver's) or "output" (opts.output's), ahead of the message between two
// marks; a fault of mvt_solve_sc's own carries none.  mvt_solve_caught
// reads the stage back (mvt_solve_stage_of).  mvt_solve_fail raises a
// message so marked.
function mvt_solve_fail(stage, message)
    mark = ascii(1);
    error(mark + stage + mark + message);
endfunction

// The last error raised again, marked as the stage's unless it is marked
// already (an evaluation's error that optim let through).
function mvt_solve_raise(stage)
    message = mvt_last_error();
    if part(message, 1) == ascii(1) then
        error(message);
    end
    mvt_solve_fail(stage, message);
endfunction

// The stage of an error's message and the message without it (stage ""
// for an unmarked one).
function [stage, message] = mvt_solve_stage_of(message)
    stage = "";
    mark = ascii(1);
    if part(message, 1) <> mark then
        return
    end
    at = strindex(message, mark);
    stage = part(message, 2:at(2) - 1);
    message = part(message, at(2) + 1:length(message));
endfunction

// The model registered with the library (opts.functions(1)), its errors
// the evaluation's.
function mvt_solve_register(pb)
    try
        mvt_register(pb.setf, pb.entries);
    catch
        mvt_solve_raise("evaluation");
    end
endfunction

// The evaluations, their errors marked as the evaluation's.  The
// trajectory x is asked of the evaluation only when the caller asks for
// it.
function [FI, g, x] = mvt_solve_J(cost, u)
    Jfun = cost(1);
    try
        if argn(1) < 3 then
            [FI, g] = Jfun(u, cost(2), cost(3), cost(4), cost(5), cost(6), cost(7));
        else
            [FI, g, x] = Jfun(u, cost(2), cost(3), cost(4), cost(5), cost(6), cost(7));
        end
    catch
        mvt_solve_raise("evaluation");
    end
endfunction

function [Th, x] = mvt_solve_T(Tfun, u, x0, xmin, xmax, alpha)
    try
        [Th, x] = Tfun(u, x0, xmin, xmax, alpha);
    catch
        mvt_solve_raise("evaluation");
    end
endfunction

// The first controls whose cost or gradient is not finite: at, or u when
// at is empty and (FI, g) is not finite.
function at = mvt_solve_first_nonfinite(at, u, FI, g)
    if isempty(at) & ~mvt_solve_finite(FI, g) then
        at = u;
    end
endfunction

// A cost and gradient that L-BFGS-B and optim can work with.
function ok = mvt_solve_finite(FI, g)
    ok = abs(FI) < %inf & and(abs(g) < %inf);
endfunction

// A smooth cost near the trajectory x that reads every derivative of the
// model: the objective plus (1/2) sum ((x+ - x)/alpha - 1)^2 over every
// state of every step, from lower bounds one scale above x (equal upper
// ones: always active nearby, so the penalty has none of the kinks that
// central differences do not follow, and the adjoint carries f_x).
function cost = mvt_solve_smooth_cost(Jfun, x0, x, a)
    cost = list(Jfun, x0, x + a, x + a, a(:, 1), 1, zeros(2 * size(x, 1), 1));
endfunction

// Whether the gradient of cost at u agrees with central differences of it
// along one fixed direction inside the control bounds: [ok, slope g'd,
// difference, evaluations].  A wrong derivative of the model shows here
// even where the wrong gradient vanishes.  The differences follow the
// step rule of mvt_difference_steps from the step 1e-6 max(1, max |u|):
// on unstable dynamics the cost is far from linear at that step, and a
// right gradient agrees with a smaller one.
function [ok, slope, difference, evaluations] = mvt_solve_gradient_agrees(cost, u, opts)
    d = matrix(sin(1:size(u, "*")), size(u));
    d(u <= opts.umin | u >= opts.umax) = 0;
    slope = 0;
    difference = 0;
    ok = %t;
    evaluations = 0;
    if norm(d(:)) == 0 then
        return
    end
    d = d / norm(d(:));
    [J, g] = mvt_solve_J(cost, u);
    slope = g(:)' * d(:);
    t = 1e-6 * max(1, max(abs(u)));
    [difference, ok, tried] = mvt_difference_steps(mvt_solve_cost_along, list(cost, u, d), 0, slope, t, 1e-3, ..
        0, 1e3);
    evaluations = 1 + 2 * tried;
endfunction

// The cost at the controls u moved by t along d (the context).
function FI = mvt_solve_cost_along(context, t)
    [cost, u, d] = context(:);
    FI = mvt_solve_J(cost, u + t * d);
endfunction

// The message of a gradient that does not match the cost.
function message = mvt_solve_wrong_gradient(fname, slope, difference)
    message = msprintf("%s: The gradient does not match the cost: along a test direction its slope is " + ..
        "%.6g where central differences of the cost give %.6g. The model''s derivatives may be wrong: " + ..
        "check them with mvt_check_sc.", fname, slope, difference);
endfunction

// A derivative that does not match its function can look stationary, stop
// every line search, or hold the state off its bounds: checked before any
// of these ends the solve.
// s.gradient_evaluations: the evaluations it took.
function s = mvt_solve_stop_wrong_gradient(pb, s)
    [agrees, slope, difference, evaluations] = mvt_solve_gradient_agrees(mvt_solve_smooth_cost(pb.Jfun, ..
        pb.x0, s.x, pb.a), s.u, pb.opts);
    s.gradient_evaluations = evaluations;
    // Differences that are not numbers: the model fails near the point
    // (the line search's message names it), no verdict on derivatives.
    s.gradient_tested = abs(difference) < %inf;
    if ~agrees & s.gradient_tested then
        s = mvt_solve_end(s, pb.status.failed, mvt_solve_wrong_gradient(pb.fname, slope, difference));
    end
endfunction

// The sentence said of a point whose reduced Hessian was not positive
// definite, "" otherwise.
function note = mvt_solve_curvature_note(indefinite)
    note = "";
    if indefinite then
        note = " The reduced Hessian is not positive definite at this point: it may be a saddle point or " + ..
            "a maximum, not a minimum.";
    end
endfunction

function s = mvt_solve_end(s, status, message)
    s.status = status;
    s.message = message;
    s.done = %t;
endfunction

// An error raised during the solve: "failed" with what the evaluation,
// the inner solver or opts.output said (the stage of the error, see
// mvt_solve_fail); a fault of this function is raised again once the work
// storage is released.
function s = mvt_solve_caught(pb, s, reason)
    fname = pb.fname;
    [stage, reason] = mvt_solve_stage_of(reason);
    if stage == "" then
        mvt_release(pb.washup);
        error(msprintf("%s: Internal error: %s", fname, reason));
    end
    select stage
    case "inner" then
        message = msprintf("%s: The inner solver failed: %s", fname, reason);
    case "output" then
        message = msprintf("%s: opts.output failed: %s", fname, reason);
    else
        model = mvt_model_failure(pb.names, reason);
        if model <> "" then
            reason = reason + "; " + model;
        end
        message = msprintf("%s: Evaluation failed: %s", fname, reason);
    end
    s = mvt_solve_end(s, pb.status.failed, message);
endfunction

// One run of mvt_ipm_sc on the problem from the controls u, with the
// gradient test where its iterations stall unless a run of this solve
// made it already.  mvt_solve_ipm_test is the test's record
// (mvt_solve_ipm_test_start), which mvt_solve_ipm_stalled, called by
// mvt_ipm_sc, reads in this function's frame and updates there.
function [r, mvt_solve_ipm_test] = mvt_solve_ipm_run(pb, u, tol, hessian, iterations, mvt_solve_ipm_test)
    settings = mvt_solve_ipm_settings(pb.opts);
    settings.tol = tol;
    settings.max_iter = iterations;
    settings.hessian = hessian;
    // "notify" speaks at the end only, as mvt_solve_sc does.
    settings.display = pb.display;
    if pb.display == "notify" then
        settings.display = "off";
    end
    settings.stall = [];
    if ~mvt_solve_ipm_test.tested then
        settings.stall = mvt_solve_ipm_stalled;
    end
    r = mvt_ipm_sc(pb.entries, pb.x0, pb.xmin, pb.xmax, pb.alpha, u, settings);
endfunction

// The names of the statuses that a solve ends with, and "running", that
// of the iterations before the last in what opts.output sees: one field
// each, the field's name the status's with "_" for "-".  The names are the
// host's (the interior point's statuses; "al" ends with the same).
function names = mvt_solve_statuses()
    if ~isdef("mvt_model_sc") then
        error(msprintf("%s: mvt_model_sc is not defined (cleared by clearfun?): load the toolbox again.", ..
            "mvt_solve_sc"));
    end
    statuses = mvt_status_names();
    if ~or(statuses == "running") then
        statuses($ + 1) = "running";
    end
    names = struct();
    for status = statuses
        names(strsubst(status, "-", "_")) = status;
    end
endfunction

// The method's functions: start, the state it adds to that of
// mvt_solve_start (and the header of its log); run, its iterations from
// there to the end (the status, the message and the point), an error
// raised in them caught there by mvt_solve_caught, where the state of the
// iteration that raised it is at hand; details, its own fields of info.
function [start, run, details] = mvt_solve_method(method)
    select method
    case "ipm" then
        start = mvt_solve_ipm_start;
        run = mvt_solve_ipm;
        details = mvt_solve_ipm_info;
    case "al" then
        start = mvt_solve_al_start;
        run = mvt_solve_al;
        details = mvt_solve_al_info;
    end
endfunction

// What every solve holds before its first iteration: the point (the first
// controls within their bounds), the multipliers of the state bounds, the
// iterations and evaluations so far, and the status it has reached: the
// limit of iterations until it ends otherwise.
function s = mvt_solve_start(pb, u0)
    s = struct();
    s.u = min(max(u0, pb.opts.umin), pb.opts.umax);
    s.x = [];
    s.J = %nan;
    s.FI = %nan;
    s.mu_sup = zeros(pb.N, pb.T + 1);
    s.mu_inf = zeros(pb.N, pb.T + 1);
    s.status = pb.status.iteration_limit;
    s.message = "";
    s.done = %f;
    s.viol = %inf;
    s.gap = %inf;
    s.iterations = 0;
    s.evaluations = 0;
endfunction

// info of the solve, at its end: the fields of both methods, then those of
// the method (details).
function info = mvt_solve_info(pb, s, details, started)
    info = struct();
    info.message = s.message;
    info.method = pb.opts.method;
    info.iterations = s.iterations;
    info.violation = s.viol;
    info.gap = s.gap;
    info.mu_sup = s.mu_sup;
    info.mu_inf = s.mu_inf;
    info.evaluations = s.evaluations;
    info.derived = pb.derived;
    own = details(pb, s);
    for field = fieldnames(own)'
        info(field) = own(field);
    end
    info.time = etime(clock(), started);
endfunction

// OutputFcn and PlotFcns, Scilab's stop = f(x, optimValues, state) with
// x the controls: the functions of watch (mvt_solve_options) called with
// the state "init" before the first iteration, "iter" after each and
// "done" at the end; optimValues has optimset's fields funccount (the
// evaluations so far, %nan under "ipm", which does not count them per
// iteration), fval (the objective), iteration and procedure (""), and the
// solve's violation and mu (the barrier parameter under "ipm", %nan
// under "al").  A stop of %t from OutputFcn stops the solve as opts.output
// does.  stop is %t or %f, or the first other value returned.
function stop = mvt_solve_watch_call(watch, u, it, state)
    stop = %f;
    if state == "iter" & ~isequal(watch.output, []) then
        output = watch.output;
        stop = output(it);
        if type(stop) <> 4 | size(stop, "*") <> 1 then
            return
        end
    end
    mu = %nan;
    if isfield(it, "mu") then
        mu = it.mu;
    end
    count = %nan;
    if isfield(it, "evaluations") then
        count = it.evaluations;
    end
    values = struct("funccount", count, "fval", it.objective, "iteration", it.iteration, "procedure", "", ..
        "violation", it.violation, "mu", mu);
    for i = 1:size(watch.outputs)
        f = watch.outputs(i);
        said = f(u, values, state);
        if type(said) <> 4 | size(said, "*") <> 1 then
            error(msprintf("OutputFcn(%d) returned a %s: %%t or %%f expected.", i, typeof(said)));
        end
        stop = stop | said;
    end
    for i = 1:size(watch.plots)
        f = watch.plots(i);
        f(u, values, state);
    end
endfunction

// opts.output of a solve with OutputFcn or PlotFcns: list(f, watch), which
// both methods call as f(it, watch) (mvt_ipm_sc's form of a callback with
// its data), f mvt_solve_watch_iteration and watch the solve's with
// mvt_solve_watch_call in its field call: under "ipm" the host calls f
// without the scopes of mvt_solve_sc, where that local function is.
function output = mvt_solve_watch_output(watch)
    watch.call = mvt_solve_watch_call;
    output = list(mvt_solve_watch_iteration, watch);
endfunction

// The state "iter" of the watch, called with each iteration.
function stop = mvt_solve_watch_iteration(it, watch)
    call = watch.call;
    stop = call(watch, it.u, it, "iter");
endfunction

// The state "init" at the first controls, its objective and violation
// evaluated once, before the first iteration; an error of the functions
// called ends the solve "failed", as one of opts.output does.
function s = mvt_solve_watch_start(pb, s)
    if isequal(pb.watch, []) then
        return
    end
    try
        [Th, x] = mvt_solve_T(pb.Tfun, s.u, pb.x0, pb.xmin, pb.xmax, pb.alpha);
        J = mvt_solve_J(pb.objective, s.u);
        it = struct("method", pb.opts.method, "iteration", 0, "objective", J, "violation", max([0; Th(:)]), ..
            "evaluations", 1, "u", s.u, "x", x, "status", pb.status.running);
        try
            mvt_solve_watch_call(pb.watch, s.u, it, "init");
        catch
            mvt_solve_raise("output");
        end
    catch
        s = mvt_solve_caught(pb, s, mvt_last_error());
    end
endfunction

// The state "done" at the end of the solve, at the point returned.
function s = mvt_solve_watch_end(pb, s)
    if isequal(pb.watch, []) then
        return
    end
    it = struct("method", pb.opts.method, "iteration", s.iterations, "objective", s.J, "violation", s.viol, ..
        "evaluations", s.evaluations, "u", s.u, "x", s.x, "status", s.status);
    try
        mvt_solve_watch_call(pb.watch, s.u, it, "done");
    catch
        if s.status <> pb.status.failed then
            s = mvt_solve_end(s, pb.status.failed, msprintf("%s: opts.output failed: %s", pb.fname, ..
                mvt_last_error()));
        end
    end
endfunction

function [u, x, J, status, hist, info] = mvt_solve_sc(names, x0, xmin, xmax, alpha, u0, opts)
    // mvt_solve_sc: solver of a state-constrained discrete-time
    // optimal-control problem.  opts.method "ipm" (the default) is a
    // primal-dual interior point on the whole trajectory, its Newton steps
    // by a Riccati recursion (mvt_ipm_sc); "al" an augmented Lagrangian
    // built on mvt_setf_sc, mvt_J_sc, mvt_T_sc and mvt_washup_sc.
    //
    //   [u, x, J, status, hist, info] = mvt_solve_sc(names, x0, xmin, xmax, alpha, u0 [, opts])
    //
    // names      1x8 strings, the model functions in the order of mvt_setf_sc:
    //            L, L_u, L_x, f, f_u, f_x, phi, phi_x; or a
    //            list of 8 entries, each a name or list("name", p1, ...):
    //            that function is called with (u, x, k, p1, ...), or
    //            (x, k, p1, ...) for phi and phi_x (a linked routine gets
    //            one real vector p1 through its second signature); "" for a
    //            derivative not given, or L, f and phi alone (1x3 or a list
    //            of 3): the missing ones are derived (mvt_derive_sc)
    // x0  N finite values, the initial state, within the bounds of step 0
    // xmin    N x (T+1) lower bounds, column k+1 for step k
    // xmax    N x (T+1) upper bounds, nowhere below xmin
    // alpha      N positive scales of the state components
    // u0         C x T finite first control sequence
    // opts       optional struct; every field is optional (see mvt_solve_defaults)
    //
    // u          C x T controls found
    // x          N x (T+1) trajectory of u
    // J          the objective sum L + phi at u, without any penalty
    // status     "converged", "precision-limit", "iteration-limit",
    //            "infeasible", "unbounded", "stopped" or "failed"
    // hist       one row per iteration: iteration, objective, violation,
    //            then the method's own columns
    // info       struct: message, method, iterations, violation, gap,
    //            mu_sup, mu_inf, evaluations, derived (a field per derived
    //            role: "complex step" or "central differences"), time, then the method's own
    //            fields
    //
    // Both methods give the same result: the help page of mvt_solve_sc
    // (docs/reference.md) says what each status, column and field means.

    rhs = argn(2);
    if rhs < 6 | rhs > 7 then
        error(msprintf("%s: Wrong number of input arguments: %d to %d expected.", "mvt_solve_sc", 6, 7));
    end
    if rhs < 7 then
        opts = struct();
    end
    pb = mvt_solve_problem(names, x0, xmin, xmax, alpha, u0, opts);
    started = clock();
    [start, run, details] = mvt_solve_method(pb.opts.method);
    s = start(pb, mvt_solve_start(pb, u0));
    try
        mvt_solve_register(pb);
    catch
        s = mvt_solve_caught(pb, s, mvt_last_error());
    end
    if ~s.done then
        s = mvt_solve_watch_start(pb, s);
    end
    if ~s.done then
        s = run(pb, s);
    end
    released = mvt_release(pb.washup);
    if released <> "" & s.status <> pb.status.failed then
        s = mvt_solve_end(s, pb.status.failed, msprintf("%s: Evaluation failed: %s", pb.fname, released));
    end
    s = mvt_solve_watch_end(pb, s);
    if or(pb.display == ["final", "iter"]) | (pb.display == "notify" & s.status <> pb.status.converged) then
        mprintf("%s\n", s.message);
    end
    u = s.u;
    x = s.x;
    J = s.J;
    status = s.status;
    hist = s.hist;
    info = mvt_solve_info(pb, s, details, started);
endfunction
