// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// The vectorized form of a model (opts.vectorized, settings.vectorized of
// mvt_ipm_sc): each Scilab function of a role with a control is called
// once on the m steps of a pass (u C-by-m, x N-by-m, k 1-by-m, the
// parameters after k) and returns their m columns (f_x N-by-N-by-m).  Its
// solves are those of the per-step form (same iterations, same point to
// 1e-12) in one call per role and pass; a wrong shape is named with the
// one expected, an error or a NaN with the step when the call knows it;
// a function that mixes its columns is not detected (mvt_check_sc's job);
// the augmented Lagrangian calls it one step at a time, m = 1.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);

// Each vectorized function counts its calls and the columns it was given,
// per role, in the order of the names.
global tv_calls tv_columns
function tv_count(role, x)
    global tv_calls tv_columns
    tv_calls(role) = tv_calls(role) + 1;
    tv_columns(role) = tv_columns(role) + size(x, 2);
endfunction
function tv_reset()
    global tv_calls tv_columns
    tv_calls = zeros(1, 8);
    tv_columns = zeros(1, 8);
endfunction
// The Jacobians of m steps from their entries' rows, in the order of the
// per-step matrix (column-major): page j is the Jacobian of column j.
function J = tv_pages(rows, n, c)
    J = matrix(rows, n, c, -1);
endfunction

// Bryson-Denham (demos/bryson_denham_model.sci), h after k.
function y = tv_bd_L(u, x, k, h), tv_count(1, x); y = h * u(1, :).^2 / 2; endfunction
function y = tv_bd_L_u(u, x, k, h), tv_count(2, x); y = h * u(1, :); endfunction
function y = tv_bd_L_x(u, x, k), tv_count(3, x); y = zeros(2, size(x, 2)); endfunction
function y = tv_bd_f(u, x, k, h)
    tv_count(4, x);
    y = [x(1, :) + h * x(2, :); x(2, :) + h * u(1, :)];
endfunction
function y = tv_bd_f_u(u, x, k, h), tv_count(5, x); y = [0; h] * ones(1, size(x, 2)); endfunction
function y = tv_bd_f_x(u, x, k, h)
    tv_count(6, x);
    y = tv_pages([1; 0; h; 1] * ones(1, size(x, 2)), 2, 2);
endfunction
function y = tv_bd_phi(x, k), tv_count(7, x); y = 0; endfunction
function y = tv_bd_phi_x(x, k), tv_count(8, x); y = [0; 0]; endfunction
function names = tv_bd_names(T)
    names = list(list("tv_bd_L", 1 / T), list("tv_bd_L_u", 1 / T), "tv_bd_L_x", list("tv_bd_f", 1 / T), ..
        list("tv_bd_f_u", 1 / T), list("tv_bd_f_x", 1 / T), "tv_bd_phi", "tv_bd_phi_x");
endfunction

// The reactor of solve_helpers.sci (nonlinear, unstable), on ts_cstr.
function r = tv_cstr_rate(x)
    global ts_cstr
    r = ts_cstr.k * x(1, :) .* exp(x(2, :));
endfunction
function y = tv_cstr_L(u, x, k)
    global ts_cstr
    tv_count(1, x);
    p = ts_cstr;
    y = p.h * (p.w * (x(1, :) - p.cref).^2 + p.e * u(1, :).^2) / 2;
endfunction
function y = tv_cstr_L_u(u, x, k)
    global ts_cstr
    tv_count(2, x);
    y = ts_cstr.h * ts_cstr.e * u(1, :);
endfunction
function y = tv_cstr_L_x(u, x, k)
    global ts_cstr
    tv_count(3, x);
    p = ts_cstr;
    y = [p.h * p.w * (x(1, :) - p.cref); zeros(1, size(x, 2))];
endfunction
function y = tv_cstr_f(u, x, k)
    global ts_cstr
    tv_count(4, x);
    p = ts_cstr;
    r = tv_cstr_rate(x);
    y = [x(1, :) + p.h * ((1 - x(1, :)) - r); x(2, :) + p.h * (p.a * x(2, :) + p.b * r - u(1, :))];
