// The models of the solver benchmark in the vectorized form
// (opts.vectorized = %t): every function takes the steps of a whole pass
// at once, one column per step, u C x m, x N x m, k 1 x m, and returns
// one column (or one Jacobian) per step: L 1 x m, L_u C x m, L_x N x m,
// f N x m, f_u N x C x m, f_x N x N x m.  phi and phi_x run on the final
// state alone, as in the per-step form, so each model keeps its per-step
// ones.  The equations are those of solve_models.sci (pendulum, Van der
// Pol, cart-pole, lane car, heated rod, fishing) and of
// demos/bryson_denham_model.sci (Bryson-Denham, h = 1/T as a parameter),
// written over rows with .* and ./ in the same order of operations as the
// per-step functions, so that each column is bit for bit the per-step
// result (the heated rod's f excepted, see smv_tolerance).  With one
// column each function returns what its per-step twin returns (an
// N x N x 1 hypermatrix is an N x N matrix).
//
// smv_compare checks every function against its per-step twin, column by
// column, at random points: bench/solve/check_vectorized.sce runs it on
// every problem, and so does bench_solve.sce before it solves.

// ---------------------------------------------------------------------------
// The Jacobians' layout, read and written here only.

// The Jacobians of m steps from their entries: E holds one column per
// step, the rows * cols entries of that step's Jacobian in column-major
// order (the order of A(:)); the result is rows x cols x m.
function J = smv_jacobian(E, rows, cols)
    J = matrix(E, rows, cols, size(E, 2));
endfunction

// The same constant Jacobian A at each of m steps.
function J = smv_constant(A, m)
    J = smv_jacobian(A(:) * ones(1, m), size(A, 1), size(A, 2));
endfunction

// Step j's Jacobian (rows x cols) out of the layout of smv_jacobian.
function A = smv_jacobian_step(J, j)
    A = J(:, :, j);
endfunction

// The size of smv_jacobian's result for m steps.
function s = smv_jacobian_size(rows, cols, m)
    s = [rows, cols, m];
endfunction

// ---------------------------------------------------------------------------
// Pendulum (hosts/scilab6/example.sce).

function y = smv_pend_f(u, x, k)
    y = [x(1, :) + 0.1 * x(2, :); x(2, :) + 0.1 * (u(1, :) - sin(x(1, :)))];
endfunction
function J = smv_pend_f_x(u, x, k)
    o = ones(1, size(x, 2));
    J = smv_jacobian([o; -0.1 * cos(x(1, :)); 0.1 * o; o], 2, 2);
endfunction
function J = smv_pend_f_u(u, x, k)
    J = smv_constant([0; 0.1], size(x, 2));
endfunction
function y = smv_pend_L(u, x, k)
    y = 0.05 * u(1, :) .^ 2;
endfunction
function g = smv_pend_L_u(u, x, k)
    g = 0.1 * u(1, :);
endfunction
function g = smv_pend_L_x(u, x, k)
    g = zeros(2, size(x, 2));
endfunction

// ---------------------------------------------------------------------------
// Van der Pol.

function y = smv_vdp_f(u, x, k)
    h = 0.05;
    y = [x(1, :) + h * x(2, :); x(2, :) + h * ((1 - x(1, :) .^ 2) .* x(2, :) - x(1, :) + u(1, :))];
endfunction
function J = smv_vdp_f_x(u, x, k)
    h = 0.05;
    o = ones(1, size(x, 2));
    J = smv_jacobian([o; h * (-2 * x(1, :) .* x(2, :) - 1); h * o; 1 + h * (1 - x(1, :) .^ 2)], 2, 2);
endfunction
function J = smv_vdp_f_u(u, x, k)
    J = smv_constant([0; 0.05], size(x, 2));
endfunction
function y = smv_vdp_L(u, x, k)
    y = 0.05 * (x(1, :) .^ 2 + x(2, :) .^ 2 + u(1, :) .^ 2) / 2;
endfunction
function g = smv_vdp_L_u(u, x, k)
    g = 0.05 * u(1, :);
endfunction
function g = smv_vdp_L_x(u, x, k)
    g = 0.05 * [x(1, :); x(2, :)];
endfunction

// ---------------------------------------------------------------------------
// Cart-pole: sm_cart_accel over rows (th, w, u: 1 x m).

