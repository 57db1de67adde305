// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// What the status of mvt_solve_sc claims holds on the point it returns:
// "converged" only at the optimum (to the tolerances, measured against the
// quadratic programme of the discrete Bryson-Denham problem), infinite
// bounds are no bounds, a one-state model reaches its optimum by hand
// under both methods, NaN from the model or a wrong derivative ends in
// "failed" with a message that says where, and options at the edge of the
// arithmetic never blame the library.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);

l = 1 / 9;
T = 50;
[init_etat, etatinf, etatsup, alpha, u0] = bd_problem(T, l);
J_opt = ts_discrete_optimum(T, l, -1e6, 1e6);
J_box = ts_discrete_optimum(T, l, -5, 1e6);
quiet = struct("method", "al", "quiet", %t);

// "No bound" written as %inf, as the help pages say, converges as fast as
// with finite loose bounds, to the same optimum.
inf_lo = etatinf;
inf_sup = etatsup;
inf_lo(abs(inf_lo) == 1e3) = -%inf;
inf_sup(abs(inf_sup) == 1e3) = %inf;
[u, x, J, status, hist, info] = mvt_solve_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, quiet);
[u_i, x_i, J_i, status_i, hist_i, info_i] = mvt_solve_sc(bd_names(T), init_etat, inf_lo, inf_sup, alpha, u0, quiet);
assert_checkequal([status, status_i], ["converged", "converged"]);
assert_checktrue(info_i.iterations <= info.iterations + 1);
assert_checktrue(abs(J_i - J_opt) <= 1e-6 * J_opt);
assert_checktrue(info_i.gap < %inf);

// The one-state model of solve_helpers.sci, its state on its upper bound
// at the end (%inf below), with one control and with two sharing the
// push (the cheaper taking twice as much): every method converges to the
// optimum by hand.
// name, method, options, controls, relative tolerances of u and of J
tight = struct("tol", 1e-9, "rtol", 1e-9);
differences = tight;
differences.hessian = "differences";
one_state = list();
for C = [1, 2]
    one_state($ + 1) = list("lbfgsb inside", "al", struct("inner", "lbfgsb"), C, 1e-5, 1e-7);
    one_state($ + 1) = list("optim inside", "al", struct("inner", "optim"), C, 1e-5, 1e-7);
    one_state($ + 1) = list("tight", "ipm", tight, C, 1e-7, 1e-8);
    one_state($ + 1) = list("tight, differences", "ipm", differences, C, 1e-7, 1e-8);
end
for i = 1:length(one_state)
    c = one_state(i);
    o = c(3);
    o.method = c(2);
    o.quiet = %t;
    [sn, sx0, slo, shi, salpha, su0, su_opt, sJ_opt] = ts_one_state(10, c(4));
    [us, xs, Js, status_s] = mvt_solve_sc(sn, sx0, slo, shi, salpha, su0, o);
    what = msprintf("one state, %d controls, %s, %s: ", c(4), c(2), c(1));
    assert_checkequal(what + status_s, what + "converged");
    assert_checkalmostequal(us, su_opt, c(5));
    assert_checkalmostequal(Js, sJ_opt, c(6));
end

// Model functions that break: name, role replaced, function, what the
// message must name, with either method.  ts_L_nan is NaN once the
// control leaves [-1, 1] (the start, u = 0, is fine; the optimum, and any
// inner solver's first steps, go past -5); ts_f_nan gives a NaN position
// at step 10 once its control is below -1, ts_f_inf an infinite one.
function y = ts_L_nan(u, x, k, h)
    y = bd_L(u, x, k, h);
    if abs(u) > 1 then
        y = %nan;
    end
endfunction
function y = ts_L_nan_u(u, x, k, h)
    y = bd_L_cmd(u, x, k, h) + 1e3;  // pushes the controls out of [-1, 1]
endfunction
function y = ts_f_nan(u, x, k, h)
    y = bd_f(u, x, k, h);
    if k == 10 & u < -1 then
        y(1) = %nan;
    end
endfunction
function y = ts_f_inf(u, x, k, h)
    y = bd_f(u, x, k, h);
    if k == 10 & u < -1 then
        y(1) = %inf;
    end
