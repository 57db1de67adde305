// Model functions as C routines against Scilab functions and against an
// evaluation written by hand in pure Scilab, all measured in this one run:
//
//   (n) one mvt_J_sc on the model as C routines (bench_model.c, built here
//       with ilib_for_link);
//   (s) one mvt_J_sc on the same model as Scilab functions (bm_*);
//   (h) bm_J_inline below: the cost, adjoint and gradient with the model
//       inlined in the loops and the derivatives vectorised over the steps
//       where the recursion allows, as an expert in Scilab would write it;
//
// at N = 4, C = 2, T in {50, 200, 1000}; then the whole Bryson-Denham solve
// (mvt_solve_sc, its defaults) with the model as C routines
// (demos/bryson_denham_model.c) and as Scilab functions.  The three
// evaluations are checked against each other before they are timed, the
// solves after; the script stops with exit code 1 when they disagree, never
// on a time.  Figures are medians of repeated runs, n, s and h timed in
// turn at each repetition.
//
//   MVT_SCILAB_LOADER=<build>/loader.sce bash tools/run-scilab.sh bench/scilab/bench_native.sce
//
// Environment: MVT_BENCH_STEPS (default "50 200 1000"), MVT_BENCH_REPS
// (default 11), MVT_BENCH_MIN_TIME (default 0.05), MVT_BENCH_SOLVE_STEPS
// (default "50 200"; "0" skips the solves).  Needs gcc and make.

funcprot(0);
bench_loader = getenv("MVT_SCILAB_LOADER", "");
if bench_loader == "" then
    mprintf("bench_native: set MVT_SCILAB_LOADER to the loader.sce of a build.\n");
    exit(1);
end
exec(bench_loader, -1);
bench_dir = get_absolute_file_path("bench_native.sce");
exec(bench_dir + "bench_support.sci", -1);
exec(bench_dir + "../../demos/bryson_denham_model.sci", -1);

// Builds the C file with ilib_for_link in a folder of TMPDIR and links the
// routines.
function bn_link(source, routines, library)
    folder = TMPDIR + "/" + library;
    mkdir(folder);
    copyfile(source, folder);
    here = pwd();
    cd(folder);
    verbosity = ilib_verbose();
    ilib_verbose(0);
    [path, file, extension] = fileparts(source);
    ilib_for_link(routines, file + extension, [], "c", "", "loader.sce", library);
    exec(folder + "/loader.sce", -1);
    ilib_verbose(verbosity);
    cd(here);
endfunction