endfunction
function y = tv_cstr_f_u(u, x, k)
    global ts_cstr
    tv_count(5, x);
    y = [0; -ts_cstr.h] * ones(1, size(x, 2));
endfunction
function y = tv_cstr_f_x(u, x, k)
    global ts_cstr
    tv_count(6, x);
    p = ts_cstr;
    r = tv_cstr_rate(x);
    r_c = p.k * exp(x(2, :));
    y = tv_pages([1 - p.h * (1 + r_c); p.h * p.b * r_c; -p.h * r; 1 + p.h * (p.a + p.b * r)], 2, 2);
endfunction
function y = tv_cstr_phi(x, k), tv_count(7, x); y = 0; endfunction
function y = tv_cstr_phi_x(x, k), tv_count(8, x); y = [0; 0]; endfunction

// The one-state model of solve_helpers.sci (a scalar state, C controls):
// f_u 1-by-C-by-m given as C-by-m, f_x 1-by-1-by-m as 1-by-m.
function w = tv_s_weights(u), w = (1:size(u, 1))' * ones(1, size(u, 2)); endfunction
function y = tv_s_L(u, x, k), tv_count(1, x); y = 0.5 * sum(tv_s_weights(u) .* u.^2, "r"); endfunction
function g = tv_s_L_u(u, x, k), tv_count(2, x); g = tv_s_weights(u) .* u; endfunction
function g = tv_s_L_x(u, x, k), tv_count(3, x); g = zeros(x); endfunction
function y = tv_s_f(u, x, k), tv_count(4, x); y = x + 0.1 * sum(u, "r"); endfunction
function J = tv_s_f_u(u, x, k), tv_count(5, x); J = 0.1 * ones(u); endfunction
function J = tv_s_f_x(u, x, k), tv_count(6, x); J = ones(x); endfunction
function y = tv_s_phi(x, k), tv_count(7, x); y = 100 * (x - 1)^2; endfunction
function g = tv_s_phi_x(x, k), tv_count(8, x); g = 200 * (x - 1); endfunction

function s = tv_settings(C, T, hessian)
    s = struct("umin", -%inf * ones(C, T), "umax", %inf * ones(C, T), "tol", 1e-9, "max_iter", 300, ..
        "hessian", hessian, "display", "off", "output", [], "stall", []);
endfunction

// The problems: name, per-step names, vectorized names, data.
T = 40;
[bd_x0, bd_lo, bd_hi, bd_alpha, bd_u0] = bd_problem(T, 1 / 9);
[cs_x0, cs_lo, cs_hi, cs_alpha, cs_u0] = ts_cstr_problem(T, 1);
[s_names, s_x0, s_lo, s_hi, s_alpha, s_u0] = ts_one_state(T, 2);
cstr_names = ts_cstr_names();
tv_cstr = strsubst(cstr_names, "/^ts_/", "tv_", "r");
tv_s = strsubst(s_names, "/^ts_/", "tv_", "r");
problems = list( ..
    list("Bryson-Denham, parameters", bd_names(T), tv_bd_names(T), list(bd_x0, bd_lo, bd_hi, bd_alpha, bd_u0)), ..
    list("reactor", cstr_names, tv_cstr, list(cs_x0, cs_lo, cs_hi, cs_alpha, cs_u0)), ..
    list("one state, two controls", s_names, tv_s, list(s_x0, s_lo, s_hi, s_alpha, s_u0)));
