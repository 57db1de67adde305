// The augmented Lagrangian of mvt_solve_sc (opts.method = "al"), built on
// the four evaluation functions of opts.functions (mvt_setf_sc, mvt_J_sc,
// mvt_T_sc and mvt_washup_sc by default).  mvt_solve_sc builds the
// problem pb and the state s of mvt_solve_start; mvt_solve_al_start adds
// what the augmented Lagrangian keeps, mvt_solve_al runs its outer
// iterations and mvt_solve_al_info gives its own fields of info.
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

// The state of the augmented Lagrangian before its first outer iteration:
// the multipliers and c, what the stop rule remembers from one iteration
// to the next; and the header of the log.
function s = mvt_solve_al_start(pb, s)
    N = pb.N;
    s.J0 = %nan;          // the objective at the first controls
    s.gJ = [];            // the objective's gradient at s.u
    s.cost = list();      // the penalised cost of the last inner solve
    s.p = zeros(2 * N, 1);
    s.c = pb.opts.c0;
    // The columns of hist: see mvt_solve_outer.
    s.hist = zeros(0, 9);
    s.shift = %inf;
    s.inner_limited = 0;
    s.inner_stuck = 0;
    s.raised = %f;        // c grew after the previous iteration
    s.stalled = 0;        // iterations in a row that raised c in vain
    s.previous = %inf;    // violation of the previous iteration
    s.measure_before = %inf;
    s.force_tight = %f;   // the next inner solve at opts.inner_tol
    s.lbfgsb = [];        // L-BFGS-B's curvature pairs, kept with opts.warm
    s.nonfinite_at = [];  // see mvt_solve_outer
    mvt_solve_show_header(pb);
endfunction

// The outer iterations, from the state s of mvt_solve_al_start to the end
// of the solve.
function s = mvt_solve_al(pb, s)
    try
        while ~s.done & s.iterations < pb.opts.max_outer
            s = mvt_solve_outer(pb, s);
            mvt_solve_show_iteration(pb, s);
            s = mvt_solve_decide(pb, s);
            s = mvt_solve_call_output(pb, s);
        end
        if ~s.done then
            s = mvt_solve_out_of_iterations(pb, s);
        end
    catch
        s = mvt_solve_caught(pb, s, mvt_last_error());
    end
endfunction

// The fields of info that only the augmented Lagrangian has.
function info = mvt_solve_al_info(pb, s)
    info = struct("FI", s.FI, "shift", s.shift, "c", s.c, "p", s.p, "inner_limited", s.inner_limited);
endfunction

// optim's cost function: the penalised cost and its gradient at u.  optim
// hands nothing back from it but these, so what the inner solve records of
// its evaluations (their count and the first controls whose cost or
// gradient is not finite) is kept in mvt_solve_optim_record, a variable of
// mvt_solve_optim (the function that called optim, where this one reads
// it), and returned there by resume.
function [f, g, ind] = mvt_solve_cost(u, ind, cost)
    record = mvt_solve_optim_record;
    record.calls = record.calls + 1;
    [f, g] = mvt_solve_J(cost, u);
    record.nonfinite_at = mvt_solve_first_nonfinite(record.nonfinite_at, u, f, g);
    mvt_solve_optim_record = resume(record);
endfunction

// One step of L-BFGS-B, its errors marked as the inner solver's.
function [x, task, state] = mvt_solve_lbfgsb_step(x, f, g, lo, hi, task, state)
    try
        [x, task, state] = mvt_lbfgsb_sc(x, f, g, lo, hi, task, state);
    catch
        mvt_solve_raise("inner");
    end
endfunction

