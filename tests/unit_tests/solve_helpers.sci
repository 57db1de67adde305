// Shared by the tests of mvt_solve_sc, after the toolbox: the Bryson-Denham
// problem solved independently as a quadratic programme and an independent
// simulation of its trajectory.  Executing this file loads the support and
// the demo's model (at the level of the test, so that their functions stay
// defined).
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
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

// One state bounded above only (%inf below), C controls pushing it
// together: x(k+1) = x(k) + 0.1 sum_i u_i(k), L = 1/2 sum_i i u_i^2,
// phi = 100 (x - 1)^2, from x(0) = 0 with zero controls over T steps.
function y = ts_s_f(u, x, k), y = x + 0.1 * sum(u); endfunction
function J = ts_s_f_u(u, x, k), J = 0.1 * ones(1, size(u, "*")); endfunction
function J = ts_s_f_x(u, x, k), J = 1; endfunction
function y = ts_s_L(u, x, k), y = 0.5 * sum((1:size(u, "*"))' .* u.^2); endfunction
function g = ts_s_L_u(u, x, k), g = (1:size(u, "*"))' .* u; endfunction
function g = ts_s_L_x(u, x, k), g = 0; endfunction
function y = ts_s_phi(x, k), y = 100 * (x - 1)^2; endfunction
function g = ts_s_phi_x(x, k), g = 200 * (x - 1); endfunction

// The problem of the one-state model with T steps and C controls, and its
// optimum by hand.  A push s = sum_i u_i costs least as u_i = w s / i with
// w = 1 / sum_i (1 / i), at w s^2 / 2; the cost being convex, every step
// pushes the same s, x_T = 0.1 T s.  Without the bound x <= 0.8 the best
// push is s = 20 / (w + 2 T), x_T = 2 T / (w + 2 T), above 0.8 for T > 2 w
// (w <= 1): from T = 3 on, x_T sits on 0.8, s = 8 / T and
// J = 32 w / T + 100 * 0.2^2.
function [names, x0, lo, hi, alpha, u0, u_opt, J_opt] = ts_one_state(T, C)
    names = ["ts_s_L", "ts_s_L_u", "ts_s_L_x", "ts_s_f", "ts_s_f_u", "ts_s_f_x", "ts_s_phi", "ts_s_phi_x"];
    x0 = 0;
    lo = -%inf * ones(1, T + 1);
    hi = 0.8 * ones(1, T + 1);
    alpha = 1;
    u0 = zeros(C, T);
    w = 1 / sum(1 ./ (1:C));
    u_opt = (w * (8 / T) ./ (1:C)') * ones(1, T);
    J_opt = 32 * w / T + 100 * 0.2^2;
endfunction

// A stirred-tank reactor, CSTR-like: concentration c and temperature th,
// the reaction rate r = k c exp(th) heats the tank, which is cooled by
// the control u; explicit Euler steps of length h.  The temperature arc
// is unstable (growth a + b r), and the cost drives c down, which holds
// the temperature on its upper bound th <= 1 for most of the horizon:
//   c+ = c + h ((1 - c) - r),  th+ = th + h (a th + b r - u),
//   L = h (w (c - cref)^2 + e u^2) / 2,  phi = 0.
// The parameters are read from the global ts_cstr.
function r = ts_cstr_rate(x)
    global ts_cstr
    r = ts_cstr.k * x(1) * exp(x(2));
endfunction
function y = ts_cstr_f(u, x, k)
    global ts_cstr
    p = ts_cstr;
    r = ts_cstr_rate(x);
    y = [x(1) + p.h * ((1 - x(1)) - r); x(2) + p.h * (p.a * x(2) + p.b * r - u(1))];
endfunction
function y = ts_cstr_f_u(u, x, k)
    global ts_cstr
    y = [0; -ts_cstr.h];
endfunction
function y = ts_cstr_f_x(u, x, k)
    global ts_cstr
    p = ts_cstr;
    r = ts_cstr_rate(x);
    r_c = p.k * exp(x(2));
    y = [1 - p.h * (1 + r_c), -p.h * r; p.h * p.b * r_c, 1 + p.h * (p.a + p.b * r)];
endfunction
function y = ts_cstr_L(u, x, k)
    global ts_cstr
    p = ts_cstr;
    y = p.h * (p.w * (x(1) - p.cref)^2 + p.e * u(1)^2) / 2;
endfunction
function y = ts_cstr_L_u(u, x, k)
    global ts_cstr
    y = ts_cstr.h * ts_cstr.e * u(1);
endfunction
function y = ts_cstr_L_x(u, x, k)
    global ts_cstr
    p = ts_cstr;
    y = [p.h * p.w * (x(1) - p.cref); 0];
endfunction
function y = ts_cstr_phi(x, k), y = 0; endfunction
function y = ts_cstr_phi_x(x, k), y = [0; 0]; endfunction
function names = ts_cstr_names()
    names = ["ts_cstr_L", "ts_cstr_L_u", "ts_cstr_L_x", "ts_cstr_f", "ts_cstr_f_u", "ts_cstr_f_x", "ts_cstr_phi", ..
        "ts_cstr_phi_x"];
endfunction

// The reactor with T steps over a horizon of 2 and the growth a of the
// temperature: initial state, bounds (th <= 1, loose elsewhere), scales
// and zero controls.  Sets ts_cstr.
function [init_etat, etatinf, etatsup, alpha, u0] = ts_cstr_problem(T, a)
    global ts_cstr
    ts_cstr = struct("h", 2 / T, "k", 1, "a", a, "b", 1, "w", 10, "cref", 0.1, "e", 1e-3);
    init_etat = [1; 0];
    etatinf = -1e3 * ones(2, T + 1);
    etatsup = 1e3 * ones(2, T + 1);
    etatsup(2, :) = 1;
    alpha = [1; 1];
    u0 = zeros(1, T);
endfunction

// Norm of the state transition matrix of the reactor along (u, x): the
// product of the state Jacobians over the horizon.
function n = ts_cstr_growth(u, x)
    P = eye(2, 2);
    for k = 1:size(u, 2)
        P = ts_cstr_f_x(u(:, k), x(:, k), k - 1) * P;
    end
    n = norm(P);
endfunction

// A pole on a cart, swung up from hanging in T = 100 steps of 0.03:
// x = [p; theta; v; w] (cart position within 0.15 of its start, pole
// angle, their speeds), u the force within 20; cart 1 kg, pole 0.3 kg of
// length 0.5; L = 3e-4 u^2, phi = 50 |x - [0; pi; 0; 0]|^2.  The BFGS
// updates of the interior point stall on it; differences converge.
function [a, b, a_u, b_u, a_th, b_th, a_w, b_w] = ts_cart_accel(u, th, w)
    m1 = 1; m2 = 0.3; l = 0.5; g = 9.81;
    s = sin(th); c = cos(th); w2 = w^2;
    d = m1 + m2 * s^2;
    d_th = 2 * m2 * s * c;
    na = l * m2 * s * w2 + u + m2 * g * c * s;
    na_th = l * m2 * c * w2 + m2 * g * (c^2 - s^2);
    nb = -(l * m2 * c * s * w2 + u * c + (m1 + m2) * g * s) / l;
    nb_th = -(l * m2 * (c^2 - s^2) * w2 - u * s + (m1 + m2) * g * c) / l;
    a = na / d;
    b = nb / d;
    a_u = 1 / d;
    b_u = -c / (l * d);
    a_th = na_th / d - na * d_th / d^2;
    b_th = nb_th / d - nb * d_th / d^2;
    a_w = 2 * l * m2 * s * w / d;
    b_w = -2 * m2 * c * s * w / d;
endfunction
function y = ts_cart_f(u, x, k)
    [a, b] = ts_cart_accel(u(1), x(2), x(4));
    y = [x(1) + 0.03 * x(3); x(2) + 0.03 * x(4); x(3) + 0.03 * a; x(4) + 0.03 * b];
endfunction
function J = ts_cart_f_u(u, x, k)
    [a, b, a_u, b_u] = ts_cart_accel(u(1), x(2), x(4));
    J = 0.03 * [0; 0; a_u; b_u];
endfunction
function J = ts_cart_f_x(u, x, k)
    [a, b, a_u, b_u, a_th, b_th, a_w, b_w] = ts_cart_accel(u(1), x(2), x(4));
    h = 0.03;
    J = [1, 0, h, 0; 0, 1, 0, h; 0, h * a_th, 1, h * a_w; 0, h * b_th, 0, 1 + h * b_w];
endfunction
function y = ts_cart_L(u, x, k), y = 3e-4 * u(1)^2; endfunction
function g = ts_cart_L_u(u, x, k), g = 6e-4 * u(1); endfunction
function g = ts_cart_L_x(u, x, k), g = zeros(4, 1); endfunction
function y = ts_cart_phi(x, k), y = 50 * (x(1)^2 + (x(2) - %pi)^2 + x(3)^2 + x(4)^2); endfunction
function g = ts_cart_phi_x(x, k), g = 100 * [x(1); x(2) - %pi; x(3); x(4)]; endfunction

// The cart-pole's names and problem, and its options (the force bound).
function [names, init_etat, etatinf, etatsup, alpha, u0, opts] = ts_cart_problem()
    names = ["ts_cart_L", "ts_cart_L_u", "ts_cart_L_x", "ts_cart_f", "ts_cart_f_u", "ts_cart_f_x", "ts_cart_phi", ..
        "ts_cart_phi_x"];
    T = 100;
    init_etat = zeros(4, 1);
    etatinf = [-0.15; -%inf; -%inf; -%inf] * ones(1, T + 1);
    etatsup = -etatinf;
    alpha = ones(4, 1);
    u0 = zeros(1, T);
    opts = struct("method", "ipm", "quiet", %t, "umin", -20, "umax", 20);
endfunction
