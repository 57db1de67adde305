// Shared by the tests of mvt_check_sc: loading, the two models (the
// Bryson-Denham demo model, N = 2, C = 1, and the nonlinear tm_ model of
// tm_helpers.sci, N = 3, C = 2, with a non-symmetric state Jacobian), broken
// variants of their derivative functions, the errors those variants
// should show, computed here from the right derivatives.  Loaded after
// the toolbox.

// Executing this file loads the support and the demo's model (at the
// level of the test, so that their functions stay defined).
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
exec(tm_demos() + "bryson_denham_model.sci", -1);
exec(tm_demos() + "pendulum_model.sci", -1);

// ---------------------------------------------------------------------------
// Broken derivative functions of the demo model.

// Each takes the step h after k, as the model's own functions.

// One column per component of f.
function J = tc_bd_f_etat_transposed(u, x, k, h)
    J = bd_f_etat(u, x, k, h)';
endfunction

// The rows swapped: the control drives the position.
function J = tc_bd_f_cmd_swapped(u, x, k, h)
    J = [h; 0];
endfunction

// The factor 2 of u^2 forgotten.
function g = tc_bd_L_cmd_half(u, x, k, h)
    g = h * u(1) / 2;
endfunction

// The name of entry i of a model's names (a string, or the first entry of
// list("name", p1, ...)).
function name = tc_name(names, i)
    name = names(i);
    if type(name) == 15 then
        name = name(1);
    end
endfunction

// ---------------------------------------------------------------------------
// Broken functions of the demo pendulum's vectorized form.

// Wrong at step 20 only, in entry (2,1), whether called on one step or on
// several at once.
function J = tc_pend_f_x_wrong_at_20(u, x, k)
    J = pend_vec_f_x(u, x, k);
    j = find(k == 20);
    if j <> [] then
        J(2, 1, j) = J(2, 1, j) + 0.5;
    end
endfunction

// Every column from the first step's state: right on one step alone.
function y = tc_pend_f_first_state(u, x, k)
    y = pend_vec_f(u, x(:, ones(1, size(x, 2))), k);
endfunction

// The cost of all the steps in every column.
function y = tc_pend_L_summed(u, x, k)
    y = sum(pend_vec_L(u, x, k)) * ones(1, size(u, 2));
endfunction

// The Jacobian of the first step alone, whatever the steps.
function J = tc_pend_f_x_one_step(u, x, k)
    J = pend_f_x(u(:, 1), x(:, 1), k(1));
endfunction

// ---------------------------------------------------------------------------
// Broken derivative functions of the tm_ model.

function J = tc_tm_f_x_transposed(u, x, k)
    J = tm_f_x(u, x, k)';
endfunction

// 2 x 3 instead of 3 x 2.
function J = tc_tm_f_u_transposed(u, x, k)
    J = tm_f_u(u, x, k)';
endfunction

// Without the derivative of the term 0.02 k x(1) of L.
function g = tc_tm_L_x_missing(u, x, k)
    g = 0.5 * x;
endfunction

function g = tc_tm_phi_x_sign(x, k)
    g = -tm_phi_x(x, k);
endfunction

// Wrong at step 7 only, which the default steps of T = 20 leave out.
function g = tc_tm_L_x_wrong_at_7(u, x, k)
    g = tm_L_x(u, x, k);
    if k == 7 then
        g(2) = g(2) + 1;
    end
endfunction

// ---------------------------------------------------------------------------
// Model functions that fail.

function y = tc_tm_f_failing(u, x, k)
    if k >= 3 then
        error("tc: the dynamics fail");
    end
    y = tm_f(u, x, k);
endfunction

function g = tc_tm_L_x_failing(u, x, k)
    error("tc: no state gradient");
endfunction

// Fails away from the final state, as soon as phi's differences move x.
function y = tc_tm_phi_failing(x, k)
    global tc_final_state
    if or(x <> tc_final_state) then
        error("tc: phi fails off the trajectory");
    end
    y = tm_phi(x, k);
endfunction

function J = tc_tm_f_x_failing_at_7(u, x, k)
    if k == 7 then
        error("tc: no state Jacobian at step 7");
    end
    J = tm_f_x(u, x, k);
