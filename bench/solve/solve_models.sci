// The nonlinear problems of the solver benchmark, written as a user of
// mvt_solve_sc would write them; bench/solve/problems.h states the same
// discrete problems for IPOPT (and bench/solve/solve_models.c as C
// routines).  Step k runs from 0; the bounds of step k are column k + 1.
//
// Pendulum (the example of hosts/scilab6/example.sce): x = [angle; speed], u = torque, T = 40
// Euler steps of 0.1 s, f = [x1 + 0.1 x2; x2 + 0.1 (u - sin x1)],
// L = 0.05 u^2, phi = 10 ((x1 - pi/2)^2 + x2^2), speed <= 0.8.
//
// Van der Pol oscillator: x = [position; speed], T = 100 Euler steps of
// 0.05, f = [x1 + h x2; x2 + h ((1 - x1^2) x2 - x1 + u)],
// L = h (x1^2 + x2^2 + u^2) / 2, phi = 0, x0 = [1; 0], speed >= -0.4 at
// every step, controls in [-0.5, 1].
//
// Cart-pole swing-up: x = [p; theta; v; w] (cart position, pole angle
// from hanging down, their speeds), u = force; cart 1 kg, pole 0.3 kg at
// l = 0.5 m, g = 9.81; with s = sin theta, c = cos theta, D = m1 + m2 s^2
// the accelerations are
//   a = (l m2 s w^2 + u + m2 g c s) / D,
//   b = -(l m2 c s w^2 + u c + (m1 + m2) g s) / (l D),
// and T = 100 explicit Euler steps of h = 0.03 give
// f = [p + h v; theta + h w; v + h a; w + h b]; L = h u^2 / 100,
// phi = 50 (p^2 + (theta - pi)^2 + v^2 + w^2), |p| <= 0.15 (the cart's
// track), |u| <= 20; from hanging at rest, u = 0 keeps it there.
//
// A car in a lane that opens: x = [s; y; psi; v] (distance, lateral
// position, heading, speed), u = [a; omega] (acceleration, yaw rate),
// T = 100 explicit Euler steps of 0.1 s,
// f = [s + h v cos psi; y + h v sin psi; psi + h omega; v + h a],
// L = h ((y - 3.5)^2 + 0.5 (v - 10)^2 + 2 psi^2 + 0.5 a^2 + 5 omega^2) / 2,
// phi = 0, x0 = [0; 0; 0; 10]; y >= -1.75, and y <= the lane's left
// edge, 1.75 until step 20, then a smooth step to 5.25 at step 60;
// a in [-4, 2], omega in [-0.4, 0.4]; u = 0 drives straight on.
//
// A heated rod: z_t = z_zz on [0, 1] at N = 50 interior nodes
// (dz = 1/51), the end temperatures u = [left; right] as controls, T = 50
// backward Euler steps of h = 0.01: (I + r K) x_{k+1} = x_k + r (u1 e_1 +
// u2 e_N), r = h / dz^2, K = tridiag(-1, 2, -1), that is f = M x + r M
// (u1 e_1 + u2 e_N), M = (I + r K)^-1 (computed by sm_problem);
// L = h (dz sum (x_j - 1)^2 + 1e-3 (u1^2 + u2^2)) / 2,
// phi = 5 dz sum (x_j - 1)^2, x0 = 0, x_j <= 1.1 at every node and step,
// u in [0, 4]; u = 0 keeps the rod at 0.
//
// Lotka-Volterra fishing: x = [prey; predators], u = fishing effort in
// [0, 1], T = 2000 explicit Euler steps of h = 0.006,
// f = [x1 + h (x1 - x1 x2 - 0.4 x1 u); x2 + h (-x2 + x1 x2 - 0.2 x2 u)],
// L = h ((x1 - 1)^2 + (x2 - 1)^2 + 0.1 u^2), phi = 0, x0 = [1.2; 0.6]
// (the equilibrium of u = 1, the start), predators x2 <= 0.9 at every
// step, which the optimum follows over most of the horizon.

