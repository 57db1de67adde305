// Shared by the Scilab benchmarks (bench_mvt.sce, bench_native.sce): the
// model and its problem data (bench_model.c holds the same model as C
// routines), timing and comparison helpers.

// ---------------------------------------------------------------------------
// The model: two damped pendulums, the second driven by the first, explicit
// Euler steps of length 0.02.  x = (angle 1, angle 2, speed 1, speed 2),
// u = the two torques.  Jacobians have one row per component of f.

function y = bm_f(u, x, k)
    h = 0.02;
    y = [x(1) + h * x(3);
         x(2) + h * x(4);
         x(3) + h * (u(1) - sin(x(1)) - 0.1 * x(3));
         x(4) + h * (u(2) - sin(x(2)) - 0.1 * x(4) + 0.2 * sin(x(3) - x(4)))];
endfunction

function J = bm_f_etat(u, x, k)
    h = 0.02;
    s = 0.2 * h * cos(x(3) - x(4));
    J = [1, 0, h, 0;
         0, 1, 0, h;
         -h * cos(x(1)), 0, 1 - 0.1 * h, 0;
         0, -h * cos(x(2)), s, 1 - 0.1 * h - s];
endfunction

function J = bm_f_cmd(u, x, k)
    h = 0.02;
    J = [0, 0; 0, 0; h, 0; 0, h];
endfunction

function y = bm_L(u, x, k)
    h = 0.02;
    y = h * (0.5 * (u' * u) + 0.5 * (x(1)^2 + x(2)^2) + 0.1 * (1 - cos(x(3))));
endfunction

function g = bm_L_cmd(u, x, k)
    h = 0.02;
    g = h * u;
endfunction

function g = bm_L_etat(u, x, k)
    h = 0.02;
    g = h * [x(1); x(2); 0.1 * sin(x(3)); 0];
endfunction

function y = bm_phi(x, k)
    y = 5 * (x' * x);
endfunction

function g = bm_phi_etat(x, k)
    g = 10 * x;
endfunction

bm_names = ["bm_L", "bm_L_cmd", "bm_L_etat", "bm_f", "bm_f_cmd", "bm_f_etat", "bm_phi", "bm_phi_etat"];

// ---------------------------------------------------------------------------
// Problem data: a smooth control sequence, an upper bound on the first angle
// that the trajectory crosses, loose bounds elsewhere.

function [cmdt, init_etat, etatinf, etatsup, alpha, c, p] = bm_problem(T)
    s = (0:T-1) / T;
    cmdt = [0.8 * sin(2 * %pi * s) + 0.1; 0.5 * cos(3 * %pi * s) + 0.05];
    init_etat = [0.5; -0.3; 0.1; 0.2];
    etatinf = -3 * ones(4, T + 1);
    etatsup = 3 * ones(4, T + 1);
    etatsup(1, :) = 0.55;
    alpha = [1; 1; 2; 2];
    c = 10;
    p = [0.1; 0; 0; 0; 0; 0; 0; 0];
endfunction

// ---------------------------------------------------------------------------
// Timing.

function n = bm_env_number(name, default)
    text = getenv(name, "");
    if text == "" then
        n = default;
    else
        n = evstr(text);
    end
endfunction

// Seconds per run of the statement, over a batch of runs lasting at least
// min_time (the batch size is found once, at the first repetition).
function t = bm_time(statement, batch)
    tic();
    for i = 1:batch
        execstr(statement);
    end
    t = toc() / batch;
endfunction

function batch = bm_batch(statement, min_time)
    batch = 1;
    while %t
        tic();
        for i = 1:batch
            execstr(statement);
        end
        if toc() >= min_time | batch >= 1000 then
            return;
        end
        batch = 2 * batch;
    end
endfunction

// The largest relative difference between two arrays.
function r = bm_rel(x, y)
    r = max(abs(x(:) - y(:))) / max(1, max(abs(y(:))));
endfunction