for i = 1:length(problems)
    p = problems(i);
    d = p(4);
    C = size(d(5), 1);
    for hessian = ["differences", "bfgs"]
        s = tv_settings(C, T, hessian);
        one = mvt_ipm_sc(p(2), d(1), d(2), d(3), d(4), d(5), s);
        s.vectorized = %t;
        tv_reset();
        all = mvt_ipm_sc(p(3), d(1), d(2), d(3), d(4), d(5), s);
        assert_checkequal([one.status, all.status], ["converged", "converged"]);
        assert_checkequal(all.iterations, one.iterations);
        assert_checktrue(max(abs(all.u - one.u)) <= 1e-12 * max(1, max(abs(one.u))));
        assert_checktrue(abs(all.J - one.J) <= 1e-12 * max(1, abs(one.J)));
        assert_checkequal(all.calls, one.calls);
        // One interpreter call per role and pass: the calls counted are the
        // solver's batches, their columns its steps; L once per pass of
        // the values, f once more per step of the first trajectory, which
        // is simulated step by step.
        assert_checkequal(tv_calls, all.batches);
        assert_checkequal(tv_columns, all.calls);
        assert_checkequal(all.batches([1, 4]), [all.value_sweeps, all.value_sweeps + T]);
        assert_checkequal(one.batches([1, 4]), [one.value_sweeps, one.value_sweeps + T]);
        assert_checktrue(all.batches(2) < all.calls(2) / 10);
    end
end

// A horizon of one step: every call has m = 1 and takes the per-step
// shapes (f_x N-by-N, which is N-by-N-by-1), and solves as the per-step form.
[x0, lo, hi, alpha, u0] = ts_cstr_problem(1, 1);
s = tv_settings(1, 1, "differences");
one = mvt_ipm_sc(cstr_names, x0, lo, hi, alpha, u0, s);
s.vectorized = %t;
tv_reset();
all = mvt_ipm_sc(tv_cstr, x0, lo, hi, alpha, u0, s);
assert_checkequal([one.status, all.status], ["converged", "converged"]);
assert_checkequal(all.iterations, one.iterations);
assert_checkequal(all.u, one.u);
assert_checkequal(tv_calls, tv_columns);

// Wrong shapes, an error and a NaN, in the reactor's functions: the
// failure's role, step (Nan for a call on several steps, which names
// none), kind and detail, and mvt_solve_sc's message.
[x0, lo, hi, alpha, u0] = ts_cstr_problem(T, 1);
function y = tv_f_short(u, x, k)
    y = tv_cstr_f(u, x, k);
    if size(x, 2) > 1 then
        y = y(:, 2:$);
    end
endfunction
function y = tv_f_rows(u, x, k), y = [tv_cstr_f(u, x, k); k]; endfunction
function y = tv_f_x_flat(u, x, k), y = matrix(tv_cstr_f_x(u, x, k), 2, -1); endfunction
function y = tv_f_x_row(u, x, k), y = matrix(tv_cstr_f_x(u, x, k), 1, -1); endfunction
function y = tv_L_sum(u, x, k), y = sum(tv_cstr_L(u, x, k)); endfunction
function y = tv_L_u_text(u, x, k), y = "0"; endfunction
function y = tv_L_error(u, x, k)
    error("tv: no cost here");
endfunction
function y = tv_L_nan(u, x, k)
    y = tv_cstr_L(u, x, k);
    y(k == 7) = %nan;
endfunction
function y = tv_f_nan(u, x, k)
    y = tv_cstr_f(u, x, k);
    y(2, k == 9) = %nan;
endfunction
fail = "mvt_solve_sc: Evaluation failed: ";
// role, function, step, kind, detail, mvt_solve_sc's message
failing = list( ..
    list(4, "tv_f_short", %nan, "size", "a 2-by-39 matrix: a 2-by-40 matrix expected", ..
        fail + "tv_f_short (dynamics f) returned a 2-by-39 matrix: a 2-by-40 matrix expected on the steps of a pass."), ..
    list(4, "tv_f_rows", 0, "size", "a 3-by-1 matrix: a 2-by-1 matrix expected", ..
        fail + "tv_f_rows (dynamics f) returned a 3-by-1 matrix: a 2-by-1 matrix expected at step 0."), ..
    list(6, "tv_f_x_flat", %nan, "size", "a 2-by-78 matrix: a 2-by-2-by-39 array expected", ..
        fail + "tv_f_x_flat (state Jacobian of f) returned a 2-by-78 matrix: a 2-by-2-by-39 array expected on the steps of a pass."), ..
    list(6, "tv_f_x_row", %nan, "size", "a 1-by-156 matrix: a 2-by-2-by-39 array expected", []), ..
    list(1, "tv_L_sum", %nan, "size", "a 1-by-1 matrix: a 1-by-40 matrix expected", []), ..
    list(2, "tv_L_u_text", %nan, "size", "no real matrix: a 1-by-40 matrix expected", []), ..
    list(1, "tv_L_error", %nan, "error", "tv: no cost here", ..
        fail + "tv_L_error (running cost L) raised an error on the steps of a pass: tv: no cost here"), ..
    list(1, "tv_L_nan", 7, "nan", "", ..
        "mvt_solve_sc: The model gave a value that is not a number: tv_L_nan (running cost L) returned Nan at step 7."), ..
    list(4, "tv_f_nan", 9, "nan", "", []));
