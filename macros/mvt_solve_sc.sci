// mvt_solve_sc and its local functions; its description follows its
// function line, where head_comments finds it.

function mvt_solve_field_error(field, what)
    error(msprintf("%s: Wrong value for field opts.%s: %s expected.", "mvt_solve_sc", field, what));
endfunction

function mvt_solve_type_error(field, what)
    error(msprintf("%s: Wrong type for field opts.%s: %s expected.", "mvt_solve_sc", field, what));
endfunction

function mvt_solve_check_positive(opts, field)
    v = opts(field);
    if type(v) <> 1 | ~isreal(v) then
        mvt_solve_type_error(field, "A real number");
    end
    if size(v, "*") <> 1 then
        mvt_solve_field_error(field, "A positive number");
    end
    if ~(v > 0) | v == %inf then
        mvt_solve_field_error(field, "A positive number");
    end
endfunction

function mvt_solve_check_count(opts, field)
    v = opts(field);
    if type(v) <> 1 | ~isreal(v) then
        mvt_solve_type_error(field, "A real number");
    end
    if size(v, "*") <> 1 then
        mvt_solve_field_error(field, "A positive integer");
    end
    if ~(v >= 1) | v <> round(v) | v == %inf then
        mvt_solve_field_error(field, "A positive integer");
    end
endfunction

// Control bound of the option field: scalar, C x 1 or C x T, expanded to C x T.
function b = mvt_solve_control_bound(opts, field, C, T)
    v = opts(field);
    if type(v) <> 1 | ~isreal(v) then
        mvt_solve_type_error(field, "A real matrix");
    end
    if or(isnan(v)) then
        mvt_solve_field_error(field, "A real matrix without NaN");
    end
    if size(v, "*") == 1 then
        b = v * ones(C, T);
    elseif and(size(v) == [C, 1]) then
        b = v * ones(1, T);
    elseif and(size(v) == [C, T]) then
        b = v;
    else
        mvt_solve_field_error(field, msprintf("A scalar, a %d-by-1 or a %d-by-%d matrix", C, C, T));
    end
endfunction

// Options given by the caller over the defaults, every field checked.
function opts = mvt_solve_options(given, C, T)
    opts = mvt_solve_defaults();
    known = fieldnames(opts);
    if ~isstruct(given) | size(given, "*") > 1 then
        error(msprintf("%s: Wrong type for input argument #%d: A structure expected.", "mvt_solve_sc", 7));
    end
    fields = fieldnames(given);
    for i = 1:size(fields, "*")
        if ~or(fields(i) == known) then
            error(msprintf("%s: Wrong value for input argument #%d: Unknown field opts.%s.", ..
                "mvt_solve_sc", 7, fields(i)));
        end
        opts(fields(i)) = given(fields(i));
    end
    mvt_solve_check_positive(opts, "tol");
    mvt_solve_check_count(opts, "max_outer");
    mvt_solve_check_positive(opts, "c0");
    mvt_solve_check_positive(opts, "growth");
    if opts.growth <= 1 then
        mvt_solve_field_error("growth", "A number greater than 1");
    end
    v = opts.decrease;
    if type(v) <> 1 | ~isreal(v) then
        mvt_solve_type_error("decrease", "A real number");
    end
    if size(v, "*") <> 1 then
        mvt_solve_field_error("decrease", "A number in [0, 1)");
    end
    if ~(v >= 0 & v < 1) then
        mvt_solve_field_error("decrease", "A number in [0, 1)");
    end
    mvt_solve_check_count(opts, "max_inner");
    mvt_solve_check_positive(opts, "inner_tol");
    mvt_solve_check_count(opts, "stall");
    v = opts.c_max;
    if type(v) <> 1 | ~isreal(v) then
        mvt_solve_type_error("c_max", "A real number");
    end
    if size(v, "*") <> 1 then
        mvt_solve_field_error("c_max", "A positive number or %inf");
    end
    if ~(v > 0) then
        mvt_solve_field_error("c_max", "A positive number or %inf");
    end
    if type(opts.quiet) <> 4 | size(opts.quiet, "*") <> 1 then
        mvt_solve_type_error("quiet", "A boolean");
    end
    if type(opts.update) <> 10 | size(opts.update, "*") <> 1 then
        mvt_solve_type_error("update", "A string");
    end
    if ~or(opts.update == ["step", "shared", "none"]) then
        mvt_solve_field_error("update", """step"", ""shared"" or ""none""");
    end
    if type(opts.functions) <> 10 then
        mvt_solve_type_error("functions", "A string vector");
    end
    if size(opts.functions, "*") <> 4 then
        mvt_solve_field_error("functions", "4 function names");
    end
    for i = 1:4
        if ~isdef(opts.functions(i)) then
            mvt_solve_field_error("functions", "Names of defined functions");
        end
    end
    opts.umin = mvt_solve_control_bound(opts, "umin", C, T);
    opts.umax = mvt_solve_control_bound(opts, "umax", C, T);
    if or(opts.umin > opts.umax) then
        mvt_solve_field_error("umax", "Values greater than or equal to opts.umin");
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

