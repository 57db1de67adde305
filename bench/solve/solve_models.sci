// Two nonlinear problems for the solver benchmark, written as a user of
// mvt_solve_sc would write them; bench/solve/ipopt_bench.cpp states the
// same discrete problems for IPOPT.
//
// Pendulum (the example of hosts/scilab6/example.sce): x = [angle; speed], u = torque, T = 40
// Euler steps of 0.1 s, f = [x1 + 0.1 x2; x2 + 0.1 (u - sin x1)],
// L = 0.05 u^2, phi = 10 ((x1 - pi/2)^2 + x2^2), speed <= 0.8.
//
// Van der Pol oscillator: x = [position; speed], T = 100 Euler steps of
// 0.05, f = [x1 + h x2; x2 + h ((1 - x1^2) x2 - x1 + u)],
// L = h (x1^2 + x2^2 + u^2) / 2, phi = 0, x0 = [1; 0], speed >= -0.4 at
// every step, controls in [-0.5, 1].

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

// The problem called name ("pendulum" or "vanderpol"): model names, data
// and control bounds.
function [names, init_etat, etatinf, etatsup, alpha, u0, umin, umax] = sm_problem(name)
    select name
    case "pendulum" then
        T = 40;
        names = ["sm_pend_L", "sm_pend_L_u", "sm_pend_L_x", "sm_pend_f", "sm_pend_f_u", "sm_pend_f_x", ..
            "sm_pend_phi", "sm_pend_phi_x"];
        init_etat = [0; 0];
        etatinf = [-10; -10] * ones(1, T + 1);
        etatsup = [10; 0.8] * ones(1, T + 1);
        umin = -%inf;
        umax = %inf;
    case "vanderpol" then
        T = 100;
        names = ["sm_vdp_L", "sm_vdp_L_u", "sm_vdp_L_x", "sm_vdp_f", "sm_vdp_f_u", "sm_vdp_f_x", ..
            "sm_vdp_phi", "sm_vdp_phi_x"];
        init_etat = [1; 0];
        etatinf = [-10; -0.4] * ones(1, T + 1);
        etatsup = [10; 10] * ones(1, T + 1);
        umin = -0.5;
        umax = 1;
    end
    alpha = [1; 1];
    u0 = zeros(1, T);
endfunction

// ---------------------------------------------------------------------------
// The same models as C routines (solve_models.c, beside this file).

// The routines of the problem called name, in the order of mvt_setf_sc.
function names = sm_c_names(name)
    prefix = "sm_c_pend_";
    if name == "vanderpol" then
        prefix = "sm_c_vdp_";
    end
    names = prefix + ["L", "L_u", "L_x", "f", "f_u", "f_x", "phi", "phi_x"];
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
    ilib_for_link([sm_c_names("pendulum"), sm_c_names("vanderpol")], "solve_models.c", [], "c");
    exec(folder + "/loader.sce", -1);
    ilib_verbose(verbosity);
    cd(here);
endfunction
