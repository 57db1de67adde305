// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// mvt_solve_sc with opts.method = "ipm": the interior point on the whole
// trajectory reaches the optimum of the discrete Bryson-Denham problem
// (the quadratic programme solved by qld) with its multipliers, and ends
// as its status says: infeasible bounds, the iteration limit, a model
// that fails or gives NaN.  The statuses of problems without a minimum,
// under both methods.  (The one-state model: solve_claims.tst; the log
// and opts.output: solve_status.tst.)
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);

l = 1 / 9;
T = 50;
[init_etat, etatinf, etatsup, alpha, u0] = bd_problem(T, l);
[J_opt, m] = ts_discrete_optimum(T, l, -1e6, 1e6);
tight = struct("method", "ipm", "quiet", %t, "tol", 1e-9, "rtol", 1e-9);
for hessian = ["differences", "bfgs"]
    o = tight;
    o.hessian = hessian;
    [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, o);
    assert_checkequal(list(status, info.method, info.hessian), list("converged", "ipm", hessian));
    assert_checktrue(abs(J - J_opt) <= 1e-8 * J_opt);
    assert_checktrue(ts_violation(u, l, alpha) <= 1e-8);
    // x is the trajectory of u; the multipliers are those of qld: of the
    // end conditions (net, upper minus lower), and of the path bound in
    // sum (along the arc the problem is degenerate: any split between its
    // steps is optimal).
    [xs, vs] = ts_simulate(u);
    assert_checkalmostequal(x, [xs; vs], 1e-12, 1e-14);
    net = info.mu_sup(:, T + 1) - info.mu_inf(:, T + 1);
    assert_checkalmostequal(net, [m.end_x; m.end_v], 1e-6);
    assert_checkalmostequal(sum(info.mu_sup(1, 2:T)), m.path_first + m.path_second, 1e-6);
    assert_checkequal(size(hist), [info.iterations, 6]);
    assert_checkequal(size(info.calls), [1, 8]);
end

// How it ends.  ts_f_broken raises an error at step 7 once x1 > 0.05;
// ts_f_nan gives NaN there instead.  (opts.output and opts.display under
// both methods: solve_status.tst.)
function y = ts_f_broken(u, x, k, h)
    if k == 7 & x(1) > 0.05 then
        error("ts_f_broken: no way through");
    end
    y = bd_f(u, x, k, h);
endfunction
function y = ts_f_nan(u, x, k, h)
    y = bd_f(u, x, k, h);
    if k == 7 & x(1) > 0.05 then
        y(1) = %nan;
    end
endfunction
function names = ts_with(T, position, name)
    names = bd_names(T);
    names(position) = list(name, 1 / T);
endfunction
unreachable = etatinf;
unreachable(2, 21) = 5;  // a speed at step 20 that |u| <= 1 cannot reach from rest
cases = list( ..
    list(bd_names(T), etatinf, struct("umin", -1, "umax", 1), "infeasible", "The bounds cannot be met"), ..
    list(bd_names(T), etatinf, struct("max_iter", 2), "iteration-limit", ..
        "Stopped at the limit of 2 interior-point iterations (opts.max_iter)"), ..
    list(ts_with(T, 4, "ts_f_broken"), etatinf, struct(), "failed", ..
        "Evaluation failed: ts_f_broken (dynamics f) raised an error at step 7: ts_f_broken: no way through"), ..
    list(ts_with(T, 4, "ts_f_nan"), etatinf, struct(), "failed", ..
        "The model gave a value that is not a number: ts_f_nan (dynamics f) returned Nan at step 7."));
cases(1)(2) = unreachable;
for i = 1:length(cases)
    c = cases(i);
    o = c(3);
    o.method = "ipm";
    o.quiet = %t;
    [u, x, J, status, hist, info] = mvt_solve_sc(c(1), init_etat, c(2), etatsup, alpha, u0, o);
    if status <> c(4) | strindex(info.message, c(5)) == [] then
        error(msprintf("case %d: %s, %s", i, status, info.message));
    end
    assert_checkequal(size(u), [1, T]);