// The last error's message on one line, without the line ends some
// functions put in it.
function message = mvt_solve_last_error()
    message = strcat(lasterror(), " ");
    message = stripblanks(strsubst(strsubst(message, ascii(13), ""), ascii(10), " "));
endfunction

// Cost and gradient for optim; counts the evaluations.
function [f, g, ind] = mvt_solve_cost(u, ind, Jfun, init_etat, inf_s, sup_s, alpha, c, p)
    global mvt_solve_evaluations
    mvt_solve_evaluations = mvt_solve_evaluations + 1;
    [f, g] = Jfun(u, init_etat, inf_s, sup_s, alpha, c, p);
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

function [u, x, J, status, hist, info] = mvt_solve_sc(names, init_etat, etatinf, etatsup, alpha, u0, opts)
    // mvt_solve_sc: augmented-Lagrangian solver of a state-constrained
    // discrete-time optimal-control problem, built on mvt_setf_sc, mvt_J_sc,
    // mvt_T_sc and mvt_washup_sc.
    //
    //   [u, x, J, status, hist, info] = mvt_solve_sc(names, init_etat, etatinf, etatsup, alpha, u0 [, opts])
    //
    // names      1x8 strings, the model functions in the order of mvt_setf_sc:
    //            L, L_cmd, L_etat, f, f_cmd, f_etat, phi, phi_etat
    // init_etat  N values, the initial state
    // etatinf    N x (T+1) lower bounds, column k+1 for step k
    // etatsup    N x (T+1) upper bounds
    // alpha      N positive scales of the state components
    // u0         C x T first control sequence
    // opts       optional struct; every field is optional (see mvt_solve_defaults)
    //
    // u          C x T controls found
    // x          N x (T+1) trajectory of u
    // J          the objective sum L + phi at u, without any penalty
    // status     "converged", "outer-limit", "infeasible" or "failed"
    // hist       one row per outer iteration, columns:
    //            1 iteration, 2 objective, 3 penalised cost, 4 largest scaled
    //            violation, 5 largest multiplier shift of a satisfied bound,
    //            6 penalty coefficient c of the inner solve, 7 optim iterations
    //            (%nan when optim does not report them: with control bounds),
    //            8 evaluations of the cost and gradient
    // info       struct: message, FI (penalised cost), violation, shift, c, p,
    //            mu_sup, mu_inf (per-step multipliers), outer, evaluations, time
    //
    // Each outer iteration minimises the penalised cost of mvt_J_sc over u with
    // optim, measures the scaled bound values g of mvt_T_sc (g <= 0 where a
    // bound holds), then updates the multipliers and c.  It stops when the
    // largest violation max(g) and the largest shift min(-g, mu/c) of a bound
    // that holds are both at most opts.tol.
    //
    // The library's 2N multipliers p are shared by all steps, while the
    // multiplier of a path constraint lives on a few steps only: for a bound
    // that the state reaches, follows and leaves, it sits at the steps where
    // the state meets and leaves the bound, and is 0 in between.  No single p
    // fits both.  The default update, "step", therefore keeps one multiplier
    // per bound and per step, mu_sup and mu_inf (N x (T+1)), and hands them to
    // the library through the bounds.  The library's penalty of a step is
    //   (c/2) max(0, (x - sup)/alpha + p/c)^2,
    // so p = 0 with the bound sup - alpha mu/c gives exactly the
    // augmented-Lagrangian term of the multiplier mu of that step (and
    // inf + alpha mu/c for a lower bound).  After each inner solve
    // mu <- max(0, mu + c g), the classic first-order update, with g measured
    // against the true bounds.  It corrects at once the multipliers of bounds
    // that act at a single step (end conditions, here the largest ones) and
    // the smooth part of path multipliers; raising c then removes what is
    // left.  On the Bryson-Denham demo this needs one outer iteration fewer
    // than penalty continuation, 6 to 27 % fewer evaluations, and ends with a
    // c ten times smaller.
    //
    // c is multiplied by opts.growth (up to opts.c_max) after an outer
    // iteration unless the larger of the violation and the shift fell below
    // opts.decrease times its previous value; the default 0 raises c every
    // time, which measured best on the demo (keeping c lets the slow part of
    // the path multipliers crawl).
    //
    // With control bounds the inner solves use optim's "b" option.  Its
    // bounded quasi-Newton stops at once when it starts with a control exactly
    // on a bound, so every inner solve starts a hair (1e-10 relative) inside.
    //
    // "shared" updates the library's own p with the worst step,
    // p <- max(0, p + c max_k g_k), exact for a bound that acts at one step
    // only, but it pushes every step of a bound followed along an arc inside
    // by p/c, which only a large c removes.  "none" keeps p = 0 and raises c
    // at every outer iteration: plain penalty continuation.
    //
    // The problem is declared infeasible when opts.stall consecutive outer
    // iterations run with a raised c and none reduces the largest violation by
    // a tenth.  An evaluation that fails (a model function raising an error,
    // for instance) ends the solve with status "failed" and the error message
    // in info.message.  The work storage is released at the end in every case.

    fname = "mvt_solve_sc";
    rhs = argn(2);
    if rhs < 6 | rhs > 7 then
        error(msprintf("%s: Wrong number of input arguments: %d to %d expected.", fname, 6, 7));
    end
    if type(names) <> 10 then
        error(msprintf("%s: Wrong type for input argument #%d: A string vector expected.", fname, 1));
    end
    if size(names, "*") <> 8 then
        error(msprintf("%s: Wrong size for input argument #%d: %d names expected.", fname, 1, 8));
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
    mvt_solve_check_size(etatinf, 3, N, T + 1);
    mvt_solve_check_real(etatsup, 4, "A real matrix");
    mvt_solve_check_size(etatsup, 4, N, T + 1);
    mvt_solve_check_real(alpha, 5, "A real vector");
    if size(alpha, "*") <> N then
        error(msprintf("%s: Wrong size for input argument #%d: %d values expected.", fname, 5, N));
    end
    if ~and(alpha > 0 & alpha < %inf) then
        error(msprintf("%s: Wrong value for input argument #%d: Positive finite values expected.", fname, 5));
    end
    if rhs < 7 then
        opts = struct();
    end
    opts = mvt_solve_options(opts, C, T);

    execstr("setf = " + opts.functions(1) + ";");
    execstr("Jfun = " + opts.functions(2) + ";");
    execstr("Tfun = " + opts.functions(3) + ";");
    execstr("washup = " + opts.functions(4) + ";");

    init_etat = init_etat(:);
    alpha = alpha(:);
    a = alpha * ones(1, T + 1);
    bounded = or(opts.umin > -%inf) | or(opts.umax < %inf);
    half_width = (opts.umax - opts.umin) / 2;
    nudge_min = min(1e-10 * max(1, abs(opts.umin)), half_width);
    nudge_min(opts.umin == -%inf) = 0;
    nudge_max = min(1e-10 * max(1, abs(opts.umax)), half_width);
    nudge_max(opts.umax == %inf) = 0;
    inside_min = opts.umin + nudge_min;
    inside_max = opts.umax - nudge_max;
    loose_inf = -%inf * ones(N, T + 1);
    loose_sup = %inf * ones(N, T + 1);

    mu_sup = zeros(N, T + 1);
    mu_inf = zeros(N, T + 1);
    p = zeros(2 * N, 1);
    c = opts.c0;
    u = min(max(u0, opts.umin), opts.umax);
    x = [];
    J = %nan;
    FI = %nan;
    hist = zeros(0, 8);
    status = "outer-limit";
    message = "";
    viol = %inf;
    shift = %inf;
    global mvt_solve_evaluations
    mvt_solve_evaluations = 0;
    raised = %f;
    stalled = 0;
    previous = %inf;
    measure_before = %inf;
    started = clock();

    if ~opts.quiet then
        mprintf("%5s %14s %11s %11s %10s %6s %6s\n", "outer", "cost", "violation", "shift", "c", "iters", "evals");
    end
    try
        setf(names(1), names(2), names(3), names(4), names(5), names(6), names(7), names(8));
        for outer = 1:opts.max_outer
            if opts.update == "step" then
                sup_s = etatsup - a .* mu_sup / c;
                inf_s = etatinf + a .* mu_inf / c;
            else
                sup_s = etatsup;
                inf_s = etatinf;
            end
            cost = list(mvt_solve_cost, Jfun, init_etat, inf_s, sup_s, alpha, c, p);
            evals_before = mvt_solve_evaluations;
            if bounded then
                // optim's bounded quasi-Newton stops at once when it starts
                // with a control exactly on a bound: start a hair inside.
                u = min(max(u, inside_min), inside_max);
                [FI, u] = optim(cost, "b", opts.umin, opts.umax, u, "qn", "ar", 4 * opts.max_inner, opts.max_inner, opts.inner_tol);
                iters = %nan;
            else
                [FI, u, gopt, work, iters] = optim(cost, u, "qn", "ar", 4 * opts.max_inner, opts.max_inner, opts.inner_tol);
            end
            evals = mvt_solve_evaluations - evals_before;

            [Th, x] = Tfun(u, init_etat, etatinf, etatsup, alpha);
            g = matrix(Th, 2 * N, T + 1);
            select opts.update
            case "step" then
                mu = [mu_sup; mu_inf];
            case "shared" then
                mu = p * ones(1, T + 1);
            else
                mu = zeros(2 * N, T + 1);
            end
            [viol, shift] = mvt_solve_measure(g, mu, c);
            J = Jfun(u, init_etat, loose_inf, loose_sup, alpha, 1, zeros(2 * N, 1));
            hist = [hist; outer, J, FI, viol, shift, c, iters, evals];
            if ~opts.quiet then
                shown = "-";
                if ~isnan(iters) then
                    shown = string(iters);
                end
                mprintf("%5d %14.8g %11.3e %11.3e %10.3g %6s %6d\n", outer, J, viol, shift, c, shown, evals);
            end

            if viol <= opts.tol & shift <= opts.tol then
                status = "converged";
                message = msprintf("%s: Converged in %d outer iterations: largest violation %.3g, tolerance %.3g.", ..
                    fname, outer, viol, opts.tol);
                break
            end
            // Raising c that leaves the violation where it was, again and
            // again, means that no control satisfies the bounds.
            if raised & ~(viol <= 0.9 * previous) then
                stalled = stalled + 1;
            else
                stalled = 0;
            end
            if stalled >= opts.stall then
                status = "infeasible";
                message = msprintf("%s: The bounds cannot be met: the largest violation stays at %.3g while c grows to %.3g.", ..
                    fname, viol, c);
                break
            end
            previous = viol;

            measure = max(viol, shift);
            select opts.update
            case "step" then
                mu_sup = max(0, mu_sup + c * g(1:N, :));
                mu_inf = max(0, mu_inf + c * g(N+1:2*N, :));
            case "shared" then
                p = max(0, p + c * max(g, "c"));
            end
            c_before = c;
            if opts.update == "none" | opts.decrease == 0 | measure > opts.decrease * measure_before then
                c = min(c * opts.growth, max(opts.c_max, c));
            end
            raised = c > c_before;
            measure_before = measure;
        end
        if status == "outer-limit" then
            message = msprintf("%s: Stopped at the limit of %d outer iterations: largest violation %.3g, tolerance %.3g.", ..
                fname, opts.max_outer, viol, opts.tol);
        end
    catch
        status = "failed";
        message = msprintf("%s: Evaluation failed: %s", fname, mvt_solve_last_error());
    end
    try
        washup();
    catch
        if status <> "failed" then
            status = "failed";
            message = msprintf("%s: Evaluation failed: %s", fname, mvt_solve_last_error());
        end
    end
    if ~opts.quiet then
        mprintf("%s\n", message);
    end

    info = struct();
    info.message = message;
    info.FI = FI;
    info.violation = viol;
    info.shift = shift;
    info.c = c;
    info.p = p;
    info.mu_sup = mu_sup;
    info.mu_inf = mu_inf;
    info.outer = size(hist, 1);
    info.evaluations = mvt_solve_evaluations;
    info.time = etime(clock(), started);
endfunction