// Largest projected-gradient component of g at u within [lo, hi], and the
// Euclidean norm of the projected gradient.
function [r, r2] = mvt_solve_projected(u, g, lo, hi)
    step = min(max(u - g, lo), hi) - u;
    r = max(abs(step));
    r2 = norm(step(:));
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
// at: the first controls of the inner solve whose cost or gradient is not
// finite (mvt_solve_first_nonfinite), this evaluation's included.
function [left, evaluated, at] = mvt_solve_gain_left(cost, u, FI, g, opts, at)
    s = min(max(u - g, opts.umin), opts.umax) - u;
    left = 0;
    evaluated = 0;
    if max(abs(s)) == 0 then
        return
    end
    t = 1e-6 * max(1, max(abs(u))) / max(abs(s));
    [f_t, g_t] = mvt_solve_J(cost, u + t * s);
    at = mvt_solve_first_nonfinite(at, u + t * s, f_t, g_t);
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
// (mvt_solve_inner_result, with nonfinite_at: the first controls whose
// cost or gradient was not finite, [] for none).  state carries the
// curvature pairs from one solve to the next ([] for none).  A stop of L-BFGS-B's own (no decrease,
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
    at = mvt_solve_first_nonfinite([], u, FI, g);
    result = mvt_solve_inner_result(u, g, opts, limit, %f, %f, ~mvt_solve_finite(FI, g), %nan);
    result.nonfinite_at = at;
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
            at = mvt_solve_first_nonfinite(at, x, f, g);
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
                mvt_solve_fail("inner", msprintf("L-BFGS-B refused the problem: %s", task));
            end
            [pg, pg2] = mvt_solve_projected(u, g_accepted, opts.umin, opts.umax);
            if restarted | ~(pg > limit) then
                // At the rounding level of the cost when a step along the
                // projected gradient could gain no more than its rounding;
                // stuck otherwise.
                stuck = pg > limit;
                if stuck then
                    [left, evaluated, at] = mvt_solve_gain_left(cost, u, FI, g_accepted, opts, at);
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
    result.nonfinite_at = at;
endfunction

// One inner solve with optim from u, held to the same threshold as
// L-BFGS-B: stationary when the projected gradient of the returned point
// is within it, whatever optim's own tests said.  The result has
// nonfinite_at, as that of mvt_solve_lbfgsb.
function [u, FI, iters, evals, result] = mvt_solve_optim(cost, u, opts, inside_min, inside_max, bounded)
    limit = opts.inner_tol * cost(8);
    [FI, g] = mvt_solve_J(cost, u);
    // What mvt_solve_cost records of optim's evaluations.
    mvt_solve_optim_record = struct("calls", 0, "nonfinite_at", mvt_solve_first_nonfinite([], u, FI, g));
    if ~mvt_solve_finite(FI, g) then
        iters = 0;
        evals = 1;
        result = mvt_solve_inner_result(u, g, opts, limit, %f, %f, %t, %nan);
        result.nonfinite_at = mvt_solve_optim_record.nonfinite_at;
        return
    end
    args = list(mvt_solve_cost, cost);
    try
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
    catch
        // optim's own error, or the evaluation's, already marked.
        mvt_solve_raise("inner");
    end
    g = matrix(g, size(u));
    evals = 1 + mvt_solve_optim_record.calls;
    at = mvt_solve_optim_record.nonfinite_at;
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
        [left, evaluated, at] = mvt_solve_gain_left(cost, u, FI, g, opts, at);
        evals = evals + evaluated;
        result.stuck = ~(left <= 1e3 * %eps * max(1, abs(FI)));
        if ~result.stuck then
            result.limit = max(limit, pg);
            result.stationary = %t;
        end
    end
    result.nonfinite_at = at;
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
function level = mvt_solve_rounding(x, xmin, xmax, alpha)
    x = x(:);
    xmin = xmin(:);
    xmax = xmax(:);
    finite = [abs(x(abs(x) < %inf)); abs(xmin(abs(xmin) < %inf)); abs(xmax(abs(xmax) < %inf))];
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
    roles = mvt_role_table();
    what = roles.what;
    T = size(u, 2);
    values = [find(roles.name == "f"), find(roles.name == "L"), find(roles.name == "phi")];
    for m = [values, setdiff(1:size(roles.name, "*"), values)]
        steps = 0:T - 1;
        if ~roles.with_u(m) then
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
// went, for the stop rule; s.nonfinite_at holds the first controls of the
// iteration whose cost or gradient was not finite ([] for none).
function s = mvt_solve_outer(pb, s)
    N = pb.N;
    T = pb.T;
    opts = pb.opts;
    s.iterations = s.iterations + 1;
    if opts.update == "step" then
        sup_s = pb.xmax - pb.a .* s.mu_sup / s.c;
        inf_s = pb.xmin + pb.a .* s.mu_inf / s.c;
    else
        sup_s = pb.xmax;
        inf_s = pb.xmin;
    end
    started_with = 0;
    if s.iterations == 1 then
        s.J0 = mvt_solve_J(pb.objective, s.u);
        started_with = 1;
    end
    s.scale = mvt_solve_scale(s.J, s.J0);
    cost = list(pb.Jfun, pb.x0, inf_s, sup_s, pb.alpha, s.c, s.p, s.scale);
    s.cost = cost;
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
    else
        [s.u, s.FI, iters, evals, s.inner] = mvt_solve_optim(cost, s.u, opts, pb.inside_min, pb.inside_max, pb.bounded);
        s.inner_tol = opts.inner_tol;
    end
    s.nonfinite_at = s.inner.nonfinite_at;
    evals = evals + started_with;
    s.evaluations = s.evaluations + evals;
    s.inner_limited = s.inner_limited + bool2s(s.inner.limited);
    s.inner_stuck = s.inner_stuck + bool2s(s.inner.stuck);

    [Th, s.x] = mvt_solve_T(pb.Tfun, s.u, pb.x0, pb.xmin, pb.xmax, pb.alpha);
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
    s.nonfinite_at = mvt_solve_first_nonfinite(s.nonfinite_at, s.u, s.J, s.gJ);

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
    // The columns of mvt_solve_sc's help: those that both methods have
    // first, then those of the augmented Lagrangian.
    s.hist = [s.hist; s.iterations, s.J, s.viol, s.FI, s.shift, s.c, iters, evals, s.gap];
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
        s = mvt_solve_count(s, s.gradient_evaluations);
        if s.done then
            return
        end
    end
    if within then
        s = mvt_solve_end(s, pb.status.converged, msprintf("%s: Converged in %d outer iterations: largest violation " + ..
            "%.3g, estimated relative cost gap %.3g.", fname, s.iterations, s.viol, s.gap));
        s = mvt_solve_note_curvature(pb, s);
        return
    end
    if s.stalled >= opts.stall then
        small = max(1e-8, mvt_solve_rounding(s.x, pb.xmin, pb.xmax, pb.alpha));
        if s.viol <= small then
            s = mvt_solve_end(s, pb.status.precision_limit, msprintf("%s: Stopped at the precision limit: the largest " + ..
                "violation stays at %.3g (estimated relative cost gap %.3g) while c grows to %.3g; tolerances " + ..
                "%.3g and %.3g.", fname, s.viol, s.gap, s.c, opts.tol, opts.rtol));
            s = mvt_solve_note_curvature(pb, s);
        else
            s = mvt_solve_end(s, pb.status.infeasible, msprintf("%s: The bounds cannot be met: the largest violation " + ..
                "stays at %.3g while c grows to %.3g.", fname, s.viol, s.c));
        end
        return
    end
    // At the rounding level of the states, nothing more can be had.
    if s.viol <= mvt_solve_rounding(s.x, pb.xmin, pb.xmax, pb.alpha) & s.shift <= opts.tol & ..
            inner.stationary & s.gap <= max(opts.rtol, 1e-13) then
        s = mvt_solve_end(s, pb.status.precision_limit, msprintf("%s: Stopped at the precision limit: the largest " + ..
            "violation %.3g is at the rounding level of the states (estimated relative cost gap %.3g); " + ..
            "tolerances %.3g and %.3g.", fname, s.viol, s.gap, opts.tol, opts.rtol));
        s = mvt_solve_note_curvature(pb, s);
        return
    end
    s.previous = s.viol;
    s = mvt_solve_raise_c(pb, s);