endfunction
function y = ts_L_inf(u, x, k, h), y = %inf; endfunction
broken = list( ..
    list("L NaN", [1, 2], list("ts_L_nan", "ts_L_nan_u"), "ts_L_nan (running cost L) returned Nan at step"), ..
    list("f NaN mid-solve", 4, list("ts_f_nan"), "ts_f_nan (dynamics f) returned Nan at step 10"), ..
    list("f infinite mid-solve", 4, list("ts_f_inf"), "ts_f_inf (dynamics f) returned Inf at step 10", "ipm"), ..
    list("L infinite", 1, list("ts_L_inf"), "ts_L_inf (running cost L) returned Inf at step 0"));
// method, inner solver
solvers = ["al", "lbfgsb"; "al", "optim"; "ipm", "lbfgsb"];
for j = 1:size(solvers, "r")
    for i = 1:length(broken)
        b = broken(i);
        if size(b) > 4 & b(5) <> solvers(j, 1) then
            continue  // al takes an infinite state for bounds out of reach (solve_status.tst)
        end
        names = bd_names(T);
        for m = 1:size(b(2), "*")
            names(b(2)(m)) = list(b(3)(m), 1 / T);
        end
        [ub, xb, Jb, status_b, hist_b, info_b] = mvt_solve_sc(names, init_etat, etatinf, etatsup, alpha, u0, ..
            struct("method", solvers(j, 1), "quiet", %t, "inner", solvers(j, 2)));
        what = b(1) + ", " + strcat(solvers(j, :), " ") + ": " + info_b.message;
        assert_checkequal(what + ": " + status_b, what + ": failed");
        assert_checktrue(strindex(info_b.message, b(4)) <> []);
    end
end

// Wrong derivatives: the control gradient of L halved, shifted or of the
// wrong sign, the state Jacobian of f transposed, the signs of f's
// Jacobians flipped.  Either the line searches fail or the wrong gradient
// vanishes away from the optimum; the solve, with either method and
// either inner solver, must say so and name mvt_check_sc, never
// "converged", "infeasible" or a limit.  Under ipm a wrong sign stops the
// line search and its restoration: the gradient test runs then too, and
// the message is one sentence; L_u of the wrong sign holds the interior
// point in tiny steps, where the test runs once, early: the solve ends
// within a few hundred iterations, not at opts.max_iter.
function y = ts_L_u_half(u, x, k, h), y = bd_L_cmd(u, x, k, h) / 2; endfunction
function y = ts_L_u_shifted(u, x, k, h), y = bd_L_cmd(u, x, k, h) + 1e3; endfunction
function y = ts_L_u_sign(u, x, k, h), y = -bd_L_cmd(u, x, k, h); endfunction
function y = ts_f_x_transposed(u, x, k, h), y = bd_f_etat(u, x, k, h)'; endfunction
function y = ts_f_u_sign(u, x, k, h), y = -bd_f_cmd(u, x, k, h); endfunction
function y = ts_f_x_sign(u, x, k, h), y = -bd_f_etat(u, x, k, h); endfunction
wrong = list(list(2, "ts_L_u_half"), list(2, "ts_L_u_shifted"), list(2, "ts_L_u_sign"), ..
    list(6, "ts_f_x_transposed"), list(5, "ts_f_u_sign"), list(6, "ts_f_x_sign"));
for j = 1:size(solvers, "r")
    for i = 1:length(wrong)
        names = bd_names(T);
        names(wrong(i)(1)) = list(wrong(i)(2), 1 / T);
        o = quiet;
        o.method = solvers(j, 1);
        o.inner = solvers(j, 2);
        [uw, xw, Jw, status_w, hist_w, info_w] = mvt_solve_sc(names, init_etat, etatinf, etatsup, alpha, u0, o);
        what = strcat(solvers(j, :), " ") + " " + wrong(i)(2) + ": " + info_w.message;
        assert_checkequal(what + ": " + status_w, what + ": failed");
        assert_checktrue(strindex(info_w.message, "mvt_check_sc") <> []);
        assert_checkequal(strindex(info_w.message, "The solve failed"), []);
        if o.method == "ipm" then
            assert_checktrue(info_w.iterations <= 300);
        end
    end