function [a, b, a_u, b_u, a_th, b_th, a_w, b_w] = smv_cart_accel(u, th, w)
    m1 = 1; m2 = 0.3; l = 0.5; g = 9.81;
    s = sin(th); c = cos(th); w2 = w .^ 2;
    d = m1 + m2 * s .^ 2;
    d_th = 2 * m2 * s .* c;
    na = l * m2 * s .* w2 + u + m2 * g * c .* s;
    na_th = l * m2 * c .* w2 + m2 * g * (c .^ 2 - s .^ 2);
    nb = -(l * m2 * c .* s .* w2 + u .* c + (m1 + m2) * g * s) / l;
    nb_th = -(l * m2 * (c .^ 2 - s .^ 2) .* w2 - u .* s + (m1 + m2) * g * c) / l;
    a = na ./ d;
    b = nb ./ d;
    a_u = 1 ./ d;
    b_u = -c ./ (l * d);
    a_th = na_th ./ d - na .* d_th ./ d .^ 2;
    b_th = nb_th ./ d - nb .* d_th ./ d .^ 2;
    a_w = 2 * l * m2 * s .* w ./ d;
    b_w = -2 * m2 * c .* s .* w ./ d;
endfunction
function y = smv_cart_f(u, x, k)
    [a, b] = smv_cart_accel(u(1, :), x(2, :), x(4, :));
    h = 0.03;
    y = [x(1, :) + h * x(3, :); x(2, :) + h * x(4, :); x(3, :) + h * a; x(4, :) + h * b];
endfunction
function J = smv_cart_f_u(u, x, k)
    [a, b, a_u, b_u] = smv_cart_accel(u(1, :), x(2, :), x(4, :));
    z = zeros(1, size(x, 2));
    J = smv_jacobian(0.03 * [z; z; a_u; b_u], 4, 1);
endfunction
function J = smv_cart_f_x(u, x, k)
    [a, b, a_u, b_u, a_th, b_th, a_w, b_w] = smv_cart_accel(u(1, :), x(2, :), x(4, :));
    h = 0.03;
    o = ones(1, size(x, 2));
    z = 0 * o;
    J = smv_jacobian([o; z; z; z; ..
                      z; o; h * a_th; h * b_th; ..
                      h * o; z; o; z; ..
                      z; h * o; h * a_w; 1 + h * b_w], 4, 4);
endfunction
function y = smv_cart_L(u, x, k)
    y = 0.03 * 0.01 * u(1, :) .^ 2;
endfunction
function g = smv_cart_L_u(u, x, k)
    g = 2 * 0.03 * 0.01 * u(1, :);
endfunction
function g = smv_cart_L_x(u, x, k)
    g = zeros(4, size(x, 2));
endfunction

// ---------------------------------------------------------------------------
// Car in a lane that opens.

function y = smv_car_f(u, x, k)
    h = 0.1;
    y = [x(1, :) + h * x(4, :) .* cos(x(3, :)); x(2, :) + h * x(4, :) .* sin(x(3, :)); ..
         x(3, :) + h * u(2, :); x(4, :) + h * u(1, :)];
endfunction
function J = smv_car_f_u(u, x, k)
    J = smv_constant([0, 0; 0, 0; 0, 0.1; 0.1, 0], size(x, 2));
endfunction
function J = smv_car_f_x(u, x, k)
    h = 0.1;
    o = ones(1, size(x, 2));
    z = 0 * o;
    c = cos(x(3, :));
    s = sin(x(3, :));
    J = smv_jacobian([o; z; z; z; ..
                      z; o; z; z; ..
                      -h * x(4, :) .* s; h * x(4, :) .* c; o; z; ..
                      h * c; h * s; z; o], 4, 4);
endfunction
function y = smv_car_L(u, x, k)
    y = 0.1 * ((x(2, :) - 3.5) .^ 2 + 0.5 * (x(4, :) - 10) .^ 2 + 2 * x(3, :) .^ 2 + 0.5 * u(1, :) .^ 2 + ..
               5 * u(2, :) .^ 2) / 2;
endfunction
function g = smv_car_L_u(u, x, k)
    g = 0.1 * [0.5 * u(1, :); 5 * u(2, :)];
endfunction
function g = smv_car_L_x(u, x, k)
    g = 0.1 * [zeros(1, size(x, 2)); x(2, :) - 3.5; 2 * x(3, :); 0.5 * (x(4, :) - 10)];
endfunction

// ---------------------------------------------------------------------------
// Heated rod: M and r from the globals that sm_problem("heat") sets.

function y = smv_heat_f(u, x, k)
    global sm_heat_M sm_heat_r
    y = sm_heat_M * x + sm_heat_r * (sm_heat_M(:, 1) * u(1, :) + sm_heat_M(:, $) * u(2, :));
