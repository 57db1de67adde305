// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// mvt_solve_sc on the Bryson-Denham problem with T = 50: it reaches the
// tolerance, its cost lies within the bound that the tolerance allows
// around the optimum of the discrete problem (solved here by qld), its
// multipliers are those of the discrete problem, control bounds hold, and
// the history and the outer-iteration limit say what happened.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);
l = 1 / 9;
T = 50;
[J_opt, m] = ts_discrete_optimum(T, l, -1e6, 1e6);
// The exact optimum 4/(9l) = 4 and the discrete one differ by the
// discretisation alone: a few hundredths at T = 50.
assert_checktrue(abs(J_opt - 4) < 0.05);

// A point whose bounds are met to within tol is the optimum of the
// problem with bounds moved by at most tol, whose cost differs from
// J_opt by at most the sum of the absolute multipliers times tol (to
// first order; by duality exactly so from below).
cases = [
    // tol   alpha(1) alpha(2)  update
    "1e-4",  "1",     "1",      "step"
    "1e-6",  "1",     "1",      "step"
    "1e-6",  "0.5",   "2",      "step"
    "1e-5",  "1",     "1",      "none"
    "1e-5",  "1",     "1",      "shared"
];
for i = 1:size(cases, 1)
    tol = evstr(cases(i, 1));
    update = cases(i, 4);
    [init_etat, etatinf, etatsup, alpha, u0] = bd_problem(T, l);
    alpha = [evstr(cases(i, 2)); evstr(cases(i, 3))];
    what = msprintf("tol %s, alpha [%s %s], update %s", cases(i, 1), cases(i, 2), cases(i, 3), update);
    opts = struct("method", "al", "tol", tol, "quiet", %t, "update", update);
    [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, opts);

    assert_checkequal(status, "converged");
    assert_checktrue(and(size(u) == [1, T]) & and(size(x) == [2, T + 1]));
    [xs, vs] = ts_simulate(u);
    assert_checktrue(max(abs(x - [xs; vs])) < 1e-12);
    viol = ts_violation(u, l, alpha);
    assert_checktrue(viol <= tol);
    assert_checktrue(abs(viol - info.violation) < 1e-12);
    assert_checktrue(abs(J - sum(u .^ 2) / (2 * T)) < 1e-12);
    bound = m.norm1 * max(alpha) * tol;
    assert_checktrue(abs(J - J_opt) <= bound);
    assert_checktrue(abs(J - 4) < abs(J_opt - 4) + bound);

    // History: one row per outer iteration; the last row is the result.
    assert_checktrue(size(hist, 1) == info.iterations & size(hist, 2) == 9);
    assert_checktrue(and(hist(:, 1)' == 1:info.iterations));
    assert_checktrue(abs(hist($, 2) - J) < 1e-12 & hist($, 3) == info.violation);
    defaults = mvt_solve_defaults();
    rtol = defaults.rtol;
    assert_checktrue(hist($, 3) <= tol & hist($, 5) <= tol & hist($, 9) <= rtol);
    assert_checktrue(abs(hist($, 9) - info.gap) < 1e-15);
    // An earlier row within the tolerances came from a loose inner
    // solve: the next one solves again, tight, with the same c.
    early = find(hist(1:$-1, 3) <= tol & hist(1:$-1, 5) <= tol & hist(1:$-1, 9) <= rtol);
    assert_checktrue(size(early, "*") <= 1);
    assert_checktrue(and(hist(early + 1, 6) == hist(early, 6)));
    // c starts at c0 = 300 and is raised by growth = 100 after an outer
    // iteration unless the larger of violation and shift fell below a
    // quarter of its previous value (decrease); "none" raises it always.
    measure = max(hist(:, 3), hist(:, 5));
    raised = [%f; measure(2:$-1) > 0.25 * measure(1:$-2)] | update == "none";
    raised(early) = %f;
    expected_c = 300 * cumprod([1; 1 + 99 * bool2s(raised(1:info.iterations - 1))]);
    assert_checktrue(max(abs(hist(:, 6) ./ expected_c - 1)) < 1e-12);
    assert_checktrue(and(hist(:, 8) >= 1) & sum(hist(:, 8)) == info.evaluations);
end

// At the default options: relative cost gap to the discrete optimum
// and violation both at most 1e-6, with and without control bounds.
for T_case = [50, 100]
    for umin = [-1e6, -5]
        [init_etat, etatinf, etatsup, alpha, u0] = bd_problem(T_case, l);
        J_ref = ts_discrete_optimum(T_case, l, umin, 1e6);
        opts = struct("quiet", %t);
        if umin > -1e6 then
            opts.umin = umin;
        end
        [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(T_case), init_etat, etatinf, etatsup, alpha, u0, opts);
        what = msprintf("defaults, T = %d, umin = %g", T_case, umin);
        assert_checkequal(status, "converged");
        assert_checktrue(abs(J - J_ref) / J_ref <= 1e-6);
        assert_checktrue(ts_violation(u, l, alpha) <= 1e-6);
        assert_checktrue(info.gap <= 2e-7 & info.violation <= 1e-6);
    end
end
[init_etat, etatinf, etatsup, alpha, u0] = bd_problem(T, l);

// No bound active (the README's pendulum with its speed bound lifted):
// violation and gap estimate are 0 from the first, loose, inner solve
// on; the cost must still be the optimum, which optim finds here with a
// gradient threshold of 1e-14.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_models.sci"), -1);
[names_p, x0_p, lo_p, hi_p, alpha_p, u0_p] = sm_problem("pendulum");
hi_p(2, :) = 10;
[u, x, J, status] = mvt_solve_sc(names_p, x0_p, lo_p, hi_p, alpha_p, u0_p, struct("quiet", %t));
function [f, g, ind] = ts_free_cost(v, ind, x0, lo, hi)
    [f, g] = mvt_J_sc(matrix(v, 1, -1), x0, lo, hi, [1; 1], 1, zeros(4, 1));
    g = g(:);
endfunction
n_p = names_p;
mvt_setf_sc(n_p(1), n_p(2), n_p(3), n_p(4), n_p(5), n_p(6), n_p(7), n_p(8));
J_free = optim(list(ts_free_cost, x0_p, lo_p, hi_p), zeros(40, 1), "qn", "ar", 2000, 2000, 1e-14);
mvt_washup_sc();
assert_checkequal(status, "converged");
assert_checktrue(abs(J - J_free) / abs(J_free) <= 1e-6);

// The per-step multipliers returned are those of the discrete problem
// (qld's): the end conditions and the path bound, step by step.
[init_etat, etatinf, etatsup, alpha, u0] = bd_problem(T, l);
for a = [1, 0.5]
    alpha = [a; 1];
    [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, ..
        struct("method", "al", "tol", 1e-6, "quiet", %t));
    mu_x = (info.mu_sup(1, :) - info.mu_inf(1, :)) / a;    // unscaled, upper positive
    mu_v = info.mu_sup(2, :) - info.mu_inf(2, :);
    got = [mu_x(T + 1), mu_v(T + 1), sum(mu_x(2:T/2)), sum(mu_x(T/2 + 1:T))];
    expected = [m.end_x, m.end_v, m.path_first, m.path_second];
    assert_checktrue(max(abs(got ./ expected - 1)) < 1e-3);
    // Step by step, after the last update: the end conditions to 1e-4,
    // the path multipliers of x_k <= l to half a percent of their sum.
    assert_checktrue(max(abs(got(1:2) ./ expected(1:2) - 1)) < 1e-4);
    path_error = sum(abs(mu_x(2:T) - m.path)) / sum(abs(m.path));
    assert_checktrue(path_error < 5e-3);
    // multipliers at step 0
    assert_checktrue(and(info.mu_sup(:, 1) == 0) & and(info.mu_inf(:, 1) == 0));
    // the shared multipliers stay 0 with per-step multipliers
    assert_checktrue(and(info.p == 0));
end

// Control bounds through optim's own bound option: the exact control
// starts at -2/(3l) = -6, so u >= -5 binds and costs more.
[init_etat, etatinf, etatsup, alpha, u0] = bd_problem(T, l);
[J_box, m_box] = ts_discrete_optimum(T, l, -5, 1e6);
// the lower control bound should bind
assert_checktrue(J_box > J_opt + 0.01);
bounds = list(list(-5, %inf), list(-5 * ones(1, T), 100), list(-5 * ones(1, T), 100 * ones(1, T)));
for inner = ["lbfgsb", "optim"]
    for i = 1:length(bounds)
        b = bounds(i);
        what = msprintf("control bounds %d, %s", i, inner);
        opts = struct("method", "al", "tol", 1e-6, "quiet", %t, "umin", b(1), "umax", b(2), "inner", inner);
        [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, opts);
        assert_checkequal(status, "converged");
        assert_checktrue(min(u) >= -5);
        assert_checktrue(abs(min(u) + 5) < 1e-9);
        assert_checktrue(abs(J - J_box) <= m_box.norm1 * 1e-6 + 1e-7);
        if inner == "optim" then
            // optim reports no iteration count with bounds
            assert_checktrue(and(isnan(hist(:, 7))));
        else
            assert_checktrue(and(hist(:, 7) >= 0 & hist(:, 7) == round(hist(:, 7))));
        end
    end
end

// The outer-iteration limit stops the solve and says so.
for limit = [1, 2]
    opts = struct("method", "al", "tol", 1e-8, "quiet", %t, "max_outer", limit);
    [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(T), init_etat, etatinf, etatsup, alpha, u0, opts);
    assert_checkequal(status, "iteration-limit");
    assert_checktrue(size(hist, 1) == limit & info.iterations == limit);
    assert_checktrue(info.violation > 1e-8);
    assert_checktrue(info.message == msprintf("mvt_solve_sc: Stopped at the limit of %d outer iterations: " + ..
        "largest violation %.3g, estimated relative cost gap %.3g, c %.3g.", limit, info.violation, info.gap, ..
        info.c));
    [xs, vs] = ts_simulate(u);
    // x is the trajectory of u at the limit too
    assert_checktrue(max(abs(x - [xs; vs])) < 1e-12);
end
