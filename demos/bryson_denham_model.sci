// Bryson-Denham problem: x'' = u on [0, 1], x(0) = 0, x'(0) = 1,
// x(1) = 0, x'(1) = -1, x(t) <= l, minimise 1/2 int u^2 dt.
//
// Discretised with T explicit Euler steps of length h = 1/T on the state
// (position, velocity):
//   x_{k+1} = x_k + h v_k,  v_{k+1} = v_k + h u_k,  L = h u^2 / 2,  phi = 0.
// The functions that depend on h take it as their last argument, which
// bd_names(T) hands over: list("bd_L", 1/T), ...  Each problem carries its
// own step, so problems of different T live side by side.
//
// Two forms of the same model.  bd_names(T): one step per call, u, x
// columns, as a linked routine is written.  bd_vec_names(T): the
// vectorized form, for opts.vectorized = %t, every function written over
// the columns of the steps of a pass (u 1 x m, x 2 x m, k 1 x m; f 2 x m,
// f_x 2 x 2 x m, f_u 2 x 1 x m, L 1 x m, L_x 2 x m, L_u 1 x m), which also
// works on one step (m = 1).

function y = bd_L(u, x, k, h)
    y = h * u(1)^2 / 2;
endfunction

function y = bd_L_cmd(u, x, k, h)
    y = h * u(1);
endfunction

function y = bd_L_etat(u, x, k)
    y = [0; 0];
endfunction

function y = bd_f(u, x, k, h)
    y = [x(1) + h * x(2); x(2) + h * u(1)];
endfunction

function y = bd_f_cmd(u, x, k, h)
    y = [0; h];
endfunction

function y = bd_f_etat(u, x, k, h)
    y = [1, h; 0, 1];
endfunction

function y = bd_phi(x, k)
    y = 0;
endfunction

function y = bd_phi_etat(x, k)
    y = [0; 0];
endfunction

// The eight functions' names, in the order of mvt_setf_sc, as strings
// (bd_names(T) adds the step to those that need it).
function plain = bd_function_names()
    plain = ["bd_L", "bd_L_cmd", "bd_L_etat", "bd_f", "bd_f_cmd", "bd_f_etat", "bd_phi", "bd_phi_etat"];
endfunction

// The model for T steps, in the order of mvt_setf_sc: a list whose
// entries give h = 1/T to the functions that need it, for mvt_solve_sc
// and mvt_check_sc.
function names = bd_names(T)
    names = bd_entries(bd_function_names(), T);
endfunction

// The eight entries of the names plain: h = 1/T after k, but for L_x,
// phi and phi_x, which need no h.
function names = bd_entries(plain, T)
    names = list();
    for i = 1:8
        if or(i == [3, 7, 8]) then
            names(i) = plain(i);
        else
            names(i) = list(plain(i), 1 / T);
        end
    end
endfunction

// ---------------------------------------------------------------------------
// The vectorized form: column j of each argument is a step of the pass.

function y = bd_vec_L(u, x, k, h)
    y = h * u(1, :).^2 / 2;
endfunction

function y = bd_vec_L_cmd(u, x, k, h)
    y = h * u(1, :);
endfunction

function y = bd_vec_L_etat(u, x, k)
    y = zeros(2, size(x, 2));
endfunction

function y = bd_vec_f(u, x, k, h)
    y = [x(1, :) + h * x(2, :); x(2, :) + h * u(1, :)];
endfunction

function y = bd_vec_f_cmd(u, x, k, h)
    m = size(x, 2);
    y = matrix([zeros(1, m); h * ones(1, m)], 2, 1, m);
endfunction

function y = bd_vec_f_etat(u, x, k, h)
    m = size(x, 2);
    y = matrix([1; 0; h; 1] * ones(1, m), 2, 2, m);
endfunction

// The model for T steps in the vectorized form (phi and phi_x as in
// bd_names: the final state alone).
function names = bd_vec_names(T)
    names = bd_entries(["bd_vec_L", "bd_vec_L_cmd", "bd_vec_L_etat", "bd_vec_f", "bd_vec_f_cmd", "bd_vec_f_etat", ..
        "bd_phi", "bd_phi_etat"], T);
endfunction

// Data of the problem with T steps and bound l: the path bound x <= l at
// steps 0..T-1, the end conditions as equal bounds at step T, no bounds
// elsewhere; a zero first control sequence.  The step 1/T is in
// bd_names(T), not here.
function [x0, xmin, xmax, alpha, u0] = bd_problem(T, l)
    x0 = [0; 1];
    xmin = -%inf * ones(2, T + 1);
    xmax = %inf * ones(2, T + 1);
    xmax(1, 1:T) = l;
    xmin(:, T + 1) = [0; -1];
    xmax(:, T + 1) = [0; -1];
    alpha = [1; 1];
    u0 = zeros(1, T);