end

// What each status claims holds at the point returned, under the methods
// named.  x+ = x + u with no bound: L = -u decreases without bound; L =
// -u^2 from u = 0 is a maximum, whose first-order conditions hold.
// Bryson-Denham with tolerances below its rounding ends at its optimum
// (qld's), feasible (with BFGS updates alone, which stop there: BFGS
// updates that hand over to differences converge).
function y = ts_d_f(u, x, k), y = x + u; endfunction
function y = ts_d_one(u, x, k), y = 1; endfunction
function y = ts_d_zero(u, x, k), y = 0; endfunction
function y = ts_d_phi(x, k), y = 0; endfunction
function y = ts_d_L(u, x, k), y = -u; endfunction
function y = ts_d_L_u(u, x, k), y = -1; endfunction
function y = ts_d_L2(u, x, k), y = -u^2; endfunction
function y = ts_d_L2_u(u, x, k), y = -2 * u; endfunction
linear = ["ts_d_L", "ts_d_L_u", "ts_d_zero", "ts_d_f", "ts_d_one", "ts_d_one", "ts_d_phi", "ts_d_phi"];
concave = ["ts_d_L2", "ts_d_L2_u", "ts_d_zero", "ts_d_f", "ts_d_one", "ts_d_one", "ts_d_phi", "ts_d_phi"];
J_100 = ts_discrete_optimum(100, l, -1e6, 1e6);
// name, model, T, options, status, words of the message, optimal J ([]:
// none), its relative tolerance, methods
ipm = "ipm";
both = ["ipm", "al"];
cases = list( ..
    list("tol 1e-12", bd_names(50), 50, struct("tol", 1e-12, "hessian", "bfgs"), "precision-limit", "precision limit", J_opt, 1e-12, ipm), ..
    list("rtol 1e-12", bd_names(50), 50, struct("rtol", 1e-12, "hessian", "bfgs"), "precision-limit", "precision limit", J_opt, 1e-12, ipm), ..
    list("tol 1e-12, T = 100, differences", bd_names(100), 100, struct("tol", 1e-12, "hessian", "differences"), ..
        "precision-limit", "precision limit", J_100, 1e-12, ipm), ..
    list("tol 1e-300", bd_names(50), 50, struct("tol", 1e-300, "hessian", "bfgs"), "precision-limit", "precision limit", J_opt, 1e-12, ipm), ..
    list("max_iter 1e10", bd_names(50), 50, struct("max_iter", 1e10), "converged", "Converged", J_opt, 1e-8, ipm), ..
    list("L = -u", linear, 10, struct(), "unbounded", "The cost decreases without bound", [], 0, both), ..
    list("L = -u, optim inside", linear, 10, struct("inner", "optim"), "unbounded", "The cost decreases without bound", ..
        [], 0, "al"), ..
    list("L = -u, u >= 0", linear, 10, struct("umin", 0), "unbounded", "The cost decreases without bound", [], 0, "al"), ..
    list("L = -u^2 from its maximum", concave, 10, struct(), "converged", ..
        "The reduced Hessian is not positive definite at this point", 0, 0, both), ..
    list("L = -u^2 from its maximum, optim inside", concave, 10, struct("inner", "optim"), "converged", ..
        "The reduced Hessian is not positive definite at this point", 0, 0, "al"));
// One run per case and method.
statuses = list();
for i = 1:length(cases)
    for method = cases(i)(9)
        c = cases(i);
        c(1) = c(1) + ", " + method;
        c(4).method = method;
        statuses($ + 1) = c;
    end