// (h) The hand-written evaluation of the bm_ model: the penalised cost, its
// gradient and the trajectory, as mvt_J_sc computes them.
function [FI, grd, etat] = bm_J_inline(cmdt, init_etat, etatinf, etatsup, alpha, c, p)
    h = 0.02;
    T = size(cmdt, 2);
    u1 = cmdt(1, :);
    u2 = cmdt(2, :);
    etat = zeros(4, T + 1);
    x1 = init_etat(1); x2 = init_etat(2); x3 = init_etat(3); x4 = init_etat(4);
    etat(:, 1) = [x1; x2; x3; x4];
    for k = 1:T
        n3 = x3 + h * (u1(k) - sin(x1) - 0.1 * x3);
        n4 = x4 + h * (u2(k) - sin(x2) - 0.1 * x4 + 0.2 * sin(x3 - x4));
        x1 = x1 + h * x3;
        x2 = x2 + h * x4;
        x3 = n3;
        x4 = n4;
        etat(:, k + 1) = [x1; x2; x3; x4];
    end
    X = etat(:, 1:T);

    // Penalty of every step at once.
    a = alpha(:) * ones(1, T + 1);
    d = max((etat - etatsup) ./ a + (p(1:4) / c) * ones(1, T + 1), 0);
    e = max((etatinf - etat) ./ a + (p(5:8) / c) * ones(1, T + 1), 0);
    pg = c * (d - e) ./ a;
    FI = sum(h * (0.5 * (u1 .^ 2 + u2 .^ 2) + 0.5 * (X(1, :) .^ 2 + X(2, :) .^ 2) + ..
         0.1 * (1 - cos(X(3, :))))) + 5 * sum(etat(:, T + 1) .^ 2) + (c / 2) * sum(d .^ 2 + e .^ 2);

    // Adjoint lambda_k = A_k' lambda_{k+1} + l_k, the entries of A_k and l_k
    // of every step computed at once.
    hc1 = h * cos(X(1, :));
    hc2 = h * cos(X(2, :));
    s = 0.2 * h * cos(X(3, :) - X(4, :));
    l = [h * X(1, :); h * X(2, :); 0.1 * h * sin(X(3, :)); zeros(1, T)] + pg(:, 1:T);
    lambda = zeros(4, T + 1);
    m = 10 * etat(:, T + 1) + pg(:, T + 1);
    lambda(:, T + 1) = m;
    m1 = m(1); m2 = m(2); m3 = m(3); m4 = m(4);
    q = 1 - 0.1 * h;
    for k = T:-1:2
        n1 = m1 - hc1(k) * m3 + l(1, k);
        n2 = m2 - hc2(k) * m4 + l(2, k);
        n3 = h * m1 + q * m3 + s(k) * m4 + l(3, k);
        n4 = h * m2 + (q - s(k)) * m4 + l(4, k);
        m1 = n1; m2 = n2; m3 = n3; m4 = n4;
        lambda(:, k) = [m1; m2; m3; m4];
    end
    // grd_k = B_k' lambda_{k+1} + dL/du_k, B_k = h [0 0; 0 0; 1 0; 0 1].
    grd = h * lambda(3:4, 2:T + 1) + h * cmdt;
endfunction

steps = bm_env_number("MVT_BENCH_STEPS", [50 200 1000]);
reps = bm_env_number("MVT_BENCH_REPS", 11);
min_time = bm_env_number("MVT_BENCH_MIN_TIME", 0.05);
solve_steps = bm_env_number("MVT_BENCH_SOLVE_STEPS", [50 200]);

bmc_names = ["bmc_L", "bmc_L_u", "bmc_L_x", "bmc_f", "bmc_f_u", "bmc_f_x", "bmc_phi", "bmc_phi_x"];
bn_link(bench_dir + "bench_model.c", bmc_names, "bmc");
bdc_names = bd_c_names();
bd_c_link(bench_dir + "../../demos");

function bn_register(names)
    mvt_setf_sc(names(1), names(2), names(3), names(4), names(5), names(6), names(7), names(8));
endfunction

version = getversion("scilab");
mprintf("mirvast native-model benchmark: N = 4, C = 2; Scilab %d.%d.%d; %s cores; medians of %d runs\n", ..
        version(1), version(2), version(3), unix_g("nproc"), reps);

