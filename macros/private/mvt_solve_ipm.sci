// The interior point of mvt_solve_sc (opts.method = "ipm"): mvt_ipm_sc on
// the whole trajectory, its point simulated and its end worded as
// mvt_solve_sc words it.  mvt_solve_ipm_start adds its state to that of
// mvt_solve_start, mvt_solve_ipm runs it, mvt_solve_ipm_info gives its own
// fields of info.

// The interior-point method (mvt_ipm_sc) from s.u: the whole trajectory
// at once.  The point it returns is then simulated as the library
// simulates it: x is the trajectory of u, J its objective and the
// violation that of x; the gap is the solver's duality gap (an upper
// bound of the cost's distance to the optimum where the problem is
// convex); a violation beyond opts.tol is never called converged.  An
// error of mvt_ipm_sc is the inner solver's; any error ends the solve
// "failed" at the state it started from.
function s = mvt_solve_ipm(pb, s)
    try
        s = mvt_solve_ipm_solve(pb, s);
    catch
        s = mvt_solve_caught(pb, s, mvt_last_error());
    end
endfunction

function s = mvt_solve_ipm_solve(pb, s)
    opts = pb.opts;
    st = pb.status;
    // Its tolerance serves both of ours, with room: the last iterations
    // of a Newton method are cheap.
    tol = min(opts.tol, opts.rtol) / 20;
    // [] leaves the choice to the solver (differences, or BFGS updates that
    // hand over to differences where they stop making progress), which
    // r.hessian records.
    hessian = opts.hessian;
    if hessian == [] then
        hessian = "automatic";
    end
    test = mvt_solve_ipm_test_start(pb);
    try
        [r, test] = mvt_solve_ipm_run(pb, s.u, tol, hessian, opts.max_iter, test);
    catch
        mvt_solve_raise("inner");
    end
    s.ipm = r;
    s.hessian = r.hessian;
    s.hessian_switch = r.hessian_switch;
    s.u = r.u;
    s.iterations = r.iterations;
    s.evaluations = r.value_sweeps;
    // The columns of mvt_solve_sc's help: iteration, objective and
    // violation (the primal infeasibility), as under "al", then dual
    // infeasibility, barrier parameter and step.
    s.hist = r.hist(2:$, 1:6);
    s.mu_sup = r.mu_sup;
    s.mu_inf = r.mu_inf;
    s.moved = "";
    if r.failure == [] & r.output_failure == "" then
        [Th, s.x] = mvt_solve_T(pb.Tfun, s.u, pb.x0, pb.xmin, pb.xmax, pb.alpha);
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
        s = mvt_solve_end(s, st.failed, mvt_solve_wrong_gradient(pb.fname, test.slope, test.difference));
        return
    end
    // Derivatives that do not match their functions lead Newton's steps
    // to a point that only looks optimal, or stop its line searches.
    if or(s.status == [st.converged, st.infeasible, st.iteration_limit, st.precision_limit]) | mvt_solve_ipm_stuck(pb, r) then
        before = s.message;
        s = mvt_solve_stop_wrong_gradient(pb, s);
        if s.message <> before then
            return
        end
        if mvt_solve_ipm_stuck(pb, r) & s.gradient_tested then
            s.message = s.message + mvt_solve_ipm_checked();
            return
        end
    end
    if s.status == st.converged & ~(s.viol <= opts.tol & abs(s.J) < %inf) then
        s = mvt_solve_end(s, st.precision_limit, msprintf("%s: Stopped at the precision limit: the " + ..
            "interior point converged, but the trajectory of its controls has a largest violation of " + ..
            "%.3g (tolerance %.3g)%s", pb.fname, s.viol, opts.tol, mvt_solve_ipm_moved_text(s.moved, ".")));
    elseif s.moved <> "" & or(s.status == [st.converged, st.iteration_limit, st.stopped, st.infeasible]) then
        s.message = s.message + " " + convstr(part(s.moved, 1), "u") + part(s.moved, 2:length(s.moved)) + ".";
    end
endfunction

// Where a model function failed: "at step 7", or, for a vectorized
// function's call on several steps (no step named), "on the steps of a
// pass".
function text = mvt_solve_ipm_at(step)
    text = "on the steps of a pass";
    if ~isnan(step) then
        text = msprintf("at step %d", step);
    end
endfunction

// Whether the interior point failed on its own: its line search, and
// then its restoration phase, found no acceptable step, the way a wrong
// derivative stops them.
function stuck = mvt_solve_ipm_stuck(pb, r)
    stuck = r.status == pb.status.failed & r.failure == [] & r.output_failure == "" & r.stall_failure == "" & ..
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
    st = pb.status;
    status = r.status;
    if r.output_failure <> "" | r.stall_failure <> "" | (status == st.infeasible & r.rejected <> []) then
        // Infeasible only within where the model gives numbers: the
        // model's failure, named by mvt_solve_ipm_message.
        status = st.failed;
    elseif status == st.infeasible & s.viol <= pb.opts.tol then
        status = st.precision_limit;
    end
endfunction