end
for i = 1:length(statuses)
    c = statuses(i);
    o = c(4);
    o.quiet = %t;
    Tc = c(3);
    if typeof(c(2)) == "list" then
        // With loose finite bounds +-1e3 for the free states (a barrier
        // on each), as the demo once gave for none: the problem on which
        // these tolerances used to end "infeasible" at the optimum; their
        // slacks' rounding is what holds the interior point off tol.
        [x0c, lo, hi, a, uc0] = bd_problem(Tc, l);
        lo(lo == -%inf) = -1e3;
        hi(hi == %inf) = 1e3;
    else
        [x0c, lo, hi, a, uc0] = list(0, -%inf * ones(1, Tc + 1), %inf * ones(1, Tc + 1), 1, zeros(1, Tc))(:);
    end
    [u, x, J, status, hist, info] = mvt_solve_sc(c(2), x0c, lo, hi, a, uc0, o);
    if status <> c(5) | strindex(info.message, c(6)) == [] then
        error(msprintf("%s: %s, %s", c(1), status, info.message));
    end
    if typeof(c(2)) == "list" then
        assert_checktrue(abs(J - c(7)) <= c(8) * c(7));
        assert_checktrue(ts_violation(u, l, a) <= 1e-12);
    elseif c(7) == [] then
        assert_checktrue(J < -1e20 | max(abs([u(:); x(:)])) > 1e20);
        assert_checktrue(info.violation <= 1e-12 * abs(J));
    else
        assert_checkequal(list(J, u), list(c(7), zeros(1, Tc)));
    end
end

// The cart-pole, on which BFGS updates stall: alone they do not converge;
// under "bfgs-then-differences" differences take over from the point
// reached, after 20 iterations without progress (mu held, the
// infeasibility not halved), and the solve converges to the optimum that
// differences reach, one run whose hist and opts.output number every
// iteration once.  [] chooses from timings: its choice as opts.hessian
// repeats the solve.
function stop = ts_cart_seen(it)
    global ts_cart_iterations
    ts_cart_iterations($ + 1) = it.iteration;
    stop = %f;
endfunction
[cart, x0c, loc, hic, ac, uc0, oc] = ts_cart_problem();
o = oc;
o.hessian = "bfgs";
o.max_iter = 150;
[u, x, J, status, hist, info] = mvt_solve_sc(cart, x0c, loc, hic, ac, uc0, o);
assert_checkequal(list(status, info.hessian, info.hessian_switch), list("iteration-limit", "bfgs", 0));
o = oc;
o.hessian = "differences";
[u_d, x_d, J_d, status, hist_d, info_d] = mvt_solve_sc(cart, x0c, loc, hic, ac, uc0, o);
assert_checkequal(list(status, info_d.hessian, info_d.hessian_switch), list("converged", "differences", 0));
global ts_cart_iterations
ts_cart_iterations = [];
o = oc;
o.hessian = "bfgs-then-differences";
o.output = ts_cart_seen;
[u, x, J, status, hist, info] = mvt_solve_sc(cart, x0c, loc, hic, ac, uc0, o);
assert_checkequal(list(status, info.hessian), list("converged", "bfgs-then-differences"));
assert_checkalmostequal(J, J_d, 1e-6);
assert_checkalmostequal(u, u_d, 1e-4, 1e-4);
assert_checkequal(hist(:, 1)', 1:info.iterations);
assert_checkequal(ts_cart_iterations', 1:info.iterations);
s = info.hessian_switch;
assert_checktrue(s > 21 & s <= info.iterations);
// The 20 BFGS iterations before the switch held mu (hist's 5th column).
assert_checkequal(hist(s - 21:s - 1, 5), hist(s - 21, 5) * ones(21, 1));
assert_checkequal(info.sweeps(3) >= info.iterations - s + 1, %t);
o = oc;
[u_a, x_a, J_a, status, hist_a, info_a] = mvt_solve_sc(cart, x0c, loc, hic, ac, uc0, o);
assert_checkequal(status, "converged");
assert_checktrue(or(info_a.hessian == ["differences", "bfgs-then-differences"]));
o.hessian = info_a.hessian;
[u_r, x_r, J_r, status, hist_r, info_r] = mvt_solve_sc(cart, x0c, loc, hic, ac, uc0, o);
assert_checkequal(list(J_r, u_r, hist_r, info_r.hessian_switch), list(J_a, u_a, hist_a, info_a.hessian_switch));