function y = sm_pend_f(u, x, k)
    y = [x(1) + 0.1 * x(2); x(2) + 0.1 * (u(1) - sin(x(1)))];
endfunction
function J = sm_pend_f_x(u, x, k)
    J = [1, 0.1; -0.1 * cos(x(1)), 1];
endfunction
function J = sm_pend_f_u(u, x, k)
    J = [0; 0.1];
endfunction
function y = sm_pend_L(u, x, k)
    y = 0.05 * u(1)^2;
endfunction
function g = sm_pend_L_u(u, x, k)
    g = 0.1 * u(1);
endfunction
function g = sm_pend_L_x(u, x, k)
    g = [0; 0];
endfunction
function y = sm_pend_phi(x, k)
    y = 10 * ((x(1) - %pi / 2)^2 + x(2)^2);
endfunction
function g = sm_pend_phi_x(x, k)
    g = 20 * [x(1) - %pi / 2; x(2)];
endfunction

function y = sm_vdp_f(u, x, k)
    h = 0.05;
    y = [x(1) + h * x(2); x(2) + h * ((1 - x(1)^2) * x(2) - x(1) + u(1))];
endfunction
function J = sm_vdp_f_x(u, x, k)
    h = 0.05;
    J = [1, h; h * (-2 * x(1) * x(2) - 1), 1 + h * (1 - x(1)^2)];
endfunction
function J = sm_vdp_f_u(u, x, k)
    J = [0; 0.05];
endfunction
function y = sm_vdp_L(u, x, k)
    y = 0.05 * (x(1)^2 + x(2)^2 + u(1)^2) / 2;
endfunction
function g = sm_vdp_L_u(u, x, k)
    g = 0.05 * u(1);
endfunction
function g = sm_vdp_L_x(u, x, k)
    g = 0.05 * [x(1); x(2)];
endfunction
function y = sm_vdp_phi(x, k)
    y = 0;
endfunction
function g = sm_vdp_phi_x(x, k)
    g = [0; 0];
endfunction


function [a, b, a_u, b_u, a_th, b_th, a_w, b_w] = sm_cart_accel(u, th, w)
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
function y = sm_cart_f(u, x, k)
    [a, b] = sm_cart_accel(u(1), x(2), x(4));
    h = 0.03;
    y = [x(1) + h * x(3); x(2) + h * x(4); x(3) + h * a; x(4) + h * b];
endfunction
function J = sm_cart_f_u(u, x, k)
    [a, b, a_u, b_u] = sm_cart_accel(u(1), x(2), x(4));
    J = 0.03 * [0; 0; a_u; b_u];
endfunction
function J = sm_cart_f_x(u, x, k)
    [a, b, a_u, b_u, a_th, b_th, a_w, b_w] = sm_cart_accel(u(1), x(2), x(4));
    h = 0.03;
    J = [1, 0, h, 0; 0, 1, 0, h; 0, h * a_th, 1, h * a_w; 0, h * b_th, 0, 1 + h * b_w];
endfunction
function y = sm_cart_L(u, x, k)
    y = 0.03 * 0.01 * u(1)^2;
endfunction
function g = sm_cart_L_u(u, x, k)
    g = 2 * 0.03 * 0.01 * u(1);
endfunction
function g = sm_cart_L_x(u, x, k)
    g = zeros(4, 1);
endfunction
function y = sm_cart_phi(x, k)
    y = 50 * (x(1)^2 + (x(2) - %pi)^2 + x(3)^2 + x(4)^2);
endfunction
function g = sm_cart_phi_x(x, k)
    g = 100 * [x(1); x(2) - %pi; x(3); x(4)];
endfunction

function y = sm_car_f(u, x, k)
    h = 0.1;
    y = [x(1) + h * x(4) * cos(x(3)); x(2) + h * x(4) * sin(x(3)); x(3) + h * u(2); x(4) + h * u(1)];
endfunction
function J = sm_car_f_u(u, x, k)
    J = [0, 0; 0, 0; 0, 0.1; 0.1, 0];