// A wrong derivative (a control gradient of L with its sign flipped, say)
// can hold the interior point for thousands of iterations of tiny steps
// before its end and the gradient test there: the test runs once
// earlier, where the iterations first stall (mvt_ipm_sc says when), at a
// cost of a few evaluations.  The test's record: what it needs, whether it
// was made (tested) and what it found (slope and difference), which
// mvt_solve_ipm_run hands back.
function test = mvt_solve_ipm_test_start(pb)
    test = struct("Jfun", pb.Jfun, "Tfun", pb.Tfun, "x0", pb.x0, "xmin", pb.xmin, ..
        "xmax", pb.xmax, "alpha", pb.alpha, "a", pb.a, "opts", pb.opts, "tested", %f, "slope", 0, ..
        "difference", 0);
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
// mvt_ipm_sc calls it with (u, x) and reads nothing back but stop: the
// test's record is mvt_solve_ipm_test, a variable of mvt_solve_ipm_run
// (the function that called mvt_ipm_sc, where this one reads it), and is
// returned there by resume.
function stop = mvt_solve_ipm_stalled(u, x)
    w = mvt_solve_ipm_test;
    stop = %f;
    try
        [Th, x] = mvt_solve_T(w.Tfun, u, w.x0, w.xmin, w.xmax, w.alpha);
        if ~(100 * %eps * max([1; abs(x(:))]) / min(w.alpha) <= 1e-3) then
            return
        end
        w.tested = %t;
        [agrees, w.slope, w.difference] = mvt_solve_gradient_agrees(mvt_solve_smooth_cost(w.Jfun, w.x0, ..
            x, w.a), u, w.opts);
        // Differences that are not numbers are the model's failure
        // there, no verdict on its derivatives: the solve goes on.
        stop = ~agrees & abs(w.difference) < %inf;
    catch
    end
    mvt_solve_ipm_test = resume(w);
endfunction

// The sentence of the interior point's end, in the words of the model's
// functions when one failed.
function message = mvt_solve_ipm_message(pb, s, r)
    fname = pb.fname;
    st = pb.status;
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
            message = msprintf("%s: Evaluation failed: %s (%s) raised an error %s: %s", fname, name, ..
                what, mvt_solve_ipm_at(f.step), f.detail);
        case "ierr" then
            message = msprintf("%s: Evaluation failed: the routine ""%s"" (%s) set ierr = %s at step %d.", ..
                fname, name, what, f.detail, f.step);
        case "size" then
            message = msprintf("%s: Evaluation failed: %s (%s) returned %s %s.", fname, name, what, ..
                f.detail, mvt_solve_ipm_at(f.step));
        case "unlinked" then
            message = msprintf("%s: Evaluation failed: %s (%s) unlinked the routine ""%s"" of the model %s; " + ..
                "the solve stopped before calling it again.", fname, name, what, f.detail, mvt_solve_ipm_at(f.step));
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
    if or(r.status == [st.failed, st.infeasible]) & r.rejected <> [] then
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
    case st.converged then
        message = msprintf("%s: Converged in %d interior-point iterations: %s, estimated relative cost " + ..
            "gap %.3g.", fname, r.iterations, figures, s.gap) + mvt_solve_curvature_note(r.indefinite);
    case st.precision_limit then
        message = msprintf("%s: %s, after %d interior-point iterations: %s, estimated relative cost gap " + ..
            "%.3g; tolerances %.3g and %.3g.", fname, r.message, r.iterations, figures, s.gap, pb.opts.tol, ..
            pb.opts.rtol) + mvt_solve_curvature_note(r.indefinite);
    case st.unbounded then
        message = msprintf("%s: The cost decreases without bound: J = %.3g after %d interior-point " + ..
            "iterations at controls as large as %.3g, %s.", fname, s.J, r.iterations, max(abs(s.u)), figures);
    case st.iteration_limit then
        message = msprintf("%s: Stopped at the limit of %d interior-point iterations (opts.max_iter): %s.", ..
            fname, pb.opts.max_iter, figures);
    case st.stopped then
        message = msprintf("%s: Stopped by opts.output after %d interior-point iterations: %s.", fname, ..
            r.iterations, figures);
    case st.infeasible then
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

// The state of the interior point before it runs: its result
// (mvt_ipm_sc) before it has one, and the second derivatives it starts
// with.
function s = mvt_solve_ipm_start(pb, s)
    s.ipm = struct("dual", %nan, "gap", %nan, "control_mu_sup", [], "control_mu_inf", [], "costates", [], ..
        "iterations", 0, "value_sweeps", 0, "derivative_sweeps", 0, "hessian_sweeps", 0, ..
        "calls", zeros(1, mvt_role_count()));
    s.hessian = pb.opts.hessian;
    if s.hessian == [] then
        s.hessian = "automatic";
    end
    s.hessian_switch = 0;
    // The columns of hist: see mvt_solve_ipm.
    s.hist = zeros(0, 6);
endfunction

// The fields of info that only the interior point has.
function info = mvt_solve_ipm_info(pb, s)
    r = s.ipm;
    info = struct("dual", r.dual, "control_mu_sup", r.control_mu_sup, "control_mu_inf", r.control_mu_inf, ..
        "costates", r.costates, "sweeps", [r.value_sweeps, r.derivative_sweeps, r.hessian_sweeps], "calls", ..
        r.calls, "hessian", s.hessian, "hessian_switch", s.hessian_switch);
endfunction
