// Shared by the tests of mvt_solve_sc, after the toolbox: the Bryson-Denham
// problem solved independently as a quadratic programme and an independent
// simulation of its trajectory.  Executing this file loads the support and
// the demo's model (at the level of the test, so that their functions stay
// defined).
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/support.sci"), -1);
exec(tm_demos() + "bryson_denham_model.sci", -1);

// Trajectory of the Euler scheme for the controls u, written from the
// model's definition: x_{k+1} = x_k + h v_k, v_{k+1} = v_k + h u_k.
function [x, v] = ts_simulate(u)
    T = size(u, "*");
    h = 1 / T;
    x = zeros(1, T + 1);
    v = zeros(1, T + 1);
    v(1) = 1;
    for k = 1:T
        x(k + 1) = x(k) + h * v(k);
        v(k + 1) = v(k) + h * u(k);
    end
endfunction

// The discrete Bryson-Denham problem with T steps, bound l and controls in
// [umin, umax], solved by qld as a quadratic programme in u: minimise
// h/2 sum u_k^2 with x_T = 0, v_T = -1 (equalities) and x_k <= l,
// k = 1..T-1.  x_k = k h + sum_{j<k} h^2 (k-1-j) u_j and
// v_k = 1 + h sum_{j<k} u_j.  Returns the optimal cost and the multipliers
// (of the constraints on x, not scaled): end_x of x_T = 0 (negative when
// x_T >= 0 binds), end_v of v_T = -1, path_first and path_second the sums
// of the path multipliers over the first and the second half of the
// horizon, path those of x_k <= l for k = 1..T-1 (a row) and norm1 the
// sum of all absolute multipliers.
function [J, m] = ts_discrete_optimum(T, l, umin, umax)
    h = 1 / T;
    Ax = zeros(T + 1, T);
    Av = zeros(T + 1, T);
    for k = 1:T
        Ax(k + 1, 1:k) = h^2 * ((k - 1):-1:0);
        Av(k + 1, 1:k) = h;
    end
    x_free = (0:T)' * h;
    v_free = ones(T + 1, 1);
    C = [Ax(T + 1, :); Av(T + 1, :); Ax(2:T, :)];
    b = [-x_free(T + 1); -1 - v_free(T + 1); l - x_free(2:T)];
    [u, lagr, status] = qld(h * eye(T, T), zeros(T, 1), C, b, umin * ones(T, 1), umax * ones(T, 1), 2);
    assert_checkequal(status, 0);
    J = h * sum(u .^ 2) / 2;
    path = lagr(3:T + 1);          // constraint of x_k at row k + 2
    half = floor(T / 2);
    m = struct("end_x", lagr(1), "end_v", lagr(2), "path_first", sum(path(1:half - 1)), ..
        "path_second", sum(path(half:$)), "norm1", sum(abs(lagr(1:T + 1))), "path", path');
endfunction

// Largest violation of the demo's bounds by the trajectory of u, computed
// without the library, in the scale alpha.
function viol = ts_violation(u, l, alpha)
    [x, v] = ts_simulate(u);
    T = size(u, "*");
    viol = max([0, (x(1:T) - l) / alpha(1), abs(x(T + 1)) / alpha(1), abs(v(T + 1) + 1) / alpha(2)]);
endfunction