for i = 1:length(failing)
    c = failing(i);
    names = tv_cstr;
    names(c(1)) = c(2);
    s = tv_settings(1, T, "differences");
    s.vectorized = %t;
    r = mvt_ipm_sc(names, x0, lo, hi, alpha, u0, s);
    assert_checkequal(r.status, "failed");
    assert_checkequal(r.failure.role, c(1));
    assert_checkequal(isnan(r.failure.step), isnan(c(3)));
    if ~isnan(c(3)) then
        assert_checkequal(r.failure.step, c(3));
    end
    assert_checkequal([r.failure.kind, r.failure.detail], [c(4), c(5)]);
    if c(4) == "size" then
        [message, name] = mvt_failure_sc();
        assert_checkequal([message, name], ["It returned " + c(5) + ".", c(2)]);
    end
    if type(c(6)) == 10 then
        o = struct("method", "ipm", "vectorized", %t, "quiet", %t, "hessian", "differences");
        [u, x, J, status, hist, info] = mvt_solve_sc(names, x0, lo, hi, alpha, u0, o);
        assert_checkequal([status, info.message], ["failed", c(6)]);
    end
end

// A function that mixes its columns is not detected: L shifted by one
// column keeps the sum of L, and the solve goes on as if it were right.
function y = tv_L_shifted(u, x, k)
    y = tv_cstr_L(u, x, k);
    y = y([2:size(y, 2), 1]);
endfunction
names = tv_cstr;
names(1) = "tv_L_shifted";
s = tv_settings(1, T, "differences");
right = mvt_ipm_sc(cstr_names, x0, lo, hi, alpha, u0, s);
s.vectorized = %t;
r = mvt_ipm_sc(names, x0, lo, hi, alpha, u0, s);
assert_checkequal(r.status, "converged");
assert_checkequal(r.failure, []);
assert_checkalmostequal(r.J, right.J, 1e-10);

// mvt_solve_sc: opts.vectorized reaches the interior point (the same
// solve in fewer calls); the augmented Lagrangian calls the same functions
// one step at a time (m = 1) and reaches the optimum of the quadratic
// programme.
T = 50;
[x0, lo, hi, alpha, u0] = bd_problem(T, 1 / 9);
J_opt = ts_discrete_optimum(T, 1 / 9, -1e6, 1e6);
for method = ["ipm", "al"]
    o = struct("method", method, "quiet", %t, "tol", 1e-8, "rtol", 1e-8);
    if method == "ipm" then
        // Left to the solve, the choice of second derivatives follows
        // timings, which differ between the two forms.
        o.hessian = "differences";
    end
    [u1, x1, J1, status1, hist1, info1] = mvt_solve_sc(bd_names(T), x0, lo, hi, alpha, u0, o);
    o.vectorized = %t;
    tv_reset();
    [u, x, J, status, hist, info] = mvt_solve_sc(tv_bd_names(T), x0, lo, hi, alpha, u0, o);
    assert_checkequal([status1, status], ["converged", "converged"]);
    assert_checkequal(info.iterations, info1.iterations);
    assert_checktrue(abs(J - J1) <= 1e-12 * J1);
    assert_checktrue(abs(J - J_opt) <= 1e-6 * J_opt);
    // Each call on one step, or calls on several (mvt_solve_sc's own
    // evaluations, through mvt_J_sc, on one step each besides).
    if method == "al" then
        assert_checkequal(tv_calls, tv_columns);
    else
        assert_checktrue(and(tv_calls(1:6) < tv_columns(1:6)));
    end
end