results = [];
for it = 1:size(steps, "*")
    T = steps(it);
    [cmdt, init_etat, etatinf, etatsup, alpha, c, p] = bm_problem(T);

    // The three compute the same thing: check before timing.
    bn_register(bmc_names);
    [FI_n, grd_n, etat_n] = mvt_J_sc(cmdt, init_etat, etatinf, etatsup, alpha, c, p);
    bn_register(bm_names);
    [FI_s, grd_s, etat_s] = mvt_J_sc(cmdt, init_etat, etatinf, etatsup, alpha, c, p);
    [FI_h, grd_h, etat_h] = bm_J_inline(cmdt, init_etat, etatinf, etatsup, alpha, c, p);
    ns = max([bm_rel(FI_n, FI_s), bm_rel(grd_n, grd_s), bm_rel(etat_n, etat_s)]);
    hs = max([bm_rel(FI_h, FI_s), bm_rel(grd_h, grd_s), bm_rel(etat_h, etat_s)]);
    mprintf("T = %d: FI = %.15g; native against Scilab model %.1e, hand-written against Scilab model %.1e (largest relative difference of FI, grd, etat)\n", ..
            T, FI_s, ns, hs);
    if ns > 1e-13 | hs > 1e-12 then
        mprintf("bench_native: the three evaluations disagree: nothing to compare.\n");
        exit(1);
    end

    s_J = "[FI, grd, etat] = mvt_J_sc(cmdt, init_etat, etatinf, etatsup, alpha, c, p);";
    s_h = "[FI, grd, etat] = bm_J_inline(cmdt, init_etat, etatinf, etatsup, alpha, c, p);";
    bn_register(bmc_names);
    batch_n = bm_batch(s_J, min_time);
    bn_register(bm_names);
    batch_s = bm_batch(s_J, min_time);
    batch_h = bm_batch(s_h, min_time);
    tn = zeros(1, reps);
    ts = zeros(1, reps);
    th = zeros(1, reps);
    for r = 1:reps
        bn_register(bmc_names);
        tn(r) = bm_time(s_J, batch_n);
        bn_register(bm_names);
        ts(r) = bm_time(s_J, batch_s);
        th(r) = bm_time(s_h, batch_h);
    end
    n = median(tn);
    s = median(ts);
    hh = median(th);
    results = [results; T, n, s, hh];
    mprintf("        native %.4f ms (%.3f us per model call), Scilab model %.3f ms, hand-written %.3f ms;  s/n %.1f  h/n %.1f\n", ..
            1000 * n, 1e6 * n / (6 * T), 1000 * s, 1000 * hh, s / n, hh / n);
end
mvt_washup_sc();

mprintf("\n| T | (n) native model, ms | per model call, us | (s) Scilab model, ms | (h) hand-written Scilab, ms | s/n | h/n |\n");
mprintf("|---:|---:|---:|---:|---:|---:|---:|\n");
for it = 1:size(results, 1)
    x = results(it, :);
    mprintf("| %d | %.4f | %.3f | %.3f | %.3f | %.1f | %.1f |\n", x(1), 1000 * x(2), 1e6 * x(2) / (6 * x(1)), ..
            1000 * x(3), 1000 * x(4), x(3) / x(2), x(4) / x(2));
end

// The whole Bryson-Denham solve, l = 1/9, mvt_solve_sc's defaults but memory.
if or(solve_steps > 0) then
    mprintf("\n| T | model | cost | evaluations | time, s | Scilab / native |\n");
    mprintf("|---:|---|---:|---:|---:|---:|\n");
end
for T = solve_steps(solve_steps > 0)
    [x0, lo, hi, alpha, u0] = bd_problem(T, 1 / 9);
    bd_c_steps(T);
    // The same memory for both models (its default differs), so that the
    // two solves take the same steps.
    opts = struct("method", "al", "quiet", %t, "memory", 100);
    tic();
    [u_n, x_n, J_n, status_n, hist_n, info_n] = mvt_solve_sc(bdc_names, x0, lo, hi, alpha, u0, opts);
    t_n = toc();
    tic();
    [u_s, x_s, J_s, status_s, hist_s, info_s] = mvt_solve_sc(bd_names(T), x0, lo, hi, alpha, u0, opts);
    t_s = toc();
    if status_n <> "converged" | status_s <> "converged" | bm_rel(J_n, J_s) > 1e-10 | bm_rel(u_n, u_s) > 1e-8 then
        mprintf("bench_native: the Bryson-Denham solves disagree (%s, %s, cost %.15g against %.15g).\n", ..
                status_n, status_s, J_n, J_s);
        exit(1);
    end
    mprintf("| %d | C routines | %.8f | %d | %.3f | |\n", T, J_n, info_n.evaluations, t_n);
    mprintf("| %d | Scilab functions | %.8f | %d | %.3f | %.1f |\n", T, J_s, info_s.evaluations, t_s, t_s / t_n);
end
