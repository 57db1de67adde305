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
    all = isdef("mvt_model_sc");
    for i = 1:8
        if ~all then
            return
        end
        all = mvt_model_sc(names(i)) == "routine";
    end
endfunction

// What each model name stands for (mvt_model_sc): "function", "routine"
// or "".
function kinds = mvt_solve_kinds(names)
    kinds = emptystr(1, 8);
    if ~isdef("mvt_model_sc") then
        return
    end
    for i = 1:8
        kinds(i) = mvt_model_sc(names(i));
    end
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
function mvt_solve_check_values(init_etat, etatinf, etatsup, u0)
    fname = "mvt_solve_sc";
    at = find(~(abs(init_etat) < %inf), 1);
    if at <> [] then
        error(msprintf("%s: Wrong value for input argument #%d: init_etat(%d), state %d at step 0, is %s; " + ..
            "finite values expected.", fname, 2, at, at, mvt_solve_nonfinite(init_etat(at))));
    end
    at = find(~(abs(u0) < %inf), 1);
    if at <> [] then
        [i, k] = ind2sub(size(u0), at);
        error(msprintf("%s: Wrong value for input argument #%d: u0(%d, %d), control %d at step %d, is %s; " + ..
            "finite values expected.", fname, 6, i, k, i, k - 1, mvt_solve_nonfinite(u0(at))));
    end
    bounds = list(etatinf, etatsup);
    what = ["etatinf", "etatsup"];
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
    at = find(etatinf > etatsup, 1);
    if at <> [] then
        [i, k] = ind2sub(size(etatinf), at);
        error(msprintf("%s: Wrong value for input arguments #%d and #%d: etatinf(%d, %d) = %.10g is above " + ..
            "etatsup(%d, %d) = %.10g: the bounds of state %d at step %d are crossed.", fname, 3, 4, i, k, ..
            etatinf(at), i, k, etatsup(at), i, k - 1));
    end
    at = find(init_etat < etatinf(:, 1) | init_etat > etatsup(:, 1), 1);
    if at <> [] then
        error(msprintf("%s: Wrong value for input argument #%d: init_etat(%d) = %.10g lies outside " + ..
            "[%.10g, %.10g], the bounds of state %d at step 0.", fname, 2, at, init_etat(at), ..
            etatinf(at, 1), etatsup(at, 1), at));
    end
endfunction

// Cost and gradient for optim; counts the evaluations.
function [f, g, ind] = mvt_solve_cost(u, ind, Jfun, init_etat, inf_s, sup_s, alpha, c, p)
    global mvt_solve_evaluations
    mvt_solve_evaluations = mvt_solve_evaluations + 1;
    [f, g] = mvt_solve_J(list(Jfun, init_etat, inf_s, sup_s, alpha, c, p), u);
endfunction

// The evaluations: an error raised in one of them is the evaluation's
// (the model's or the library's), told apart from one of the inner solver
// ("inner") and from a fault of this function ("") by the global
// mvt_solve_stage.
// The first controls of an outer iteration whose cost or gradient is not
// finite are kept in the global mvt_solve_nonfinite_at.  The trajectory x
// is asked of the evaluation only when the caller asks for it.
function [FI, g, x] = mvt_solve_J(cost, u)
    global mvt_solve_stage mvt_solve_nonfinite_at
    before = mvt_solve_stage;
    mvt_solve_stage = "evaluation";
    Jfun = cost(1);
    if argn(1) < 3 then
        [FI, g] = Jfun(u, cost(2), cost(3), cost(4), cost(5), cost(6), cost(7));
    else
        [FI, g, x] = Jfun(u, cost(2), cost(3), cost(4), cost(5), cost(6), cost(7));
    end
    mvt_solve_stage = before;
    if mvt_solve_nonfinite_at == [] & ~mvt_solve_finite(FI, g) then
        mvt_solve_nonfinite_at = u;
    end
endfunction

function [Th, x] = mvt_solve_T(Tfun, u, init_etat, etatinf, etatsup, alpha)
    global mvt_solve_stage
    before = mvt_solve_stage;
    mvt_solve_stage = "evaluation";
    [Th, x] = Tfun(u, init_etat, etatinf, etatsup, alpha);
    mvt_solve_stage = before;
endfunction

// One step of L-BFGS-B, marked as the inner solver's.
function [x, task, state] = mvt_solve_lbfgsb_step(x, f, g, lo, hi, task, state)
    global mvt_solve_stage
    before = mvt_solve_stage;
    mvt_solve_stage = "inner";
    [x, task, state] = mvt_lbfgsb_sc(x, f, g, lo, hi, task, state);
    mvt_solve_stage = before;
endfunction

// Largest projected-gradient component of g at u within [lo, hi], and the
// Euclidean norm of the projected gradient.
function [r, r2] = mvt_solve_projected(u, g, lo, hi)
    step = min(max(u - g, lo), hi) - u;
    r = max(abs(step));
    r2 = norm(step(:));
endfunction

// A cost and gradient that L-BFGS-B and optim can work with.
function ok = mvt_solve_finite(FI, g)
    ok = abs(FI) < %inf & and(abs(g) < %inf);
endfunction

// The record of how an inner solve that ended at u with gradient g went:
// its projected gradient (largest component pg, norm pg2), the threshold
// it was held to, whether it met it, whether it stopped short of it (the
// iteration limit, or L-BFGS-B's line search or its own tests twice:
// stuck), whether a cost or gradient was NaN or infinite, and an estimate
// of the curvature along its last step (s'y / s's, %nan when unknown).
function r = mvt_solve_inner_result(u, g, opts, limit, limited, stuck, nonfinite, curv)
    [pg, pg2] = mvt_solve_projected(u, g, opts.umin, opts.umax);
    r = struct("pg", pg, "pg2", pg2, "limit", limit, "stationary", pg <= limit & ~nonfinite, ..
        "limited", limited, "stuck", stuck, "nonfinite", nonfinite, "curv", curv);
endfunction