endfunction
function J = smv_heat_f_u(u, x, k)
    global sm_heat_M sm_heat_r
    J = smv_constant(sm_heat_r * sm_heat_M(:, [1, $]), size(x, 2));
endfunction
function J = smv_heat_f_x(u, x, k)
    global sm_heat_M
    J = smv_constant(sm_heat_M, size(x, 2));
endfunction
function y = smv_heat_L(u, x, k)
    y = 0.01 * (sum((x - 1) .^ 2, "r") / 51 + 1e-3 * (u(1, :) .^ 2 + u(2, :) .^ 2)) / 2;
endfunction
function g = smv_heat_L_u(u, x, k)
    g = 0.01 * 1e-3 * [u(1, :); u(2, :)];
endfunction
function g = smv_heat_L_x(u, x, k)
    g = 0.01 * (x - 1) / 51;
endfunction

// ---------------------------------------------------------------------------
// Lotka-Volterra fishing.

function y = smv_fish_f(u, x, k)
    h = 0.006;
    x1 = x(1, :);
    x2 = x(2, :);
    y = [x1 + h * (x1 - x1 .* x2 - 0.4 * x1 .* u(1, :)); x2 + h * (-x2 + x1 .* x2 - 0.2 * x2 .* u(1, :))];
endfunction
function J = smv_fish_f_u(u, x, k)
    J = smv_jacobian(-0.006 * [0.4 * x(1, :); 0.2 * x(2, :)], 2, 1);
endfunction
function J = smv_fish_f_x(u, x, k)
    h = 0.006;
    x1 = x(1, :);
    x2 = x(2, :);
    J = smv_jacobian([1 + h * (1 - x2 - 0.4 * u(1, :)); h * x2; -h * x1; 1 + h * (-1 + x1 - 0.2 * u(1, :))], 2, 2);
endfunction
function y = smv_fish_L(u, x, k)
    y = 0.006 * ((x(1, :) - 1) .^ 2 + (x(2, :) - 1) .^ 2 + 0.1 * u(1, :) .^ 2);
endfunction
function g = smv_fish_L_u(u, x, k)
    g = 2 * 0.006 * 0.1 * u(1, :);
endfunction
function g = smv_fish_L_x(u, x, k)
    g = 2 * 0.006 * [x(1, :) - 1; x(2, :) - 1];
endfunction

// ---------------------------------------------------------------------------
// Bryson-Denham: h = 1/T as the last argument, as bd_names(T) gives it.

function y = smv_bd_L(u, x, k, h)
    y = h * u(1, :) .^ 2 / 2;
endfunction
function y = smv_bd_L_u(u, x, k, h)
    y = h * u(1, :);
endfunction
function y = smv_bd_L_x(u, x, k)
    y = zeros(2, size(x, 2));
endfunction
function y = smv_bd_f(u, x, k, h)
    y = [x(1, :) + h * x(2, :); x(2, :) + h * u(1, :)];
endfunction
function y = smv_bd_f_u(u, x, k, h)
    y = smv_constant([0; h], size(x, 2));
endfunction
function y = smv_bd_f_x(u, x, k, h)
    y = smv_constant([1, h; 0, 1], size(x, 2));
endfunction

// ---------------------------------------------------------------------------
// Names.

// The vectorized model of the problem called name, in the order of
// mvt_setf_sc: a name of sm_problem_names() (the per-step phi and phi_x
// of solve_models.sci) or "bryson-denham" with its T (those of
// demos/bryson_denham_model.sci).
function names = smv_names(name, T)
    if name == "bryson-denham" then
        h = 1 / T;
        names = list(list("smv_bd_L", h), list("smv_bd_L_u", h), "smv_bd_L_x", list("smv_bd_f", h), ..
            list("smv_bd_f_u", h), list("smv_bd_f_x", h), "bd_phi", "bd_phi_etat");
        return
    end
    p = sm_prefix(name);
    names = ["smv_" + p + "_" + ["L", "L_u", "L_x", "f", "f_u", "f_x"], "sm_" + p + "_" + ["phi", "phi_x"]];
endfunction

// ---------------------------------------------------------------------------
// The check against the per-step functions.

// The relative tolerance of the role (1 to 6: L, L_u, L_x, f, f_u, f_x)
// of the problem called name: 0 (bit for bit) but for the heated rod's
// f, whose product M * x of every column at once is a matrix product that
// BLAS may sum in another order than the per-step matrix-vector product
// (with the reference BLAS both are bit for bit the same).
function tol = smv_tolerance(name, role)
    tol = 0;
    if name == "heat" & role == 4 then
        tol = 1e-15;
    end