endfunction

function J = tc_tm_f_u_short(u, x, k)
    J = [0.1; 0];
endfunction

function y = tc_tm_L_complex(u, x, k)
    y = tm_L(u, x, k) + %i;
endfunction

function g = tc_tm_phi_x_text(x, k)
    g = "gradient";
endfunction

// Right, but with a name longer than mvt_setf_sc takes (25 characters).
function g = tc_tm_phi_x_long_name_25c(x, k)
    g = tm_phi_x(x, k);
endfunction

// ---------------------------------------------------------------------------
// The errors a check should find, from the right derivatives.

// The trajectory of u from x0 with the dynamics fun, which takes the
// parameters params (a list, optional) after k.
function x = tc_trajectory(fun, u, x0, params)
    if argn(2) < 4 then
        params = list();
    end
    T = size(u, 2);
    x = zeros(size(x0, 1), T + 1);
    x(:, 1) = x0;
    for k = 0:T-1
        x(:, k + 2) = fun(u(:, k + 1), x(:, k + 1), k, params(:));
    end
endfunction

// Worst error |a - b| / max(1, |b|) of the derivative function bad against
// the right one, good, over the steps (of the final cost when with_u is
// %f), along the trajectory x of u; both take the parameters params (a
// list, optional) after k.  Returns the worst error and every (step, row,
// column) within 1e-9 of it, one per row: ties are possible.
function [worst, where] = tc_expected(good, bad, with_u, u, x, steps, rows, cols, params)
    if argn(2) < 9 then
        params = list();
    end
    worst = -%inf;
    where = zeros(0, 3);
    for k = steps
        if with_u then
            b = matrix(good(u(:, k + 1), x(:, k + 1), k, params(:)), rows, cols);
            a = matrix(bad(u(:, k + 1), x(:, k + 1), k, params(:)), -1, 1);
        else
            b = matrix(good(x(:, k + 1), k, params(:)), rows, cols);
            a = matrix(bad(x(:, k + 1), k, params(:)), -1, 1);
        end
        E = abs(matrix(a(1:rows * cols), rows, cols) - b) ./ max(1, abs(b));
        for r = 1:rows
            for c = 1:cols
                if E(r, c) > worst + 1e-9 then
                    worst = E(r, c);
                    where = [k, r, c];
                elseif abs(E(r, c) - worst) <= 1e-9 then
                    worst = max(worst, E(r, c));
                    where = [where; k, r, c];
                end
            end
        end
    end
endfunction

// ---------------------------------------------------------------------------
// A stiff model: height and speed with a drag exp(-500 (h - 1)) that
// grows tenfold every 0.005 below h = 1, so that central differences of
// f with the default step are off by more than the tolerance.  tc_rk_f_x_off
// is wrong by 1e-3 in one entry.
function y = tc_rk_f(u, x, k)
    y = [x(1) + 0.01 * x(2); x(2) + 0.01 * (u(1) - x(2)^2 * exp(-500 * (x(1) - 1)))];
endfunction
function y = tc_rk_f_u(u, x, k), y = [0; 0.01]; endfunction
function y = tc_rk_f_x(u, x, k)
    e = exp(-500 * (x(1) - 1));
    y = [1, 0.01; 5 * x(2)^2 * e, 1 - 0.02 * x(2) * e];
endfunction
function y = tc_rk_f_x_off(u, x, k)
    y = tc_rk_f_x(u, x, k);
    y(2, 1) = 1.001 * y(2, 1);
endfunction
function y = tc_rk_L(u, x, k), y = 0.5 * u(1)^2; endfunction
function y = tc_rk_L_u(u, x, k), y = u(1); endfunction
function y = tc_rk_L_x(u, x, k), y = [0; 0]; endfunction
function y = tc_rk_phi(x, k), y = -x(1); endfunction
function y = tc_rk_phi_x(x, k), y = [-1; 0]; endfunction
tc_rk_names = ["tc_rk_L", "tc_rk_L_u", "tc_rk_L_x", "tc_rk_f", "tc_rk_f_u", "tc_rk_f_x", "tc_rk_phi", "tc_rk_phi_x"];