// What a step along the projected gradient of (FI, g) at u could still
// gain, (g's)^2 / (2 s'Hs) with the curvature s'Hs measured by one
// evaluation a short way along s; %inf when that curvature is not positive.
function [left, evaluated] = mvt_solve_gain_left(cost, u, FI, g, opts)
    s = min(max(u - g, opts.umin), opts.umax) - u;
    left = 0;
    evaluated = 0;
    if max(abs(s)) == 0 then
        return
    end
    t = 1e-6 * max(1, max(abs(u))) / max(abs(s));
    [f_t, g_t] = mvt_solve_J(cost, u + t * s);
    evaluated = 1;
    curv = ((g_t(:) - g(:))' * s(:)) / t;
    left = %inf;
    if curv > 0 then
        left = (g(:)' * s(:))^2 / (2 * curv);
    end
endfunction

// Curvature along the step from (u0, g0) to (u1, g1).
function curv = mvt_solve_curvature(u0, g0, u1, g1)
    s = u1(:) - u0(:);
    curv = %nan;
    if s' * s > 0 then
        curv = ((g1(:) - g0(:))' * s) / (s' * s);
    end
endfunction

// One inner solve with L-BFGS-B from u: the best accepted controls, their
// penalised cost, the iterations and evaluations it took and how it ended
// (mvt_solve_inner_result).  state carries the curvature pairs from one
// solve to the next ([] for none).  A stop of L-BFGS-B's own (no decrease,
// or a failed line search) away from the threshold starts it again once
// from the same point without its pairs; after a second one the solve
// counts as stationary when what is left to gain along the projected
// gradient is at the rounding level of the cost, and is stuck otherwise.
function [u, FI, iters, evals, result, state] = mvt_solve_lbfgsb(cost, u, opts, state, tol)
    limited = %f;
    stuck = %f;
    restarted = %f;
    limit = tol * cost(8);
    max_evals = 4 * opts.max_inner;
    iters = 0;
    [FI, g] = mvt_solve_J(cost, u);
    evals = 1;
    result = mvt_solve_inner_result(u, g, opts, limit, %f, %f, ~mvt_solve_finite(FI, g), %nan);
    if result.nonfinite | result.stationary then
        return
    end
    if state == [] | ~opts.warm then
        [x, task, state] = mvt_solve_lbfgsb_step(u, FI, g, opts.umin, opts.umax, "START", [opts.memory; 10; 0]);
    end
    g_accepted = g;
    u_before = u;
    g_before = g;
    x = u;
    f = FI;
    task = "FG_START";
    nonfinite = %f;
    while %t
        [x, task, state] = mvt_solve_lbfgsb_step(x, f, g, opts.umin, opts.umax, task, state);
        head = part(task, 1:2);
        if head == "FG" then
            if evals >= max_evals then
                limited = %t;
                break
            end
            [f, g] = mvt_solve_J(cost, x);
            evals = evals + 1;
            if ~mvt_solve_finite(f, g) then
                // Nothing L-BFGS-B can use: the solve ends at u.
                nonfinite = %t;
                break
            end
        elseif task == "NEW_X" then
            iters = iters + 1;
            u_before = u;
            g_before = g_accepted;
            u = x;
            FI = f;
            g_accepted = g;
            pg = mvt_solve_projected(x, g, opts.umin, opts.umax);
            if pg <= limit then
                break
            end
            if iters >= opts.max_inner then
                limited = %t;
                break
            end
        else
            if part(task, 1:5) == "ERROR" then
                global mvt_solve_stage
                mvt_solve_stage = "inner";
                error(msprintf("L-BFGS-B refused the problem: %s", task));
            end
            [pg, pg2] = mvt_solve_projected(u, g_accepted, opts.umin, opts.umax);
            if restarted | ~(pg > limit) then
                // At the rounding level of the cost when a step along the
                // projected gradient could gain no more than its rounding;
                // stuck otherwise.
                stuck = pg > limit;
                if stuck then
                    [left, evaluated] = mvt_solve_gain_left(cost, u, FI, g_accepted, opts);
                    evals = evals + evaluated;
                    stuck = ~(left <= 1e3 * %eps * max(1, abs(FI)));
                end
                if ~stuck then
                    limit = max(limit, pg);
                end
                break
            end
            // Away from stationarity, the curvature pairs (of earlier inner
            // solves, or of a far part of this one) may be what stops it:
            // once, start again from u without them.
            restarted = %t;
            [x, task, state] = mvt_solve_lbfgsb_step(u, FI, g_accepted, opts.umin, opts.umax, "START", [opts.memory; 10; 0]);
            x = u;
            f = FI;
            g = g_accepted;
            task = "FG_START";
        end
    end
    curv = mvt_solve_curvature(u_before, g_before, u, g_accepted);
    result = mvt_solve_inner_result(u, g_accepted, opts, limit, limited, stuck, nonfinite, curv);
endfunction

// One inner solve with optim from u, held to the same threshold as
// L-BFGS-B: stationary when the projected gradient of the returned point
// is within it, whatever optim's own tests said.
function [u, FI, iters, evals, result] = mvt_solve_optim(cost, u, opts, inside_min, inside_max, bounded)
    global mvt_solve_evaluations
    before = mvt_solve_evaluations;
    limit = opts.inner_tol * cost(8);
    [FI, g] = mvt_solve_J(cost, u);
    mvt_solve_evaluations = mvt_solve_evaluations + 1;
    if ~mvt_solve_finite(FI, g) then
        iters = 0;
        evals = 1;
        result = mvt_solve_inner_result(u, g, opts, limit, %f, %f, %t, %nan);
        return
    end
    args = list(mvt_solve_cost, cost(1), cost(2), cost(3), cost(4), cost(5), cost(6), cost(7));
    global mvt_solve_stage
    mvt_solve_stage = "inner";
    if bounded then
        // optim's bounded quasi-Newton stops at once when it starts with a
        // control exactly on a bound: start a hair inside.
        u = min(max(u, inside_min), inside_max);
        [FI, u, g] = optim(args, "b", opts.umin, opts.umax, u, "qn", "ar", 4 * opts.max_inner, ..
            opts.max_inner, opts.inner_tol);
        iters = %nan;
        limited = %f;
    else
        [FI, u, g, work, iters] = optim(args, u, "qn", "ar", 4 * opts.max_inner, opts.max_inner, opts.inner_tol);
        limited = iters >= opts.max_inner;
    end
    mvt_solve_stage = "";
    g = matrix(g, size(u));
    evals = mvt_solve_evaluations - before;
    // optim's own stop, like L-BFGS-B's, is stationary within 1000 times
    // the threshold (the rounding level of the cost).
    [pg, pg2] = mvt_solve_projected(u, g, opts.umin, opts.umax);
    if pg <= 1e3 * limit then
        limit = max(limit, pg);
    end
    result = mvt_solve_inner_result(u, g, opts, limit, %f, %f, ~mvt_solve_finite(FI, g), %nan);
    // optim does not say why it stopped with bounds: short of the
    // threshold, the limit is the likely reason.
    result.limited = ~result.stationary & (bounded | limited);
    // Without bounds, a stop short of the threshold and of the iteration
    // limit is one of optim's own tests (its line search, steps too small),
    // as a wrong derivative causes: stuck, as for L-BFGS-B, unless what is
    // left to gain along the projected gradient is at the rounding level
    // of the cost.
    if ~result.stationary & ~result.limited & ~result.nonfinite then
        [left, evaluated] = mvt_solve_gain_left(cost, u, FI, g, opts);
        evals = evals + evaluated;
        result.stuck = ~(left <= 1e3 * %eps * max(1, abs(FI)));
        if ~result.stuck then
            result.limit = max(limit, pg);
            result.stationary = %t;
        end
    end
endfunction

// Largest violation of the scaled bound values g and largest shift
// min(-g, mu/c) of a bound that holds under the multipliers mu.
function [viol, shift] = mvt_solve_measure(g, mu, c)
    if or(isnan(g)) then
        viol = %inf;
        shift = %inf;
        return
    end
    viol = max([0; g(:)]);
    s = min(-g, mu / c);
    shift = max([0; s(:)]);
endfunction

// Estimated relative cost gap: the duality term |sum mu g| over the bound
// values that are numbers (an infinite bound, g = -Inf, adds nothing; a NaN
// or +Inf makes it infinite), and no less than what the inner solve's
// stationarity allows: the cost still to gain along its projected gradient
// is about |pg|^2 / (2 curv) with the curvature of its last step.  Unknown
// (infinite) where the penalty's rounding noise, noise, passes a million
// times the stationarity threshold: there the penalised cost is
// numerically singular, and its "stationary" points mean nothing.
function gap = mvt_solve_gap(mu, g, J, inner, noise, threshold)
    if or(isnan(g)) | or(g == %inf) | ~(abs(J) < %inf) | noise > 1e6 * threshold then
        gap = %inf;
        return
    end
    finite = g > -%inf;
    dual = abs(sum(mu(finite) .* g(finite)));
    left = 0;
    if inner.curv > 0 then
        left = inner.pg2^2 / (2 * inner.curv);
    end
    gap = max(dual, left) / max(1, abs(J));
endfunction

// How far the rounding of a state of the trajectory x moves the gradient
// of the penalty with coefficient c: about c eps |x| / alpha^2.
function noise = mvt_solve_noise(x, c, alpha)
    states = x(:);
    noise = c * %eps * max([1; abs(states(abs(states) < %inf))]) / min(alpha)^2;
endfunction

// Scaled rounding level of the bound values of the trajectory x.
function level = mvt_solve_rounding(x, etatinf, etatsup, alpha)
    x = x(:);
    etatinf = etatinf(:);
    etatsup = etatsup(:);
    finite = [abs(x(abs(x) < %inf)); abs(etatinf(abs(etatinf) < %inf)); abs(etatsup(abs(etatsup) < %inf))];
    level = 100 * %eps * max([1; finite]) / min(alpha);
endfunction

// The value of model function m of names (in the order of mvt_setf_sc) at
// (u, x, k), as the library would run it, or [] when it cannot be run.
function v = mvt_solve_model_value(entries, m, u, x, k)
    try
        v = mvt_model_run(entries, m, u, x, k);
    catch
        v = [];
    end
    if type(v) <> 1 then
        v = [];
    end
endfunction

// Where along the trajectory x of u a model function first returned NaN
// (or, with infinite, an infinite value too): "name (role) returned Nan at
// step k", or "" when none did.  The values come first (f step by step,
// then L and phi), then the derivatives.  Run only after a failure.
function text = mvt_solve_nonfinite_source(names, entries, u, x, infinite)
    text = "";
    if ~isdef("mvt_model_sc") then
        return
    end
    what = mvt_model_roles();
    T = size(u, 2);
    for m = [4, 1, 7, 2, 3, 5, 6, 8]
        steps = 0:T - 1;
        if m >= 7 then
            steps = T;
        end
        for k = steps
            uk = [];
            if k < T then
                uk = u(:, k + 1);
            end
            if ~and(abs([uk; x(:, k + 1)]) < %inf) then
                continue  // the value in comes from elsewhere
            end
            v = mvt_solve_model_value(entries, m, uk, x(:, k + 1), k);
            bad = find(isnan(v) | (infinite & abs(v) == %inf), 1);
            if bad <> [] then
                text = msprintf("%s (%s) returned %s at step %d", names(m), what(m), ..
                    mvt_solve_nonfinite(v(bad)), k);
                return
            end
        end
    end
endfunction

// A smooth cost near the trajectory x that reads every derivative of the
// model: the objective plus (1/2) sum ((x+ - x)/alpha - 1)^2 over every
// state of every step, from lower bounds one scale above x (equal upper
// ones: always active nearby, so the penalty has none of the kinks that
// central differences do not follow, and the adjoint carries f_x).
function cost = mvt_solve_smooth_cost(Jfun, init_etat, x, a)
    cost = list(Jfun, init_etat, x + a, x + a, a(:, 1), 1, zeros(2 * size(x, 1), 1));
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

// The arguments checked, in the order of the arguments, and the problem as
// the outer iterations read it: the model names, the data, the options,
// the four evaluation functions, the control bounds nudged inside for
// optim, the loose bounds of the objective and how much to print.
function pb = mvt_solve_problem(names, init_etat, etatinf, etatsup, alpha, u0, opts)
    fname = "mvt_solve_sc";
    entries = names;
    [names, params] = mvt_model_entries(fname, entries);
    for i = 1:8
        bytes = size(ascii(names(i)), "*");
        if bytes < 1 | bytes > 24 then
            error(msprintf("%s: Wrong value for input argument #%d: names(%d) (%s): A name of 1 to 24 bytes expected.", ..
                fname, 1, i, mvt_model_roles()(i)));
        end
    end
    mvt_solve_check_real(init_etat, 2, "A real vector");
    N = size(init_etat, "*");
    if N < 1 then
        error(msprintf("%s: Wrong size for input argument #%d: A non-empty vector expected.", fname, 2));
    end
    mvt_solve_check_real(u0, 6, "A real matrix");
    [C, T] = size(u0);
    if C < 1 | T < 1 then
        error(msprintf("%s: Wrong size for input argument #%d: A non-empty matrix expected.", fname, 6));
    end
    mvt_solve_check_real(etatinf, 3, "A real matrix");
    mvt_solve_check_real(etatsup, 4, "A real matrix");
    bounds_size = size(etatinf);
    bounds_agree = bounds_size(1) == N & bounds_size(2) >= 2 & and(size(etatsup) == bounds_size);
    if bounds_agree & bounds_size(2) == C + 1 & C <> T then
        error(msprintf("%s: Wrong size for input argument #%d: A %d-by-%d matrix expected (one row per control, " + ..
            "one column per step), not its transpose.", fname, 6, T, C));
    end
    if bounds_agree & bounds_size(2) <> T + 1 then
        // Both bounds agree on the steps: u0 is the one that does not.
        error(msprintf("%s: Wrong size for input argument #%d: A %d-by-%d matrix expected (one column per step, " + ..
            "the bounds having %d columns).", fname, 6, C, bounds_size(2) - 1, bounds_size(2)));
    end
    mvt_solve_check_size(etatinf, 3, N, T + 1);
    mvt_solve_check_size(etatsup, 4, N, T + 1);
    mvt_solve_check_real(alpha, 5, "A real vector");
    if size(alpha, "*") <> N then
        error(msprintf("%s: Wrong size for input argument #%d: %d values expected.", fname, 5, N));
    end
    if ~and(alpha > 0 & alpha < %inf) then
        error(msprintf("%s: Wrong value for input argument #%d: Positive finite values expected.", fname, 5));
    end
    init_etat = init_etat(:);
    mvt_solve_check_values(init_etat, etatinf, etatsup, u0);
    opts = mvt_solve_options(opts, C, T);
    routines = mvt_solve_all_routines(names);
    if opts.memory == [] then
        opts.memory = 100;
        if routines then
            opts.memory = 20;
        end
    end
    hessian_chosen = opts.hessian == [];
    if hessian_chosen then
        opts.hessian = "bfgs";
        if routines then
            opts.hessian = "differences";
        end
    end

    pb = struct("fname", fname, "names", names, "entries", entries, "init_etat", init_etat, "etatinf", etatinf, ..
        "etatsup", etatsup, "alpha", alpha(:), "N", N, "C", C, "T", T, "opts", opts);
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
    pb.objective = list(pb.Jfun, pb.init_etat, pb.loose_inf, pb.loose_sup, pb.alpha, 1, zeros(2 * N, 1));
    // BFGS chosen for the caller gets a bounded budget: on a problem where
    // its updates cannot follow the curvature, differences take over.
    pb.bfgs_budget = %inf;
    if hessian_chosen & opts.hessian == "bfgs" then
        pb.bfgs_budget = min(opts.max_iter, 200);
    end
    pb.display = opts.display;
    if opts.quiet then
        pb.display = "off";
    end
endfunction

// The state of a solve before its first outer iteration: the point, the
// multipliers and c, what the stop rule remembers from one iteration to
// the next, and the status it has reached.
function s = mvt_solve_start(pb, u0)
    N = pb.N;
    T = pb.T;
    s = struct();
    s.u = min(max(u0, pb.opts.umin), pb.opts.umax);
    s.x = [];
    s.J = %nan;
    s.J0 = %nan;          // the objective at the first controls
    s.gJ = [];            // the objective's gradient at s.u
    s.cost = list();      // the penalised cost of the last inner solve
    s.FI = %nan;
    s.mu_sup = zeros(N, T + 1);
    s.mu_inf = zeros(N, T + 1);
    s.p = zeros(2 * N, 1);
    s.c = pb.opts.c0;
    s.hist = zeros(0, 9);
    s.status = "outer-limit";
    s.message = "";
    s.done = %f;
    s.viol = %inf;
    s.shift = %inf;
    s.gap = %inf;
    s.outer = 0;
    s.inner_limited = 0;
    s.inner_stuck = 0;
    s.raised = %f;        // c grew after the previous iteration
    s.stalled = 0;        // iterations in a row that raised c in vain
    s.previous = %inf;    // violation of the previous iteration
    s.measure_before = %inf;
    s.force_tight = %f;   // the next inner solve at opts.inner_tol
    s.lbfgsb = [];        // L-BFGS-B's curvature pairs, kept with opts.warm
    // The interior point's result (mvt_ipm_sc), before it has one.
    s.ipm = struct("dual", %nan, "gap", %nan, "control_mu_sup", [], "control_mu_inf", [], "costates", [], ..
        "iterations", 0, "value_sweeps", 0, "derivative_sweeps", 0, "hessian_sweeps", 0, "calls", zeros(1, 8));
    s.hessian = pb.opts.hessian;
endfunction

// The scale of the inner solve's gradient threshold: max(1, |J|), J the
// objective of the previous outer iteration (1 in the first), while J is
// no lower than -max(1, |J0|), J0 the objective at the first controls;
// max(1, |J0|) below.  A cost that has fallen far below its start does
// not loosen the test: a cost that decreases without bound never looks
// stationary.
function scale = mvt_solve_scale(J, J0)
    start = 1;
    if abs(J0) < %inf then
        start = max(1, abs(J0));
    end
    scale = 1;
    if abs(J) < %inf then
        scale = max(1, min(abs(J), max(J, start)));
    end
endfunction

// One outer iteration: the inner solve of the penalised cost from s.u, the
// scaled bound values g of its trajectory, the violation and the shift,
// the objective, the multipliers' update, the estimated gap and the row of
// the history.  s.inner, s.inner_tol and s.scale say how the inner solve
// went, for the stop rule.
function s = mvt_solve_outer(pb, s)
    global mvt_solve_evaluations mvt_solve_nonfinite_at
    N = pb.N;
    T = pb.T;
    opts = pb.opts;
    s.outer = s.outer + 1;
    if opts.update == "step" then
        sup_s = pb.etatsup - pb.a .* s.mu_sup / s.c;
        inf_s = pb.etatinf + pb.a .* s.mu_inf / s.c;
    else
        sup_s = pb.etatsup;
        inf_s = pb.etatinf;
    end
    started_with = 0;
    if s.outer == 1 then
        s.J0 = mvt_solve_J(pb.objective, s.u);
        started_with = 1;
    end
    s.scale = mvt_solve_scale(s.J, s.J0);
    cost = list(pb.Jfun, pb.init_etat, inf_s, sup_s, pb.alpha, s.c, s.p, s.scale);
    s.cost = cost;
    mvt_solve_nonfinite_at = [];
    s.u_start = s.u;
    if opts.inner == "lbfgsb" then
        // Loose inner solves while the violation is large, down to
        // opts.inner_tol as it vanishes or once the rest of the stop rule
        // holds.
        s.inner_tol = max(opts.inner_tol, min(1e-3, 1e-2 * s.previous));
        if s.force_tight then
            s.inner_tol = opts.inner_tol;
        end
        [s.u, s.FI, iters, evals, s.inner, s.lbfgsb] = mvt_solve_lbfgsb(cost, s.u, opts, s.lbfgsb, s.inner_tol);
        mvt_solve_evaluations = mvt_solve_evaluations + evals;
    else
        [s.u, s.FI, iters, evals, s.inner] = mvt_solve_optim(cost, s.u, opts, pb.inside_min, pb.inside_max, pb.bounded);
        s.inner_tol = opts.inner_tol;
    end
    evals = evals + started_with;
    mvt_solve_evaluations = mvt_solve_evaluations + started_with;
    s.inner_limited = s.inner_limited + bool2s(s.inner.limited);
    s.inner_stuck = s.inner_stuck + bool2s(s.inner.stuck);

    [Th, s.x] = mvt_solve_T(pb.Tfun, s.u, pb.init_etat, pb.etatinf, pb.etatsup, pb.alpha);
    g = matrix(Th, 2 * N, T + 1);
    select opts.update
    case "step" then
        mu = [s.mu_sup; s.mu_inf];
    case "shared" then
        mu = s.p * ones(1, T + 1);
    else
        mu = zeros(2 * N, T + 1);
    end
    [s.viol, s.shift] = mvt_solve_measure(g, mu, s.c);
    [s.J, s.gJ] = mvt_solve_J(pb.objective, s.u);

    // The multipliers of u, max(0, mu + c g) step by step: the first-order
    // update, made after the last inner solve too, so that they are those
    // of the result.
    mu = max(0, mu + s.c * g);
    select opts.update
    case "step" then
        s.mu_sup = mu(1:N, :);
        s.mu_inf = mu(N+1:2*N, :);
    case "shared" then
        s.p = max(0, s.p + s.c * max(g, "c"));
    end
    s.gap = mvt_solve_gap(mu, g, s.J, s.inner, mvt_solve_noise(s.x, s.c, pb.alpha), opts.inner_tol * s.scale);
    s.hist = [s.hist; s.outer, s.J, s.FI, s.viol, s.shift, s.c, iters, evals, s.gap];
endfunction

// The stop rule, after an outer iteration: s.done with the status and the
// message that end the solve, or c for the next iteration.
function s = mvt_solve_decide(pb, s)
    fname = pb.fname;
    opts = pb.opts;
    s = mvt_solve_stop_overflow(pb, s);
    if s.done then
        return
    end
    s = mvt_solve_stop_nonfinite(pb, s);
    if s.done then
        return
    end
    s = mvt_solve_stop_unbounded(pb, s);
    if s.done then
        return
    end
    inner = s.inner;
    within = s.viol <= opts.tol & s.shift <= opts.tol & s.gap <= opts.rtol & inner.stationary & ..
        abs(s.J) < %inf & abs(s.FI) < %inf;
    // Within the tolerances after a loose inner solve: once more, tight,
    // before anything else changes.
    tight = s.inner_tol <= 1e3 * opts.inner_tol;
    if within & ~tight then
        s.force_tight = %t;
        s.previous = s.viol;
        s.measure_before = max(s.viol, s.shift);
        return
    end
    // Raising c that leaves the violation where it was, again and again,
    // means that no control satisfies the bounds, when the inner solves
    // converged (or could not move from an infinite cost) and c weighs
    // enough.  A stuck inner solve whose gradient agrees with its cost is
    // at the rounding level.
    progress = s.viol <= 0.9 * s.previous & s.viol < %inf;
    weighs = s.c * s.viol^2 >= 1e-2 * max(1, abs(s.J));
    settled = inner.stationary | inner.stuck | (inner.nonfinite & s.viol == %inf);
    if s.raised & ~progress & settled & weighs then
        s.stalled = s.stalled + 1;
    else
        s.stalled = 0;
    end
    if within | inner.stuck | s.stalled >= opts.stall then
        s = mvt_solve_stop_wrong_gradient(pb, s);
        s.hist($, 8) = s.hist($, 8) + s.gradient_evaluations;
        if s.done then
            return
        end
    end
    if within then
        s = mvt_solve_end(s, "converged", msprintf("%s: Converged in %d outer iterations: largest violation " + ..
            "%.3g, estimated relative cost gap %.3g.", fname, s.outer, s.viol, s.gap));
        s = mvt_solve_note_curvature(pb, s);
        return
    end
    if s.stalled >= opts.stall then
        small = max(1e-8, mvt_solve_rounding(s.x, pb.etatinf, pb.etatsup, pb.alpha));
        if s.viol <= small then
            s = mvt_solve_end(s, "precision-limit", msprintf("%s: Stopped at the precision limit: the largest " + ..
                "violation stays at %.3g (estimated relative cost gap %.3g) while c grows to %.3g; tolerances " + ..
                "%.3g and %.3g.", fname, s.viol, s.gap, s.c, opts.tol, opts.rtol));
            s = mvt_solve_note_curvature(pb, s);
        else
            s = mvt_solve_end(s, "infeasible", msprintf("%s: The bounds cannot be met: the largest violation " + ..
                "stays at %.3g while c grows to %.3g.", fname, s.viol, s.c));
        end
        return
    end
    // At the rounding level of the states, nothing more can be had.
    if s.viol <= mvt_solve_rounding(s.x, pb.etatinf, pb.etatsup, pb.alpha) & s.shift <= opts.tol & ..
            inner.stationary & s.gap <= max(opts.rtol, 1e-13) then
        s = mvt_solve_end(s, "precision-limit", msprintf("%s: Stopped at the precision limit: the largest " + ..
            "violation %.3g is at the rounding level of the states (estimated relative cost gap %.3g); " + ..
            "tolerances %.3g and %.3g.", fname, s.viol, s.gap, opts.tol, opts.rtol));
        s = mvt_solve_note_curvature(pb, s);
        return
    end
    s.previous = s.viol;
    s = mvt_solve_raise_c(pb, s);
endfunction

function s = mvt_solve_end(s, status, message)
    s.status = status;
    s.message = message;
    s.done = %t;
endfunction

// n evaluations made by the stop rule, counted with the outer iteration's.
function s = mvt_solve_count(s, n)
    global mvt_solve_evaluations
    mvt_solve_evaluations = mvt_solve_evaluations + n;
    s.hist($, 8) = s.hist($, 8) + n;
endfunction

// Largest scaled violation of the bounds by the trajectory x (%inf for a
// state that is not a number).
function viol = mvt_solve_violation(pb, x)
    g = [(x - pb.etatsup) ./ pb.a; (pb.etatinf - x) ./ pb.a];
    viol = mvt_solve_measure(g, zeros(g), 1);
endfunction

// The interior point's test of a cost that decreases without bound: at
// controls u whose trajectory x meets the bounds (to opts.tol, or to the
// rounding of the states), J below -1e20 max(1, |J0|) (J0 at the first
// controls) or a finite control or state beyond 1e20 in magnitude.
function yes = mvt_solve_beyond(pb, J0, u, x, J, viol)
    values = [u(:); x(:)];
    yes = %f;
    if ~(abs(J) < %inf) | ~and(abs(values) < %inf) then
        return
    end
    start = 1;
    if abs(J0) < %inf then
        start = max(1, abs(J0));
    end
    level = max(pb.opts.tol, mvt_solve_rounding(x, pb.etatinf, pb.etatsup, pb.alpha));
    yes = viol <= level & (J < -1e20 * start | max(abs(values)) > 1e20);
endfunction

// "unbounded" when the point of the outer iteration passes the test of
// mvt_solve_beyond, or a point along the ray from it does.  The ray is
// tried only after an inner solve that did not end stationary, or ended
// on a cost that is not finite, without positive curvature along its last
// step: from s.u along the objective's steepest descent (projected on the
// control bounds), 1e5, 1e10, ... 1e25 times max(1, |u|) away, while the
// objective keeps falling (an evaluation each, five at most).  The point
// that passes is returned, with its penalised cost (one more evaluation).
function s = mvt_solve_stop_unbounded(pb, s)
    if ~mvt_solve_beyond(pb, s.J0, s.u, s.x, s.J, s.viol) then
        inner = s.inner;
        if inner.stationary | inner.curv > 0 then
            return
        end
        [s, found] = mvt_solve_ray(pb, s);
        if ~found then
            return
        end
    end
    s = mvt_solve_end_unbounded(pb, s);
endfunction

function s = mvt_solve_end_unbounded(pb, s)
    s = mvt_solve_end(s, "unbounded", msprintf("%s: The cost decreases without bound: J = %.3g after %d " + ..
        "outer iterations at controls as large as %.3g, largest violation %.3g.", pb.fname, s.J, s.outer, ..
        max(abs(s.u)), s.viol));
endfunction

// An inner solve whose controls went beyond 1e20, where the trajectory or
// the cost overflows (an inner solver may step that far on a cost that
// falls without bound): the ray of mvt_solve_ray from the controls it
// started from.  "unbounded" when a point of the ray passes the test of
// mvt_solve_beyond; else the values that are not finite are reported as
// the model's, by mvt_solve_stop_nonfinite.
function s = mvt_solve_stop_overflow(pb, s)
    global mvt_solve_nonfinite_at
    far = and(abs(s.u) < %inf) & max(abs(s.u)) > 1e20;
    overflowed = ~(abs(s.J) < %inf) | ~and(abs(s.x) < %inf);
    if ~far | ~overflowed then
        return
    end
    tried = mvt_solve_nonfinite_at;
    start = s;
    start.u = s.u_start;
    [start.J, start.gJ, start.x] = mvt_solve_J(pb.objective, start.u);
    start = mvt_solve_count(start, 1);
    s.hist = start.hist;
    if ~(abs(start.J) < %inf) | ~and(abs(start.x) < %inf) then
        mvt_solve_nonfinite_at = tried;
        return
    end
    start.viol = mvt_solve_violation(pb, start.x);
    [start, found] = mvt_solve_ray(pb, start);
    s.hist = start.hist;
    if found then
        s = mvt_solve_end_unbounded(pb, start);
    end
    mvt_solve_nonfinite_at = tried;
endfunction

function [s, found] = mvt_solve_ray(pb, s)
    global mvt_solve_nonfinite_at
    found = %f;
    opts = pb.opts;
    d = -s.gJ;
    if isempty(d) | ~and(abs(d) < %inf) | max(abs(d)) == 0 then
        return
    end
    d = d / max(abs(d));
    base = max(1, max(abs(s.u)));
    // Points of the ray are no controls of the solve: a value that is not
    // finite there ends the ray, not the solve.
    tried = mvt_solve_nonfinite_at;
    previous = s.J;
    evaluated = 0;
    for k = 1:5
        u = min(max(s.u + 10^(5 * k) * base * d, opts.umin), opts.umax);
        [J, g, x] = mvt_solve_J(pb.objective, u);
        evaluated = evaluated + 1;
        if ~(J < previous) then
            break
        end
        viol = mvt_solve_violation(pb, x);
        if mvt_solve_beyond(pb, s.J0, u, x, J, viol) then
            found = %t;
            s.u = u;
            s.x = x;
            s.J = J;
            s.gJ = g;
            s.viol = viol;
            s.FI = mvt_solve_J(s.cost, u);
            evaluated = evaluated + 1;
            s.hist($, 2:4) = [J, s.FI, viol];
            break
        end
        previous = J;
    end
    mvt_solve_nonfinite_at = tried;
    s = mvt_solve_count(s, evaluated);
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

// The note of mvt_solve_curvature_note added to the message of a solve
// that ends at a first-order point whose penalised cost (that of the last
// inner solve) curves down along one of two fixed directions free of the
// control bounds: a central difference of its gradient along each, with a
// step 1e-4 max(1, |u|) (4 evaluations).  Negative is below
// -1e-6 max(1, |FI|) / max(1, |u|)^2 and the rounding of the gradients: a
// cheap test, which can miss a saddle whose descent directions it does not
// try.
function s = mvt_solve_note_curvature(pb, s)
    opts = pb.opts;
    n = size(s.u, "*");
    t = 1e-4 * max(1, max(abs(s.u)));
    free = s.u - t > opts.umin & s.u + t < opts.umax;
    directions = [sin(1:n); cos(1:n)];
    evaluated = 0;
    negative = %f;
    for i = 1:2
        d = matrix(directions(i, :), size(s.u));
        d(~free) = 0;
        if norm(d(:)) == 0 then
            continue
        end
        d = d / norm(d(:));
        [up, g_up] = mvt_solve_J(s.cost, s.u + t * d);
        [down, g_down] = mvt_solve_J(s.cost, s.u - t * d);
        evaluated = evaluated + 2;
        curv = ((g_up(:) - g_down(:))' * d(:)) / (2 * t);
        rounding = 1e3 * %eps * max(norm(g_up(:)), norm(g_down(:))) / t;
        if curv < -(1e-6 * max([1, abs(up), abs(down)]) / max(1, max(abs(s.u)))^2 + rounding) then
            negative = %t;
            break
        end
    end
    s = mvt_solve_count(s, evaluated);
    s.message = s.message + mvt_solve_curvature_note(negative);
endfunction

// NaN from the model, at the point found or at a point the inner solve
// tried, or an infinite objective: nothing else can be trusted.
function s = mvt_solve_stop_nonfinite(pb, s)
    global mvt_solve_nonfinite_at
    tried = mvt_solve_nonfinite_at;
    broken = or(isnan([s.J; s.FI; s.x(:)])) | abs(s.J) == %inf;
    if ~broken & tried == [] then
        return
    end
    source = mvt_solve_nonfinite_source(pb.names, pb.entries, s.u, s.x, abs(s.J) == %inf);
    if source == "" & tried <> [] & or(tried <> s.u) then
        [Th_tried, x_tried] = mvt_solve_T(pb.Tfun, tried, pb.init_etat, pb.etatinf, pb.etatsup, pb.alpha);
        source = mvt_solve_nonfinite_source(pb.names, pb.entries, tried, x_tried, %f);
    end
    if source == "" & ~broken then
        return
    end
    if source == "" then
        source = msprintf("the objective is %s and the penalised cost %s", mvt_solve_nonfinite(s.J), ..
            mvt_solve_nonfinite(s.FI));
    end
    s = mvt_solve_end(s, "failed", msprintf("%s: The model gave a value that is not a number: %s.", pb.fname, ..
        source));
endfunction

// A derivative that does not match its function can look stationary, stop
// every line search, or hold the state off its bounds: checked before any
// of these ends the solve.
function s = mvt_solve_stop_wrong_gradient(pb, s)
    global mvt_solve_evaluations
    [agrees, slope, difference, evaluations] = mvt_solve_gradient_agrees(mvt_solve_smooth_cost(pb.Jfun, ..
        pb.init_etat, s.x, pb.a), s.u, pb.opts);
    mvt_solve_evaluations = mvt_solve_evaluations + evaluations;
    s.gradient_evaluations = evaluations;
    // Differences that are not numbers: the model fails near the point
    // (the line search's message names it), no verdict on derivatives.
    s.gradient_tested = abs(difference) < %inf;
    if ~agrees & s.gradient_tested then
        s = mvt_solve_end(s, "failed", mvt_solve_wrong_gradient(pb.fname, slope, difference));
    end
endfunction

// c for the next outer iteration: multiplied by opts.growth (up to
// opts.c_max) unless the larger of the violation and the shift fell below
// opts.decrease times its previous value; a c that would overflow ends the
// solve.
function s = mvt_solve_raise_c(pb, s)
    opts = pb.opts;
    measure = max(s.viol, s.shift);
    c_before = s.c;
    // Inf <= decrease * Inf holds: an infinite measure is no progress.
    kept = measure < %inf & measure <= opts.decrease * s.measure_before;
    if opts.update == "none" | ~kept then
        if ~(s.c * opts.growth < %inf) & s.c < opts.c_max then
            s = mvt_solve_end(s, "precision-limit", msprintf("%s: Stopped: c = %.3g cannot grow by " + ..
                "opts.growth = %.3g without overflow; largest violation %.3g, estimated relative cost gap %.3g.", ..
                pb.fname, s.c, opts.growth, s.viol, s.gap));
            return
        end
        s.c = min(s.c * opts.growth, max(opts.c_max, s.c));
    end
    s.raised = s.c > c_before;
    s.measure_before = measure;
endfunction

// The message of a solve that ran out of outer iterations.
function s = mvt_solve_out_of_iterations(pb, s)
    opts = pb.opts;
    s.message = msprintf("%s: Stopped at the limit of %d outer iterations: largest violation %.3g, " + ..
        "estimated relative cost gap %.3g, c %.3g.", pb.fname, opts.max_outer, s.viol, s.gap, s.c);
    if s.inner_limited > 0 then
        s.message = s.message + msprintf(" %d inner solves stopped at the limit of %d iterations " + ..
            "(opts.max_inner).", s.inner_limited, opts.max_inner);
    end
    if s.inner_stuck > 0 then
        s.message = s.message + msprintf(" %d inner solves stopped where the cost did not decrease as its " + ..
            "gradient predicts: if the model''s derivatives may be wrong, check them with mvt_check_sc.", ..
            s.inner_stuck);
    end
endfunction

// An error raised during the solve: "failed" with what the evaluation,
// the inner solver or opts.output said; a fault of this function is
// raised again once the work storage is released.
function s = mvt_solve_caught(pb, s, reason, stage)
    fname = pb.fname;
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
    s = mvt_solve_end(s, "failed", message);
endfunction

// The iteration as opts.output sees it; %t from it stops the solve.
function s = mvt_solve_call_output(pb, s)
    global mvt_solve_stage mvt_solve_evaluations
    if isequal(pb.opts.output, []) then
        return
    end
    if s.status == "failed" then
        return
    end
    row = s.hist($, :);
    // "running" until the iteration that ends the solve, which has its
    // status, as under "ipm".
    status = "running";
    if s.done | s.outer >= pb.opts.max_outer then
        status = s.status;
    end
    it = struct("method", "al", "iteration", s.outer, "objective", s.J, "cost", s.FI, "violation", s.viol, ..
        "shift", s.shift, "gap", s.gap, "c", row(6), "inner_iterations", row(7), "evaluations", ..
        mvt_solve_evaluations, "u", s.u, "x", s.x, "status", status);
    mvt_solve_stage = "output";
    output = pb.opts.output;
    stop = output(it);
    mvt_solve_stage = "";
    changed = find(mvt_solve_kinds(pb.names) <> pb.kinds);
    if changed <> [] then
        i = changed(1);
        s = mvt_solve_end(s, "failed", msprintf("%s: opts.output failed: it unlinked or redefined names(%d) " + ..
            "(%s) ""%s"", which the solve runs.", pb.fname, i, mvt_model_roles()(i), pb.names(i)));
    elseif type(stop) <> 4 | size(stop, "*") <> 1 then
        s = mvt_solve_end(s, "failed", msprintf("%s: opts.output returned %s: %%t or %%f expected.", pb.fname, ..
            mvt_solve_described(stop)));
    elseif stop & ~s.done then
        s = mvt_solve_end(s, "stopped", msprintf("%s: Stopped by opts.output after %d outer iterations: " + ..
            "largest violation %.3g, estimated relative cost gap %.3g.", pb.fname, s.outer, s.viol, s.gap));
    end
endfunction

function text = mvt_solve_described(v)
    if type(v) == 4 then
        text = msprintf("a %d-by-%d boolean matrix", size(v, 1), size(v, 2));
    else
        text = "a " + typeof(v);
    end
endfunction

// The line of the header and of an outer iteration, as opts.display
// asks.
function mvt_solve_show_header(pb)
    if pb.display == "iter" & pb.opts.method == "al" then
        mprintf("%5s %14s %11s %11s %10s %10s %6s %6s\n", "outer", "cost", "violation", "shift", "gap", "c", ..
            "iters", "evals");
    end
endfunction

function mvt_solve_show_iteration(pb, s)
    if pb.display <> "iter" then
        return
    end
    row = s.hist($, :);
    shown = "-";
    if ~isnan(row(7)) then
        shown = string(row(7));
    end
    mprintf("%5d %14.10g %11.3e %11.3e %10.2e %10.3g %6s %6d\n", row(1), row(2), row(4), row(5), row(9), ..
        row(6), shown, row(8));
endfunction

// The interior-point method (mvt_ipm_sc) from s.u: the whole trajectory
// at once.  The point it returns is then simulated as the library
// simulates it: x is the trajectory of u, J its objective and the
// violation that of x; the gap is the solver's duality gap (an upper
// bound of the cost's distance to the optimum where the problem is
// convex); a violation beyond opts.tol is never called converged.
function s = mvt_solve_ipm(pb, s)
    global mvt_solve_stage

    opts = pb.opts;
    display = find(pb.display == ["off", "final", "iter"]) - 1;
    mvt_solve_stage = "inner";
    // Its tolerance serves both of ours, with room: the last iterations
    // of a Newton method are cheap.
    tol = min(opts.tol, opts.rtol) / 20;
    hessian = opts.hessian;
    mvt_solve_ipm_stall_start(pb);
    r = mvt_solve_ipm_run(pb, s.u, tol, hessian, min(opts.max_iter, pb.bfgs_budget));
    // Again with differences only within what is left of max_iter: a BFGS
    // run that spent it all ends the solve at its own last point.
    if pb.bfgs_budget < %inf & r.failure == [] & r.output_failure == "" & ~r.stall_stopped & ..
            r.stall_failure == "" & or(r.status == ["iteration-limit", "failed"]) & r.iterations < opts.max_iter then
        if display == 2 then
            mprintf("%s: BFGS did not converge in %d iterations (%s): again with differences.\n", pb.fname, ..
                r.iterations, r.status);
        end
        spent = r.iterations;
        calls = r.calls;
        hessian = "differences";
        r = mvt_solve_ipm_run(pb, s.u, tol, hessian, max(0, opts.max_iter - spent));
        r.iterations = r.iterations + spent;
        r.calls = r.calls + calls;
    end
    mvt_solve_stage = "";
    s.ipm = r;
    s.hessian = hessian;
    s.u = r.u;
    s.outer = r.iterations;
    s.hist = r.hist(2:$, 1:6);
    s.mu_sup = r.mu_sup;
    s.mu_inf = r.mu_inf;
    s.moved = "";
    if r.failure == [] & r.output_failure == "" then
        [Th, s.x] = mvt_solve_T(pb.Tfun, s.u, pb.init_etat, pb.etatinf, pb.etatsup, pb.alpha);
        g = matrix(Th, 2 * pb.N, pb.T + 1);
        s.J = mvt_solve_J(pb.objective, s.u);
        s.FI = s.J;
        s.viol = max([0; g(:)]);
        s.gap = r.gap;
        s.moved = mvt_solve_ipm_moved(pb, s.x, r);
    else
        s.x = r.x;
    end
    s = mvt_solve_end(s, mvt_solve_ipm_status(pb, s, r), mvt_solve_ipm_message(pb, s, r));
    if r.stall_stopped & r.stall_failure == "" then
        // The gradient test where the iterations stalled disagreed.
        global mvt_solve_ipm_stall
        s = mvt_solve_end(s, "failed", mvt_solve_wrong_gradient(pb.fname, mvt_solve_ipm_stall.slope, ..
            mvt_solve_ipm_stall.difference));
        return
    end
    // Derivatives that do not match their functions lead Newton's steps
    // to a point that only looks optimal, or stop its line searches.
    if or(s.status == ["converged", "infeasible", "iteration-limit", "precision-limit"]) | mvt_solve_ipm_stuck(r) then
        before = s.message;
        s = mvt_solve_stop_wrong_gradient(pb, s);
        if s.message <> before then
            return
        end
        if mvt_solve_ipm_stuck(r) & s.gradient_tested then
            s.message = s.message + mvt_solve_ipm_checked();
            return
        end
    end
    if s.status == "converged" & ~(s.viol <= opts.tol & abs(s.J) < %inf) then
        s = mvt_solve_end(s, "precision-limit", msprintf("%s: Stopped at the precision limit: the " + ..
            "interior point converged, but the trajectory of its controls has a largest violation of " + ..
            "%.3g (tolerance %.3g)%s", pb.fname, s.viol, opts.tol, mvt_solve_ipm_moved_text(s.moved, ".")));
    elseif s.moved <> "" & or(s.status == ["converged", "iteration-limit", "stopped", "infeasible"]) then
        s.message = s.message + " " + convstr(part(s.moved, 1), "u") + part(s.moved, 2:length(s.moved)) + ".";
    end
endfunction

// Whether the interior point failed on its own: its line search, and
// then its restoration phase, found no acceptable step, the way a wrong
// derivative stops them.
function stuck = mvt_solve_ipm_stuck(r)
    stuck = r.status == "failed" & r.failure == [] & r.output_failure == "" & r.stall_failure == "" & ..
        ~r.stall_stopped;
endfunction

// What the gradient test said after the interior point failed on its
// own: the failure stays; a test that agreed cannot clear every
// derivative, so mvt_check_sc is named.
function text = mvt_solve_ipm_checked()
    text = " The gradient agrees with central differences of the cost along a test direction; a wrong " + ..
        "derivative can still stop the line search: check each with mvt_check_sc.";
endfunction

// How far re-simulating the controls of the interior point moved the
// trajectory from its own, in units of alpha, and the amplification of
// its dynamics residual that this shows: "" when the two agree to opts.tol.
// x is the simulation of u: on unstable dynamics (a state transition
// matrix of large norm over the horizon) the residual that the interior
// point leaves grows along it.
function text = mvt_solve_ipm_moved(pb, x, r)
    text = "";
    if and(size(x) == size(r.x)) then
        moved = max(abs(x - r.x) ./ pb.a);
    else
        moved = %inf;
    end
    if moved <= pb.opts.tol then
        return
    end
    residual = max(r.primal, %eps * max(1, max(abs(r.x) ./ pb.a)));
    text = msprintf("simulating the controls found moves the trajectory by up to %.3g (in units of alpha) " + ..
        "from the interior point''s, whose dynamics residual is %.3g: the dynamics amplify it about %.3g " + ..
        "times (unstable over the horizon); x is that simulation", moved, r.primal, moved / residual);
endfunction

// moved (mvt_solve_ipm_moved) as the end of a sentence: ": " + moved +
// stop, or stop alone.
function text = mvt_solve_ipm_moved_text(moved, stop)
    text = stop;
    if moved <> "" then
        text = "; " + moved + stop;
    end
endfunction

// The status of the interior point's end, as the point returned shows
// it: "infeasible" only where the trajectory of the controls violates the
// bounds by more than opts.tol (the solver's own tolerance is tighter).
function status = mvt_solve_ipm_status(pb, s, r)
    status = r.status;
    if r.output_failure <> "" | r.stall_failure <> "" | (status == "infeasible" & r.rejected <> []) then
        // Infeasible only within where the model gives numbers: the
        // model's failure, named by mvt_solve_ipm_message.
        status = "failed";
    elseif status == "infeasible" & s.viol <= pb.opts.tol then
        status = "precision-limit";
    end
endfunction

// One run of mvt_ipm_sc on the problem from the controls u, with the
// solver's tolerance tol, the Hessian and the iterations of this run, and
// the gradient test where its iterations stall unless a run of this solve
// made it already; the other settings are the options of those names
// (display with opts.quiet in it).
function r = mvt_solve_ipm_run(pb, u, tol, hessian, iterations)
    global mvt_solve_ipm_stall
    settings = mvt_solve_ipm_settings(pb.opts);
    settings.tol = tol;
    settings.max_iter = iterations;
    settings.hessian = hessian;
    settings.display = pb.display;
    settings.stall = [];
    if ~mvt_solve_ipm_stall.tested then
        settings.stall = mvt_solve_ipm_stalled;
    end
    r = mvt_ipm_sc(pb.entries, pb.init_etat, pb.etatinf, pb.etatsup, pb.alpha, u, settings);
endfunction

// A wrong derivative (a control gradient of L with its sign flipped, say)
// can hold the interior point for thousands of iterations of tiny steps
// before its end and the gradient test there: the test runs once
// earlier, where the iterations first stall (mvt_ipm_sc says when), at a
// cost of a few evaluations.  What it needs and what it found are kept in
// the global mvt_solve_ipm_stall, for mvt_solve_ipm_stalled, which runs
// out of sight of mvt_solve_sc's variables.
function mvt_solve_ipm_stall_start(pb)
    global mvt_solve_ipm_stall
    mvt_solve_ipm_stall = struct("Jfun", pb.Jfun, "Tfun", pb.Tfun, "init_etat", pb.init_etat, "etatinf", ..
        pb.etatinf, "etatsup", pb.etatsup, "alpha", pb.alpha, "a", pb.a, "opts", pb.opts, "tested", %f, ..
        "slope", 0, "difference", 0);
endfunction

// The gradient test at the controls u where the interior point's
// iterations stall: %t (stop) when the gradient does not match the cost.
// The same test as at the end, by the same step rule and about the
// simulation of u (not the interior point's trajectory x, which may be
// far from it there), so a right model never stops here; an evaluation
// that fails here, or gives no number, is left to the solve.  Where
// the rounding of the trajectory reaches a thousandth of alpha (iterates
// running away on a cost without bound), the smooth cost's bounds one
// alpha off x cannot be told from x: no test is made.
function stop = mvt_solve_ipm_stalled(u, x)
    global mvt_solve_ipm_stall mvt_solve_stage mvt_solve_evaluations
    w = mvt_solve_ipm_stall;
    stop = %f;
    stage = mvt_solve_stage;
    try
        [Th, x] = mvt_solve_T(w.Tfun, u, w.init_etat, w.etatinf, w.etatsup, w.alpha);
        mvt_solve_evaluations = mvt_solve_evaluations + 1;
        if ~(100 * %eps * max([1; abs(x(:))]) / min(w.alpha) <= 1e-3) then
            mvt_solve_stage = stage;
            return
        end
        w.tested = %t;
        [agrees, w.slope, w.difference, evaluations] = mvt_solve_gradient_agrees(mvt_solve_smooth_cost(w.Jfun, ..
            w.init_etat, x, w.a), u, w.opts);
        mvt_solve_evaluations = mvt_solve_evaluations + evaluations;
        // Differences that are not numbers are the model's failure
        // there, no verdict on its derivatives: the solve goes on.
        stop = ~agrees & abs(w.difference) < %inf;
    catch
    end
    mvt_solve_stage = stage;
    mvt_solve_ipm_stall = w;
endfunction

// The sentence of the interior point's end, in the words of the model's
// functions when one failed.
function message = mvt_solve_ipm_message(pb, s, r)
    fname = pb.fname;
    figures = msprintf("largest violation %.3g, dual infeasibility %.3g", s.viol, r.dual);
    if r.output_failure <> "" then
        message = msprintf("%s: opts.output %s", fname, r.output_failure);
        return
    end
    if r.stall_failure <> "" then
        message = msprintf("%s: The interior point failed: the gradient test where its iterations stalled " + ..
            "failed: %s.", fname, r.stall_failure);
        return
    end
    if r.failure <> [] then
        f = r.failure;
        name = pb.names(f.role);
        what = mvt_model_roles()(f.role);
        select f.kind
        case "error" then
            message = msprintf("%s: Evaluation failed: %s (%s) raised an error at step %d: %s", fname, name, ..
                what, f.step, f.detail);
        case "ierr" then
            message = msprintf("%s: Evaluation failed: the routine ""%s"" (%s) set ierr = %s at step %d.", ..
                fname, name, what, f.detail, f.step);
        case "size" then
            message = msprintf("%s: Evaluation failed: %s (%s) returned %s at step %d.", fname, name, what, ..
                f.detail, f.step);
        case "unlinked" then
            message = msprintf("%s: Evaluation failed: %s (%s) unlinked the routine ""%s"" of the model at " + ..
                "step %d; the solve stopped before calling it again.", fname, name, what, f.detail, f.step);
        else
            value = %inf;
            if f.kind == "nan" then
                value = %nan;
            end
            message = msprintf("%s: The model gave a value that is not a number: %s (%s) returned %s at " + ..
                "step %d.", fname, name, what, mvt_solve_nonfinite(value), f.step);
        end
        return
    end
    if or(r.status == ["failed", "infeasible"]) & r.rejected <> [] then
        f = r.rejected;
        value = %inf;
        if f.kind == "nan" then
            value = %nan;
        end
        message = msprintf("%s: The model gave a value that is not a number at a point the line search " + ..
            "tried: %s (%s) returned %s at step %d, and no shorter step was accepted.", fname, ..
            pb.names(f.role), mvt_model_roles()(f.role), mvt_solve_nonfinite(value), f.step);
        return
    end
    select mvt_solve_ipm_status(pb, s, r)
    case "converged" then
        message = msprintf("%s: Converged in %d interior-point iterations: %s, estimated relative cost " + ..
            "gap %.3g.", fname, r.iterations, figures, s.gap) + mvt_solve_curvature_note(r.indefinite);
    case "precision-limit" then
        message = msprintf("%s: %s, after %d interior-point iterations: %s, estimated relative cost gap " + ..
            "%.3g; tolerances %.3g and %.3g.", fname, r.message, r.iterations, figures, s.gap, pb.opts.tol, ..
            pb.opts.rtol) + mvt_solve_curvature_note(r.indefinite);
    case "unbounded" then
        message = msprintf("%s: The cost decreases without bound: J = %.3g after %d interior-point " + ..
            "iterations at controls as large as %.3g, %s.", fname, s.J, r.iterations, max(abs(s.u)), figures);
    case "iteration-limit" then
        message = msprintf("%s: Stopped at the limit of %d interior-point iterations (opts.max_iter): %s.", ..
            fname, pb.opts.max_iter, figures);
    case "stopped" then
        message = msprintf("%s: Stopped by opts.output after %d interior-point iterations: %s.", fname, ..
            r.iterations, figures);
    case "infeasible" then
        message = msprintf("%s: %s.", fname, r.message);
    else
        message = msprintf("%s: The interior point failed: %s.", fname, mvt_solve_ipm_reason(r.message));
    end
endfunction

// The interior point's own message without the "The solve failed: " it
// begins with, which "The interior point failed" already says.
function reason = mvt_solve_ipm_reason(message)
    reason = message;
    lead = "The solve failed: ";
    if strindex(message, lead) == 1 then
        reason = part(message, length(lead) + 1:length(message));
    end
endfunction

function info = mvt_solve_ipm_report(pb, s, started)
    r = s.ipm;
    info = struct();
    info.message = s.message;
    info.method = "ipm";
    info.violation = s.viol;
    info.dual = r.dual;
    info.gap = s.gap;
    info.mu_sup = s.mu_sup;
    info.mu_inf = s.mu_inf;
    info.control_mu_sup = r.control_mu_sup;
    info.control_mu_inf = r.control_mu_inf;
    info.costates = r.costates;
    info.iterations = r.iterations;
    info.evaluations = r.value_sweeps;
    info.sweeps = [r.value_sweeps, r.derivative_sweeps, r.hessian_sweeps];
    info.calls = r.calls;
    info.hessian = s.hessian;
    info.time = etime(clock(), started);
endfunction

// info of the solve, at its end.
function info = mvt_solve_report(pb, s, started)
    global mvt_solve_evaluations
    if pb.opts.method == "ipm" then
        info = mvt_solve_ipm_report(pb, s, started);
        return
    end
    info = struct();
    info.message = s.message;
    info.method = "al";
    info.FI = s.FI;
    info.violation = s.viol;
    info.shift = s.shift;
    info.gap = s.gap;
    info.c = s.c;
    info.p = s.p;
    info.mu_sup = s.mu_sup;
    info.mu_inf = s.mu_inf;
    info.outer = size(s.hist, 1);
    info.evaluations = mvt_solve_evaluations;
    info.inner_limited = s.inner_limited;
    info.time = etime(clock(), started);
endfunction

function [u, x, J, status, hist, info] = mvt_solve_sc(names, init_etat, etatinf, etatsup, alpha, u0, opts)
    // mvt_solve_sc: solver of a state-constrained discrete-time
    // optimal-control problem.  opts.method "ipm" (the default) is a
    // primal-dual interior point on the whole trajectory, its Newton steps
    // by a Riccati recursion (mvt_ipm_sc); "al" the augmented Lagrangian
    // described below, built on mvt_setf_sc, mvt_J_sc, mvt_T_sc and
    // mvt_washup_sc.
    //
    //   [u, x, J, status, hist, info] = mvt_solve_sc(names, init_etat, etatinf, etatsup, alpha, u0 [, opts])
    //
    // names      1x8 strings, the model functions in the order of mvt_setf_sc:
    //            L, L_cmd, L_etat, f, f_cmd, f_etat, phi, phi_etat; or a
    //            list of 8 entries, each a name or list("name", p1, ...):
    //            that function is called with (u, x, k, p1, ...), or
    //            (x, k, p1, ...) for phi and phi_etat (a linked routine gets
    //            one real vector p1 through its second signature)
    // init_etat  N finite values, the initial state, within the bounds of step 0
    // etatinf    N x (T+1) lower bounds, column k+1 for step k
    // etatsup    N x (T+1) upper bounds, nowhere below etatinf
    // alpha      N positive scales of the state components
    // u0         C x T finite first control sequence
    // opts       optional struct; every field is optional (see mvt_solve_defaults)
    //
    // u          C x T controls found
    // x          N x (T+1) trajectory of u
    // J          the objective sum L + phi at u, without any penalty
    // status     "converged": the tolerances are met at the point returned;
    //            "precision-limit": no further progress at a point within
    //            acceptable tolerances (violation at most 1e-8, other errors
    //            at most 1e-6, or those asked for when looser): the tolerances
    //            asked for lie below what the arithmetic gives;
    //            "iteration-limit" ("ipm", opts.max_iter) or "outer-limit"
    //            ("al", opts.max_outer): the limit was reached first;
    //            "infeasible": the trajectory returned violates the bounds by
    //            more than opts.tol and no nearby control does better;
    //            "unbounded": at controls whose trajectory meets the bounds,
    //            J fell below -1e20 max(1, |J at u0|) or a control or state
    //            passed 1e20 in magnitude: the cost decreases without bound;
    //            "stopped" (by opts.output); "failed": a model function, opts.output
    //            or the search failed, or the derivatives do not match.  A
    //            message that says the reduced Hessian is not positive definite
    //            marks a first-order point that may be a saddle or a maximum.
    // hist       one row per outer iteration, columns:
    //            1 iteration, 2 objective, 3 penalised cost, 4 largest scaled
    //            violation, 5 largest multiplier shift of a satisfied bound,
    //            6 penalty coefficient c of the inner solve, 7 inner
    //            iterations (%nan when optim does not report them: with
    //            control bounds), 8 evaluations of the cost and gradient,
    //            9 estimated relative cost gap
    // info       struct: message, FI (penalised cost), violation, shift, gap
    //            (estimated relative cost gap), c, p, mu_sup, mu_inf
    //            (per-step multipliers after the last update), outer,
    //            evaluations, inner_limited (inner solves stopped at
    //            opts.max_inner), time
    //
    // Each outer iteration minimises the penalised cost of mvt_J_sc over u
    // (the inner solve), measures the scaled bound values g of mvt_T_sc
    // (g <= 0 where a bound holds), updates the multipliers mu <- max(0, mu +
    // c g) and then decides.  It stops, converged, when
    //   - the largest scaled violation max(0, max g) is at most opts.tol,
    //   - the largest shift min(-g, mu/c) of a bound that holds is at most
    //     opts.tol (no multiplier still pushes the state off a bound it does
    //     not touch),
    //   - the estimated relative cost gap |sum(mu .* g)| / max(1, |J|), with
    //     the updated multipliers, is at most opts.rtol.  At a minimiser of
    //     the augmented Lagrangian the updated mu are the exact multipliers of
    //     u, and by duality J - J* <= -sum(mu .* g) to first order, so this is
    //     the first-order distance of J to the optimal cost J*;
    //   - and the inner solve ended on its own stationarity test, the largest
    //     projected-gradient component at most a threshold times max(1, |J|)
    //     (J of the previous outer iteration, |J| no larger than max(1, |J at
    //     u0|) where J is negative: a cost that has fallen far below its
    //     start never loosens the test), with a threshold of at most
    //     1000 * opts.inner_tol.  The threshold is max(opts.inner_tol, min(1e-3,
    //     1e-2 * the previous violation)), loose while the violation is large;
    //     when the other tests pass after a loose solve, the next outer
    //     iteration solves again with opts.inner_tol and the same c.
    //
    // The inner solver is L-BFGS-B 3.0 (mvt_lbfgsb_sc of the Scilab 6 host, in
    // reverse communication: every evaluation is a call of mvt_J_sc from
    // here), with control bounds handled by its projections.  Each inner solve
    // starts from the controls of the previous one and, with opts.warm, keeps
    // its curvature pairs.  When L-BFGS-B stops on its own tests (no decrease)
    // or on a failed line search away from the threshold, it starts again
    // once from the same point without them; a second such stop counts as
    // stationary, the cost being at its rounding level.  opts.inner = "optim"
    // uses Scilab's optim (quasi-Newton "qn", with its "b" bounds) instead.
    //
    // The library's 2N multipliers p are shared by all steps, while the
    // multiplier of a path constraint lives on a few steps only.  The default
    // update, "step", keeps one multiplier per bound and per step, mu_sup and
    // mu_inf (N x (T+1)), and hands them to the library through the bounds:
    // the library's penalty of a step is (c/2) max(0, (x - sup)/alpha +
    // p/c)^2, so p = 0 with the bound sup - alpha mu/c gives exactly the
    // augmented-Lagrangian term of the multiplier mu of that step (inf +
    // alpha mu/c for a lower bound).  "shared" updates the library's own p
    // with the worst step, p <- max(0, p + c max_k g_k); "none" keeps p = 0
    // and raises c at every outer iteration: plain penalty continuation.
    //
    // c is multiplied by opts.growth (up to opts.c_max) after an outer
    // iteration unless the larger of the violation and the shift fell below
    // opts.decrease times its previous value.
    //
    // The problem is declared infeasible when opts.stall consecutive outer
    // iterations raise c without reducing the largest violation by a tenth,
    // while the inner solves converge and the penalty c v^2 of the violation v
    // weighs at least a hundredth of max(1, |J|) (a smaller c says nothing).
    // When the violation no longer falls but is at most 1e-8 (or at the
    // rounding level of the states), the status is "precision-limit" instead:
    // the tolerances asked for are below what the arithmetic gives.  An
    // evaluation that fails (a model function raising an error, for instance)
    // ends the solve with status "failed" and, for the library's evaluation,
    // the model function's own message, role and step in info.message.  The
    // work storage is released at the end in every case.
    //
    // "unbounded" follows the interior point's test (see status) at the
    // point of each outer iteration.  After an inner solve that did not end
    // stationary and saw no positive curvature along its last step, the ray
    // from that point along the objective's steepest descent (projected on
    // the control bounds) is tried too, 1e5, 1e10, ... 1e25 times max(1, |u|)
    // away while the objective falls: at most five evaluations, and the
    // point that passes the test is returned.  At a "converged" or
    // "precision-limit" end, the penalised cost of the last inner solve is
    // tried for negative curvature along two fixed directions free of the
    // control bounds (central differences of its gradient, 4 evaluations):
    // where it curves down, the message says that the reduced Hessian is not
    // positive definite.  A cheap test: it can miss a saddle whose descent
    // directions it does not try.
    //
    // opts.display is "iter" (a line per outer iteration), "final" (the
    // stopping sentence) or "off"; opts.output, a function stop =
    // output(it), sees every outer iteration (it.iteration, it.objective,
    // it.violation, it.gap, it.u, it.x, ...; it.status "running", or the
    // status of the iteration that ends the solve) and stops the solve with
    // %t.

    rhs = argn(2);
    if rhs < 6 | rhs > 7 then
        error(msprintf("%s: Wrong number of input arguments: %d to %d expected.", "mvt_solve_sc", 6, 7));
    end
    if rhs < 7 then
        opts = struct();
    end
    pb = mvt_solve_problem(names, init_etat, etatinf, etatsup, alpha, u0, opts);
    started = clock();
    global mvt_solve_evaluations mvt_solve_stage mvt_solve_nonfinite_at
    mvt_solve_evaluations = 0;
    mvt_solve_stage = "evaluation";
    s = mvt_solve_start(pb, u0);
    mvt_solve_show_header(pb);
    try
        mvt_register(pb.setf, pb.entries);
        mvt_solve_stage = "";
        if pb.opts.method == "ipm" then
            s = mvt_solve_ipm(pb, s);
        end
        while ~s.done & s.outer < pb.opts.max_outer
            s = mvt_solve_outer(pb, s);
            mvt_solve_show_iteration(pb, s);
            s = mvt_solve_decide(pb, s);
            s = mvt_solve_call_output(pb, s);
        end
        if ~s.done then
            s = mvt_solve_out_of_iterations(pb, s);
        end
    catch
        s = mvt_solve_caught(pb, s, mvt_last_error(), mvt_solve_stage);
    end
    mvt_solve_stage = "";
    released = mvt_release(pb.washup);
    if released <> "" & s.status <> "failed" then
        s = mvt_solve_end(s, "failed", msprintf("%s: Evaluation failed: %s", pb.fname, released));
    end
    if pb.display <> "off" then
        mprintf("%s\n", s.message);
    end
    u = s.u;
    x = s.x;
    J = s.J;
    status = s.status;
    hist = s.hist;
    info = mvt_solve_report(pb, s, started);
endfunction
