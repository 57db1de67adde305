// Pure-Scilab counterparts of the library's four functions, written as a
// user of Scilab would write them: the same eight model functions called by
// name, the same penalised cost, adjoint gradient and scaled bound values,
// with the per-step arithmetic vectorised over the trajectory.
//
//   mvt_setf_ref(L, L_cmd, L_etat, f, f_cmd, f_etat, phi, phi_etat)
//   [FI, grd, etat] = mvt_J_ref(cmdt, init_etat, etatinf, etatsup, alpha, c, p)
//   [Th, etat] = mvt_T_ref(cmdt, init_etat, etatinf, etatsup, alpha)
//   mvt_washup_ref()
//
// Each model entry is a name, or list("name", p1, ...) as mvt_setf_sc takes
// it, the function then called with its parameters after k.
// Sizes: C x T controls, N initial states, N x (T+1) bounds (column k+1
// holds the bounds of step k), N scales, 2N multipliers (upper bounds
// first).  Steps are numbered from 0 when handed to the model functions.

function mvt_setf_ref(L, L_cmd, L_etat, f, f_cmd, f_etat, phi, phi_etat)
    global mvt_ref_names
    mvt_ref_names = list(L, L_cmd, L_etat, f, f_cmd, f_etat, phi, phi_etat);
endfunction

function mvt_washup_ref()
    // Nothing is kept between evaluations.
endfunction

// The eight model functions as values, in the order of mvt_setf_ref, and
// the parameters of each (a list, empty for a plain name).
function [fns, params] = mvt_ref_functions()
    global mvt_ref_names
    if typeof(mvt_ref_names) <> "list" then
        error(msprintf("%s: No model functions: call mvt_setf_ref first.", "mvt_ref"));
    end
    fns = list();
    params = list();
    for i = 1:8
        entry = mvt_ref_names(i);
        params(i) = list();
        if type(entry) == 15 then
            params(i) = list(entry(2:$));
            entry = entry(1);
        end
        execstr("fns(i) = " + entry + ";");
    end
endfunction

// Trajectory x_0..x_T, N x (T+1); pf, the parameters of f (a list), none
// when left out.
function etat = mvt_ref_simulate(f, cmdt, init_etat, pf)
    if argn(2) < 4 then
        pf = list();
    end
    [C, T] = size(cmdt);
    N = size(init_etat, 1);
    etat = zeros(N, T + 1);
    etat(:, 1) = init_etat(1:N);
    for k = 1:T
        y = f(cmdt(:, k), etat(:, k), k - 1, pf(:));
        etat(:, k + 1) = y(1:N);
    end
endfunction

function [FI, grd, etat] = mvt_J_ref(cmdt, init_etat, etatinf, etatsup, alpha, c, p)
    [fns, params] = mvt_ref_functions();
    [L, L_cmd, L_etat, f, f_cmd, f_etat, phi, phi_etat] = fns(1:8);
    [pL, pL_cmd, pL_etat, pf, pf_cmd, pf_etat, pphi, pphi_etat] = params(1:8);
    [C, T] = size(cmdt);
    N = size(init_etat, 1);
    etat = mvt_ref_simulate(f, cmdt, init_etat, pf);

    // Penalty of every step at once: d for the upper bounds, e for the lower.
    a = alpha(1:N);
    a = a(:) * ones(1, T + 1);
    p = p(:);
    d = (etat - matrix(etatsup(1:N*(T+1)), N, T + 1)) ./ a + (p(1:N) / c) * ones(1, T + 1);
    e = (matrix(etatinf(1:N*(T+1)), N, T + 1) - etat) ./ a + (p(N+1:2*N) / c) * ones(1, T + 1);
    dp = zeros(d);
    dp(d > 0) = d(d > 0);      // a NaN adds nothing
    ep = zeros(e);
    ep(e > 0) = e(e > 0);
    penalty = (c / 2) * sum(dp .^ 2 + ep .^ 2);
    penalty_grad = c * dp ./ a - c * ep ./ a;

    FI = 0;
    for k = 1:T
        FI = FI + L(cmdt(:, k), etat(:, k), k - 1, pL(:));
    end
    FI = FI + phi(etat(:, T + 1), T, pphi(:)) + penalty;

    // Adjoint: lambda_T = dphi, lambda_k = A_k' lambda_{k+1} + l_k.
    lambda = zeros(N, T + 1);
    g = phi_etat(etat(:, T + 1), T, pphi_etat(:));
    lambda(:, T + 1) = g(1:N) + penalty_grad(:, T + 1);
    for k = T:-1:2
        A = f_etat(cmdt(:, k), etat(:, k), k - 1, pf_etat(:));
        g = L_etat(cmdt(:, k), etat(:, k), k - 1, pL_etat(:));
        lambda(:, k) = matrix(A(1:N*N), N, N)' * lambda(:, k + 1) + g(1:N) + penalty_grad(:, k);
    end

    // grd_k = B_k' lambda_{k+1} + dL/du_k.
    grd = zeros(C, T);
    for k = 1:T
        B = f_cmd(cmdt(:, k), etat(:, k), k - 1, pf_cmd(:));
        g = L_cmd(cmdt(:, k), etat(:, k), k - 1, pL_cmd(:));
        grd(:, k) = matrix(B(1:N*C), N, C)' * lambda(:, k + 1) + g(1:C);
    end
endfunction

function [Th, etat] = mvt_T_ref(cmdt, init_etat, etatinf, etatsup, alpha)
    [fns, params] = mvt_ref_functions();
    [C, T] = size(cmdt);
    N = size(init_etat, 1);
    etat = mvt_ref_simulate(fns(4), cmdt, init_etat, params(4));
    a = alpha(1:N);
    a = a(:) * ones(1, T + 1);
    upper = (etat - matrix(etatsup(1:N*(T+1)), N, T + 1)) ./ a;
    lower = (matrix(etatinf(1:N*(T+1)), N, T + 1) - etat) ./ a;
    Th = [upper; lower];
    Th = Th(:);
endfunction