endfunction

// Exact solution for l <= 1/6 at the times t: position, velocity, control.
// Three arcs: a cubic rising to the bound until 3l, the bound itself, and
// the mirror image of the first arc from 1 - 3l on.
function [x, v, u] = bd_exact(t, l)
    x = l * ones(t);
    v = zeros(t);
    u = zeros(t);
    s = 1 - t / (3 * l);
    first = t <= 3 * l;
    x(first) = l * (1 - s(first) .^ 3);
    v(first) = s(first) .^ 2;
    u(first) = -(2 / (3 * l)) * s(first);
    r = 1 - (1 - t) / (3 * l);
    last = t >= 1 - 3 * l;
    x(last) = l * (1 - r(last) .^ 3);
    v(last) = -r(last) .^ 2;
    u(last) = -(2 / (3 * l)) * r(last);
endfunction

// Optimal cost of the continuous problem, valid for l <= 1/6.
function J = bd_exact_cost(l)
    J = 4 / (9 * l);
endfunction

// ---------------------------------------------------------------------------
// The same model as C routines (bryson_denham_model.c, beside this file).

// The routines' names in the order of mvt_setf_sc.
function names = bd_c_names()
    names = ["bd_c_L", "bd_c_L_u", "bd_c_L_x", "bd_c_f", "bd_c_f_u", "bd_c_f_x", "bd_c_phi", "bd_c_phi_x"];
endfunction

// Builds bryson_denham_model.c, found in the folder demos, with
// ilib_for_link in TMPDIR and links it; needs a C compiler and make.
function bd_c_link(demos)
    source = demos + "/bryson_denham_model.c";
    folder = TMPDIR + "/bryson_denham_c";
    mkdir(folder);
    copyfile(source, folder);
    here = pwd();
    cd(folder);
    verbosity = ilib_verbose();
    ilib_verbose(0);
    ilib_for_link(["bd_c_set_steps", bd_c_names()], "bryson_denham_model.c", [], "c");
    exec(folder + "/loader.sce", -1);
    ilib_verbose(verbosity);
    cd(here);
endfunction

// Sets the step length of the C routines for T steps.
function bd_c_steps(T)
    h = call("bd_c_set_steps", T, 1, "i", "out", [1, 1], 2, "d");
endfunction

// ---------------------------------------------------------------------------
// The demo's table.

// Solves the problem for T = 50, 100 and 200 with mvt_solve_sc and the
// model ("scilab": bd_names(T); "vectorized": bd_vec_names(T) with
// opts.vectorized = %t; "c": bd_c_names(), linked by bd_c_link):
// one row each of T, the cost found, its gap to the exact optimum 4/(9l),
// the largest scaled violation, the outer iterations, the evaluations and
// the time, and list(T, u, x, hist) in solutions.  A solve that does not
// converge raises an error.
function [T_list, rows, solutions] = bd_solve_table(l, opts, model)
    T_list = [50, 100, 200];
    rows = zeros(0, 7);
    solutions = list();
    for T = T_list
        [x0, xmin, xmax, alpha, u0] = bd_problem(T, l);
        if model == "c" then
            names = bd_c_names();
            bd_c_steps(T);
        elseif model == "vectorized" then
            names = bd_vec_names(T);
            opts.vectorized = %t;
        else
            names = bd_names(T);
        end
        tic();
        [u, x, J, status, hist, info] = mvt_solve_sc(names, x0, xmin, xmax, alpha, u0, opts);
        elapsed = toc();
        if status <> "converged" then
            error(msprintf("bryson_denham: T = %d: %s", T, info.message));
        end
        // Outer iterations of "al", iterations of "ipm".
        rows = [rows; T, J, J - bd_exact_cost(l), info.violation, info.iterations, info.evaluations, elapsed];
        solutions($ + 1) = list(T, u, x, hist);
    end
endfunction

// Prints the rows of bd_solve_table.
function bd_print_table(rows)
    mprintf("%5s %13s %12s %11s %6s %6s %8s\n", "T", "cost", "gap", "violation", "iters", "evals", "time (s)");
    for i = 1:size(rows, 1)
        mprintf("%5d %13.8f %12.3e %11.2e %6d %6d %8.2f\n", rows(i, 1), rows(i, 2), rows(i, 3), rows(i, 4), ..
            rows(i, 5), rows(i, 6), rows(i, 7));
    end
endfunction