endfunction

// n evaluations made by the stop rule, counted with the outer iteration's.
function s = mvt_solve_count(s, n)
    s.evaluations = s.evaluations + n;
    s.hist($, 8) = s.hist($, 8) + n;
endfunction

// Largest scaled violation of the bounds by the trajectory x (%inf for a
// state that is not a number).
function viol = mvt_solve_violation(pb, x)
    g = [(x - pb.xmax) ./ pb.a; (pb.xmin - x) ./ pb.a];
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
    level = max(pb.opts.tol, mvt_solve_rounding(x, pb.xmin, pb.xmax, pb.alpha));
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
    s = mvt_solve_end(s, pb.status.unbounded, msprintf("%s: The cost decreases without bound: J = %.3g after %d " + ..
        "outer iterations at controls as large as %.3g, largest violation %.3g.", pb.fname, s.J, s.iterations, ..
        max(abs(s.u)), s.viol));
endfunction

// An inner solve whose controls went beyond 1e20, where the trajectory or
// the cost overflows (an inner solver may step that far on a cost that
// falls without bound): the ray of mvt_solve_ray from the controls it
// started from.  "unbounded" when a point of the ray passes the test of
// mvt_solve_beyond; else the values that are not finite are reported as
// the model's, by mvt_solve_stop_nonfinite.
function s = mvt_solve_stop_overflow(pb, s)
    far = and(abs(s.u) < %inf) & max(abs(s.u)) > 1e20;
    overflowed = ~(abs(s.J) < %inf) | ~and(abs(s.x) < %inf);
    if ~far | ~overflowed then
        return
    end
    start = s;
    start.u = s.u_start;
    [start.J, start.gJ, start.x] = mvt_solve_J(pb.objective, start.u);
    start = mvt_solve_count(start, 1);
    s.hist = start.hist;
    s.evaluations = start.evaluations;
    if ~(abs(start.J) < %inf) | ~and(abs(start.x) < %inf) then
        return
    end
    start.viol = mvt_solve_violation(pb, start.x);
    [start, found] = mvt_solve_ray(pb, start);
    s.hist = start.hist;
    s.evaluations = start.evaluations;
    if found then
        s = mvt_solve_end_unbounded(pb, start);
    end
