// The pendulum of pendulum.dem.sce and of example.sce: state x = [angle; speed], control u =
// torque, steps of 0.1 s,
//   x_{k+1} = [x1 + 0.1 x2; x2 + 0.1 (u - sin x1)],  L = 0.05 u^2,
//   phi = 10 ((x1 - pi/2)^2 + x2^2).
// Two forms of the same model.  pend_names(): one step per call (u, x
// columns, f_x one row per component of f).  pend_vec_names(): the
// vectorized form, for opts.vectorized = %t, every function written over
// the columns of the steps of a pass (u 1 x m, x 2 x m, k 1 x m; f 2 x m,
// f_x 2 x 2 x m, f_u 2 x 1 x m, L 1 x m, L_x 2 x m, L_u 1 x m), which also
// works on one step (m = 1).  phi and phi_x take the final state alone in
// both.

function y = pend_f(u, x, k)
    y = [x(1) + 0.1 * x(2); x(2) + 0.1 * (u(1) - sin(x(1)))];
endfunction
function J = pend_f_x(u, x, k)   // one row per component of f
    J = [1, 0.1; -0.1 * cos(x(1)), 1];
endfunction
function J = pend_f_u(u, x, k)
    J = [0; 0.1];
endfunction
function y = pend_L(u, x, k)
    y = 0.05 * u(1)^2;
endfunction
function g = pend_L_u(u, x, k)
    g = 0.1 * u(1);
endfunction
function g = pend_L_x(u, x, k)
    g = [0; 0];
endfunction
function y = pend_phi(x, k)
    y = 10 * ((x(1) - %pi / 2)^2 + x(2)^2);
endfunction
function g = pend_phi_x(x, k)
    g = 20 * [x(1) - %pi / 2; x(2)];
endfunction

function names = pend_names()
    names = ["pend_L", "pend_L_u", "pend_L_x", "pend_f", "pend_f_u", "pend_f_x", "pend_phi", "pend_phi_x"];
endfunction

// The vectorized form: column j of each argument is a step of the pass;
// the Jacobians of the m steps one after the other, f_x(:, :, j).
function y = pend_vec_f(u, x, k)
    y = [x(1, :) + 0.1 * x(2, :); x(2, :) + 0.1 * (u(1, :) - sin(x(1, :)))];
endfunction
function J = pend_vec_f_x(u, x, k)
    m = size(x, 2);
    J = matrix([ones(1, m); -0.1 * cos(x(1, :)); 0.1 * ones(1, m); ones(1, m)], 2, 2, m);
endfunction
function J = pend_vec_f_u(u, x, k)
    m = size(x, 2);
    J = matrix([zeros(1, m); 0.1 * ones(1, m)], 2, 1, m);
endfunction
function y = pend_vec_L(u, x, k)
    y = 0.05 * u(1, :).^2;
endfunction
function g = pend_vec_L_u(u, x, k)
    g = 0.1 * u(1, :);
endfunction
function g = pend_vec_L_x(u, x, k)
    g = zeros(2, size(x, 2));
endfunction

function names = pend_vec_names()
    names = ["pend_vec_L", "pend_vec_L_u", "pend_vec_L_x", "pend_vec_f", "pend_vec_f_u", "pend_vec_f_x", "pend_phi", ..
        "pend_phi_x"];
endfunction