endfunction
function J = sm_car_f_x(u, x, k)
    h = 0.1;
    J = [1, 0, -h * x(4) * sin(x(3)), h * cos(x(3)); 0, 1, h * x(4) * cos(x(3)), h * sin(x(3)); ..
         0, 0, 1, 0; 0, 0, 0, 1];
endfunction
function y = sm_car_L(u, x, k)
    y = 0.1 * ((x(2) - 3.5)^2 + 0.5 * (x(4) - 10)^2 + 2 * x(3)^2 + 0.5 * u(1)^2 + 5 * u(2)^2) / 2;
endfunction
function g = sm_car_L_u(u, x, k)
    g = 0.1 * [0.5 * u(1); 5 * u(2)];
endfunction
function g = sm_car_L_x(u, x, k)
    g = 0.1 * [0; x(2) - 3.5; 2 * x(3); 0.5 * (x(4) - 10)];
endfunction
function y = sm_car_phi(x, k)
    y = 0;
endfunction
function g = sm_car_phi_x(x, k)
    g = zeros(4, 1);
endfunction
// The lane's left edge at the steps k (a row).
function e = sm_car_left_edge(k)
    t = min(1, max(0, (k - 20) / 40));
    e = 1.75 + 3.5 * t .^ 2 .* (3 - 2 * t);
endfunction

// The rod reads M and r = h / dz^2 from the globals sm_heat_M, sm_heat_r.
function y = sm_heat_f(u, x, k)
    global sm_heat_M sm_heat_r
    y = sm_heat_M * x + sm_heat_r * (sm_heat_M(:, 1) * u(1) + sm_heat_M(:, $) * u(2));
endfunction
function J = sm_heat_f_u(u, x, k)
    global sm_heat_M sm_heat_r
    J = sm_heat_r * sm_heat_M(:, [1, $]);
endfunction
function J = sm_heat_f_x(u, x, k)
    global sm_heat_M
    J = sm_heat_M;
endfunction
function y = sm_heat_L(u, x, k)
    y = 0.01 * (sum((x - 1) .^ 2) / 51 + 1e-3 * (u(1)^2 + u(2)^2)) / 2;
endfunction
function g = sm_heat_L_u(u, x, k)
    g = 0.01 * 1e-3 * [u(1); u(2)];
endfunction
function g = sm_heat_L_x(u, x, k)
    g = 0.01 * (x - 1) / 51;
endfunction
function y = sm_heat_phi(x, k)
    y = 5 * sum((x - 1) .^ 2) / 51;
endfunction
function g = sm_heat_phi_x(x, k)
    g = 10 * (x - 1) / 51;
endfunction

function y = sm_fish_f(u, x, k)
    h = 0.006;
    y = [x(1) + h * (x(1) - x(1) * x(2) - 0.4 * x(1) * u(1)); x(2) + h * (-x(2) + x(1) * x(2) - 0.2 * x(2) * u(1))];
endfunction
function J = sm_fish_f_u(u, x, k)
    J = -0.006 * [0.4 * x(1); 0.2 * x(2)];
endfunction
function J = sm_fish_f_x(u, x, k)
    h = 0.006;
    J = [1 + h * (1 - x(2) - 0.4 * u(1)), -h * x(1); h * x(2), 1 + h * (-1 + x(1) - 0.2 * u(1))];
endfunction
function y = sm_fish_L(u, x, k)
    y = 0.006 * ((x(1) - 1)^2 + (x(2) - 1)^2 + 0.1 * u(1)^2);
endfunction
function g = sm_fish_L_u(u, x, k)
    g = 2 * 0.006 * 0.1 * u(1);
endfunction
function g = sm_fish_L_x(u, x, k)
    g = 2 * 0.006 * [x(1) - 1; x(2) - 1];
endfunction
function y = sm_fish_phi(x, k)
    y = 0;
endfunction
function g = sm_fish_phi_x(x, k)
    g = [0; 0];
endfunction