endfunction

function [s, found] = mvt_solve_ray(pb, s)
    found = %f;
    opts = pb.opts;
    d = -s.gJ;
    if isempty(d) | ~and(abs(d) < %inf) | max(abs(d)) == 0 then
        return
    end
    d = d / max(abs(d));
    base = max(1, max(abs(s.u)));
    // Points of the ray are no controls of the solve: a value that is not
    // finite there ends the ray, not the solve (and is not kept in
    // s.nonfinite_at).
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
            s.hist($, 2:4) = [J, viol, s.FI];
            break
        end
        previous = J;
    end
    s = mvt_solve_count(s, evaluated);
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
    tried = s.nonfinite_at;
    broken = or(isnan([s.J; s.FI; s.x(:)])) | abs(s.J) == %inf;
    if ~broken & tried == [] then
        return
    end
    source = mvt_solve_nonfinite_source(pb.names, pb.entries, s.u, s.x, abs(s.J) == %inf);
    if source == "" & tried <> [] & or(tried <> s.u) then
        [Th_tried, x_tried] = mvt_solve_T(pb.Tfun, tried, pb.x0, pb.xmin, pb.xmax, pb.alpha);
        source = mvt_solve_nonfinite_source(pb.names, pb.entries, tried, x_tried, %f);
    end
    if source == "" & ~broken then
        return
    end
    if source == "" then
        source = msprintf("the objective is %s and the penalised cost %s", mvt_solve_nonfinite(s.J), ..
            mvt_solve_nonfinite(s.FI));
    end
    s = mvt_solve_end(s, pb.status.failed, msprintf("%s: The model gave a value that is not a number: %s.", pb.fname, ..
        source));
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
            s = mvt_solve_end(s, pb.status.precision_limit, msprintf("%s: Stopped: c = %.3g cannot grow by " + ..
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

// The iteration as opts.output sees it; %t from it stops the solve.  The
// host knows this function by its name: opts.output runs in its frame.
function s = mvt_solve_call_output(pb, s)
    if isequal(pb.opts.output, []) then
        return
    end
    if s.status == pb.status.failed then
        return
    end
    row = s.hist($, :);
    // "running" until the iteration that ends the solve, which has its
    // status, as under "ipm".
    status = pb.status.running;
    if s.done | s.iterations >= pb.opts.max_outer then
        status = s.status;
    end
    it = struct("method", "al", "iteration", s.iterations, "objective", s.J, "cost", s.FI, "violation", s.viol, ..
        "shift", s.shift, "gap", s.gap, "c", row(6), "inner_iterations", row(7), "evaluations", ..
        s.evaluations, "u", s.u, "x", s.x, "status", status);
    output = pb.opts.output;
    try
        if type(output) == 15 then  // list(f, data), called as mvt_ipm_sc calls it
            f = output(1);
            stop = f(it, output(2));
        else
            stop = output(it);
        end
    catch
        mvt_solve_raise("output");
    end
    changed = find(mvt_solve_kinds(pb.names) <> pb.kinds);
    if changed <> [] then
        i = changed(1);
        s = mvt_solve_end(s, pb.status.failed, msprintf("%s: opts.output failed: it unlinked or redefined names(%d) " + ..
            "(%s) ""%s"", which the solve runs.", pb.fname, i, mvt_model_roles()(i), pb.names(i)));
    elseif type(stop) <> 4 | size(stop, "*") <> 1 then
        s = mvt_solve_end(s, pb.status.failed, msprintf("%s: opts.output returned %s: %%t or %%f expected.", pb.fname, ..
            mvt_solve_described(stop)));
    elseif stop & ~s.done then
        s = mvt_solve_end(s, pb.status.stopped, msprintf("%s: Stopped by opts.output after %d outer iterations: " + ..
            "largest violation %.3g, estimated relative cost gap %.3g.", pb.fname, s.iterations, s.viol, s.gap));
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
    if pb.display == "iter" then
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
    mprintf("%5d %14.10g %11.3e %11.3e %10.2e %10.3g %6s %6d\n", row(1), row(2), row(3), row(5), row(9), ..
        row(6), shown, row(8));
endfunction