end

// The reactor of solve_helpers.sci, its temperature arc unstable (a
// state transition matrix of norm above 1e8 over the horizon) and on its
// bound: the interior point converges, and re-simulating its controls
// moves the trajectory.  Its derivatives are right, so the solve is
// never "failed": "converged" when the trajectory of u meets the
// tolerance, "precision-limit" naming the amplification otherwise.  x is
// the simulation of u, checked here with the model's f.
// tolerance, statuses allowed
reactor = list(list(1e-6, "converged"), list(1e-9, ["converged", "precision-limit"]));
[rx0, rlo, rhi, ralpha, ru0] = ts_cstr_problem(50, 12);
for i = 1:length(reactor)
    tol = reactor(i)(1);
    [ur, xr, Jr, status_r, hist_r, info_r] = mvt_solve_sc(ts_cstr_names(), rx0, rlo, rhi, ralpha, ru0, ..
        struct("quiet", %t, "tol", tol));
    what = msprintf("reactor, tol %g: %s: %s", tol, status_r, info_r.message);
    assert_checktrue(or(status_r == reactor(i)(2)));
    assert_checktrue(ts_cstr_growth(ur, xr) > 1e8);
    simulated = rx0;
    for k = 1:size(ur, 2)
        simulated(:, k + 1) = ts_cstr_f(ur(:, k), simulated(:, k), k - 1);
    end
    assert_checkequal(xr, simulated);
    violation = max([0, xr(2, :) - 1]);
    assert_checkalmostequal(info_r.violation, violation, 1e-12, 1e-300);
    if status_r == "converged" then
        assert_checktrue(violation <= tol);
    else
        assert_checktrue(violation > tol);
        assert_checktrue(strindex(info_r.message, "amplify") <> []);
    end
end

// Inner solves cut short are not stationary: whatever the status, a
// "converged" is at the optimum, and none is "infeasible".
// options, optimum of the problem
short = list( ..
    list(struct("method", "al", "quiet", %t, "umin", -1000, "umax", 1000, "max_inner", 5), J_opt), ..
    list(struct("method", "al", "quiet", %t, "umin", -5, "inner", "optim", "max_inner", 1), J_box), ..
    list(struct("method", "al", "quiet", %t, "umin", -5, "inner", "optim"), J_box));
for i = 1:length(short)
    [uc, xc, Jc, status_c, hist_c, info_c] = mvt_solve_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, ..
        short(i)(1));
    what = msprintf("case %d: %s, J = %.10g", i, status_c, Jc);
    assert_checkfalse(status_c == "infeasible");
    if status_c == "converged" then
        assert_checktrue(abs(Jc - short(i)(2)) <= 1e-6 * short(i)(2));
        assert_checktrue(ts_violation(uc, l, alpha) <= 1e-6);
    else
        // The message gives the gap as it stands, not one of a converged solve.
        assert_checktrue(abs(Jc - short(i)(2)) <= 1e-6 * short(i)(2) | info_c.gap > 1e-6);
    end
end
// With enough iterations the bounded optim solve converges.
assert_checkequal(status_c, "converged");

// c that would overflow: the solve stops and says so, without blaming
// mvt_J_sc.
edge = list(list("growth", 1e300), list("c0", 1e308));
for i = 1:length(edge)
    opts = quiet;
    opts(edge(i)(1)) = edge(i)(2);
    [ue, xe, Je, status_e, hist_e, info_e] = mvt_solve_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, opts);
    assert_checktrue(strindex(info_e.message, "mvt_J_sc") == []);
    assert_checktrue(and(hist_e(:, 6) < %inf));
    if status_e <> "converged" then
        assert_checkequal(status_e, "precision-limit");
        assert_checktrue(strindex(info_e.message, "overflow") <> []);
    end
end

// The toolbox's own functions cleared: the message says so, not that an
// option the user did not give is wrong.
clearfun("mvt_J_sc");
assert_checkerror("mvt_solve_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, quiet)", ..
    "mvt_solve_sc: mvt_J_sc is not defined (cleared by clearfun?): load the toolbox again.");