// The prefixes of each problem's functions: Scilab's sm_<p>_, C's sm_c_<p>_.
function p = sm_prefix(name)
    select name
    case "pendulum" then
        p = "pend";
    case "vanderpol" then
        p = "vdp";
    case "cart-pole" then
        p = "cart";
    case "lane-car" then
        p = "car";
    case "heat" then
        p = "heat";
    case "fishing" then
        p = "fish";
    else
        error("sm_prefix: no problem called " + name);
    end
endfunction

// The problems of this file.
function names = sm_problem_names()
    names = ["pendulum", "vanderpol", "cart-pole", "lane-car", "heat", "fishing"];
endfunction

// The problem called name (one of sm_problem_names()): model names, data
// and control bounds (C x 1, the same at every step).
function [names, init_etat, etatinf, etatsup, alpha, u0, umin, umax] = sm_problem(name)
    names = "sm_" + sm_prefix(name) + "_" + ["L", "L_u", "L_x", "f", "f_u", "f_x", "phi", "phi_x"];
    umin = -%inf;
    umax = %inf;
    C = 1;
    select name
    case "pendulum" then
        T = 40;
        init_etat = [0; 0];
        etatinf = [-10; -10] * ones(1, T + 1);
        etatsup = [10; 0.8] * ones(1, T + 1);
    case "vanderpol" then
        T = 100;
        init_etat = [1; 0];
        etatinf = [-10; -0.4] * ones(1, T + 1);
        etatsup = [10; 10] * ones(1, T + 1);
        umin = -0.5;
        umax = 1;
    case "cart-pole" then
        T = 100;
        init_etat = zeros(4, 1);
        etatinf = [-0.15; -%inf; -%inf; -%inf] * ones(1, T + 1);
        etatsup = -etatinf;
        umin = -20;
        umax = 20;
    case "lane-car" then
        T = 100;
        init_etat = [0; 0; 0; 10];
        etatinf = [-%inf; -1.75; -%inf; -%inf] * ones(1, T + 1);
        etatsup = %inf * ones(4, T + 1);
        etatsup(2, :) = sm_car_left_edge(0:T);
        C = 2;
        umin = [-4; -0.4];
        umax = [2; 0.4];
    case "heat" then
        global sm_heat_M sm_heat_r
        T = 50;
        N = 50;
        sm_heat_r = 0.01 * (N + 1)^2;
        K = 2 * eye(N, N) - diag(ones(N - 1, 1), 1) - diag(ones(N - 1, 1), -1);
        sm_heat_M = (eye(N, N) + sm_heat_r * K) \ eye(N, N);
        C = 2;
        init_etat = zeros(N, 1);
        etatinf = -%inf * ones(N, T + 1);
        etatsup = 1.1 * ones(N, T + 1);
        umin = [0; 0];
        umax = [4; 4];
    case "fishing" then
        T = 2000;
        init_etat = [1.2; 0.6];
        etatinf = -%inf * ones(2, T + 1);
        etatsup = [%inf; 0.9] * ones(1, T + 1);
        umin = 0;
        umax = 1;
    end
    alpha = ones(size(init_etat, 1), 1);
    u0 = zeros(C, T);
    if name == "fishing" then
        u0 = ones(1, T);
    end
endfunction

// ---------------------------------------------------------------------------
// The same models as C routines (solve_models.c, beside this file).

// The routines of the problem called name, in the order of mvt_setf_sc.
function names = sm_c_names(name)
    names = "sm_c_" + sm_prefix(name) + "_" + ["L", "L_u", "L_x", "f", "f_u", "f_x", "phi", "phi_x"];
endfunction

// Builds solve_models.c, found in the folder dir, with ilib_for_link in
// TMPDIR and links it; needs a C compiler and make.
function sm_c_link(dir)
    folder = TMPDIR + "/solve_models_c";
    mkdir(folder);
    copyfile(dir + "/solve_models.c", folder);
    here = pwd();
    cd(folder);
    verbosity = ilib_verbose();
    ilib_verbose(0);
    routines = [];
    for name = sm_problem_names()
        routines = [routines, sm_c_names(name)];
    end
    ilib_for_link(routines, "solve_models.c", [], "c");
    exec(folder + "/loader.sce", -1);
    ilib_verbose(verbosity);
    cd(here);
endfunction