endfunction

// One model function: entry is a name or list(name, parameters...), as
// mvt_setf_sc takes it; args the list of its leading inputs.
function y = smv_call(entry, args)
    if type(entry) == 15 then
        fname = entry(1);
        extra = list();
        for i = 2:length(entry)
            extra($ + 1) = entry(i);
        end
    else
        fname = entry;
        extra = list();
    end
    execstr("fn = " + fname + ";");
    y = fn(args(:), extra(:));
endfunction

// Compares the first six functions of the vectorized model vec (in the
// order of mvt_setf_sc) with those of the per-step model step, for N
// states, C controls and T steps, at m random columns u, x, k (k among
// 0..T-1) and at one: each column equal to the per-step result of its
// step within smv_tolerance(name, role) (0: bit for bit), every result of
// the size of the vectorized form (with one column, of the per-step
// result's size).  failures: one line per disagreement, empty if none.
function failures = smv_compare(name, step, vec, N, C, T, m)
    failures = [];
    roles = ["L", "L_u", "L_x", "f", "f_u", "f_x"];
    rows = [1, C, N, N, N, N];
    cols = [1, 1, 1, 1, C, N];
    u = rand(C, m, "normal");
    x = rand(N, m, "normal");
    if name == "heat" then
        u = 4 * rand(C, m);     // the rod's bounds: u in [0, 4], x <= 1.1
        x = 1.1 * rand(N, m);
    end
    k = floor(T * rand(1, m));
    for role = 1:6
        label = msprintf("%s: %s", name, roles(role));
        tol = smv_tolerance(name, role);
        for cols_called = [m, 1]
            V = smv_call(vec(role), list(u(:, 1:cols_called), x(:, 1:cols_called), k(1:cols_called)));
            if role <= 4 then
                want = [rows(role), cols_called];
            else
                want = smv_jacobian_size(rows(role), cols(role), cols_called);
            end
            if cols_called == 1 then
                want = [rows(role), cols(role)];
            end
            if or(size(V) <> want) then
                failures = [failures; msprintf("%s on %d columns returned %s, %s expected", label, cols_called, ..
                    strcat(string(size(V)), " x "), strcat(string(want), " x "))];
                continue;
            end
            for j = 1:cols_called
                ref = smv_call(step(role), list(u(:, j), x(:, j), k(j)));
                if role <= 4 then
                    got = V(:, j);
                elseif cols_called == 1 then
                    got = V;
                else
                    got = smv_jacobian_step(V, j);
                end
                if or(size(got) <> size(ref)) then
                    failures = [failures; msprintf("%s, column %d of %d: %s where one step gives %s", label, j, ..
                        cols_called, strcat(string(size(got)), " x "), strcat(string(size(ref)), " x "))];
                    break;
                end
                err = max([0; abs(got(:) - ref(:))]);
                if err > tol * max([0; abs(ref(:))]) then
                    failures = [failures; msprintf("%s, column %d of %d: differs from one step by %.3g (%s)", label, ..
                        j, cols_called, err, "relative tolerance " + string(tol))];
                    break;
                end
            end
        end
    end
endfunction

// The problems of the benchmark for smv_compare: the per-step model, the
// vectorized one and N, C, T of each (Bryson-Denham at T).
function [labels, steps, vecs, sizes] = smv_problems(T)
    labels = "bryson-denham";
    steps = list(bd_names(T));
    vecs = list(smv_names("bryson-denham", T));
    sizes = [2, 1, T];
    for name = sm_problem_names()
        [names, x0, lo, hi, alpha, u0] = sm_problem(name);
        labels = [labels, name];
        steps($ + 1) = names;
        vecs($ + 1) = smv_names(name);
        sizes = [sizes; size(x0, 1), size(u0, 1), size(u0, 2)];
    end
endfunction

// smv_compare on every problem of smv_problems(50), m columns each, at
// the points of a fixed seed: every disagreement, one line each.
function failures = smv_compare_all(m)
    rand("seed", 27);
    [labels, steps, vecs, sizes] = smv_problems(50);
    failures = [];
    for i = 1:size(labels, "*")
        failures = [failures; smv_compare(labels(i), steps(i), vecs(i), sizes(i, 1), sizes(i, 2), sizes(i, 3), m)];
    end
endfunction
