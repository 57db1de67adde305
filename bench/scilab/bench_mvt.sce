// What one evaluation of the cost and its gradient costs in Scilab, against
// the alternatives, for a nonlinear model with N = 4 states, C = 2 controls
// and T in {50, 200, 1000} steps, all measured in this one run:
//
//   (a) floor: the eight model functions called 6*T times from a bare
//       Scilab loop, with the arguments the library hands them;
//   (b) one mvt_J_sc;
//   (c) the pure-Scilab cost and adjoint gradient, mvt_J_ref
//       (mvt_reference.sci);
//   (d) the gradient by numderivative of a pure-Scilab cost.
//
// Every figure is the median of repeated runs; the ratios b/a, c/b and d/b
// are formed from the medians, a, b and c timed in turn at each repetition,
// d/b from runs of b made right before each run of d.  No time is judged;
// the script stops with exit code 1 only when the four do not compute the
// same cost and gradient.
//
//   MVT_SCILAB_LOADER=<build>/loader.sce bash tools/run-scilab.sh bench/scilab/bench_mvt.sce
//
// Environment: MVT_BENCH_STEPS (default "50 200 1000"), MVT_BENCH_REPS
// (repetitions of a, b, c; default 11), MVT_BENCH_REPS_D (repetitions of d
// at each T; default "5 3 1"), MVT_BENCH_MIN_TIME (seconds that one timed
// batch of a, b or c lasts at least; default 0.05).

funcprot(0);
bench_loader = getenv("MVT_SCILAB_LOADER", "");
if bench_loader == "" then
    mprintf("bench_mvt: set MVT_SCILAB_LOADER to the loader.sce of a build.\n");
    exit(1);
end
exec(bench_loader, -1);
exec(get_absolute_file_path("bench_mvt.sce") + "mvt_reference.sci", -1);
exec(get_absolute_file_path("bench_mvt.sce") + "bench_support.sci", -1);

// ---------------------------------------------------------------------------
// (a) The floor: the 6*T calls the library makes, in its order, with its
// arguments (the control and state of the step and the step index from 0),
// from a bare loop.

function bm_floor(cmdt, etat)
    T = size(cmdt, 2);
    for k = 1:T
        y = bm_f(cmdt(:, k), etat(:, k), k - 1);
    end
    for k = 1:T
        y = bm_L(cmdt(:, k), etat(:, k), k - 1);
    end
    y = bm_phi(etat(:, T + 1), T);
    y = bm_phi_etat(etat(:, T + 1), T);
    for k = T:-1:2
        y = bm_L_etat(cmdt(:, k), etat(:, k), k - 1);
        y = bm_f_etat(cmdt(:, k), etat(:, k), k - 1);
    end
    for k = 1:T
        y = bm_f_cmd(cmdt(:, k), etat(:, k), k - 1);
        y = bm_L_cmd(cmdt(:, k), etat(:, k), k - 1);
    end
endfunction

// (d) The penalised cost alone, in pure Scilab as a user would write it for
// finite differences: 2*T + 1 model calls.  u holds the C*T controls.
function FI = bm_cost(u, init_etat, etatinf, etatsup, alpha, c, p)
    N = size(init_etat, 1);
    cmdt = matrix(u, 2, -1);
    T = size(cmdt, 2);
    etat = mvt_ref_simulate(bm_f, cmdt, init_etat);
    a = alpha(:) * ones(1, T + 1);
    d = (etat - etatsup) ./ a + (p(1:N) / c) * ones(1, T + 1);
    e = (etatinf - etat) ./ a + (p(N+1:2*N) / c) * ones(1, T + 1);
    FI = 0;
    for k = 1:T
        FI = FI + bm_L(cmdt(:, k), etat(:, k), k - 1);
    end
    FI = FI + bm_phi(etat(:, T + 1), T) + (c / 2) * sum(max(d, 0).^2 + max(e, 0).^2);
endfunction

steps = bm_env_number("MVT_BENCH_STEPS", [50 200 1000]);
reps = bm_env_number("MVT_BENCH_REPS", 11);
reps_d = bm_env_number("MVT_BENCH_REPS_D", [5 3 1]);
min_time = bm_env_number("MVT_BENCH_MIN_TIME", 0.05);
if size(reps_d, "*") < size(steps, "*") then
    reps_d = [reps_d, reps_d($) * ones(1, size(steps, "*") - size(reps_d, "*"))];
end

cores = unix_g("nproc");
version = getversion("scilab");
mprintf("mirvast benchmark: N = 4, C = 2; Scilab %d.%d.%d; %s cores; medians of %d runs (d: %s)\n", ..
        version(1), version(2), version(3), cores, reps, strcat(string(reps_d), " "));

mvt_setf_sc(bm_names(1), bm_names(2), bm_names(3), bm_names(4), bm_names(5), bm_names(6), bm_names(7), bm_names(8));
mvt_setf_ref(bm_names(1), bm_names(2), bm_names(3), bm_names(4), bm_names(5), bm_names(6), bm_names(7), bm_names(8));

results = [];
for it = 1:size(steps, "*")
    T = steps(it);
    [cmdt, init_etat, etatinf, etatsup, alpha, c, p] = bm_problem(T);

    // The four compute the same thing: check before timing.
    [FI, grd, etat] = mvt_J_sc(cmdt, init_etat, etatinf, etatsup, alpha, c, p);
    [FI_ref, grd_ref, etat_ref] = mvt_J_ref(cmdt, init_etat, etatinf, etatsup, alpha, c, p);
    FI_cost = bm_cost(cmdt(:), init_etat, etatinf, etatsup, alpha, c, p);
    mprintf("T = %d: FI = %.15g; mvt_J_ref differs by %.1e (FI), %.1e (grd), %.1e (etat); cost alone by %.1e\n", ..
            T, FI, bm_rel(FI_ref, FI), bm_rel(grd_ref, grd), bm_rel(etat_ref, etat), bm_rel(FI_cost, FI));
    if max([bm_rel(FI_ref, FI), bm_rel(grd_ref, grd), bm_rel(etat_ref, etat), bm_rel(FI_cost, FI)]) > 1e-10 then
        mprintf("bench_mvt: mvt_J_sc, mvt_J_ref and the cost alone disagree: nothing to compare.\n");
        exit(1);
    end

    cost = list(bm_cost, init_etat, etatinf, etatsup, alpha, c, p);
    s_a = "bm_floor(cmdt, etat);";
    s_b = "[FI, grd, etat] = mvt_J_sc(cmdt, init_etat, etatinf, etatsup, alpha, c, p);";
    s_c = "[FI_ref, grd_ref, etat_ref] = mvt_J_ref(cmdt, init_etat, etatinf, etatsup, alpha, c, p);";
    batch_a = bm_batch(s_a, min_time);
    batch_b = bm_batch(s_b, min_time);
    batch_c = bm_batch(s_c, min_time);

    ta = zeros(1, reps);
    tb = zeros(1, reps);
    tc = zeros(1, reps);
    for r = 1:reps
        ta(r) = bm_time(s_a, batch_a);
        tb(r) = bm_time(s_b, batch_b);
        tc(r) = bm_time(s_c, batch_c);
    end
    // d runs far longer than b: each run of d is paired with a run of b
    // right before it, so that d/b compares runs made under the same load.
    td = zeros(1, reps_d(it));
    tb_d = zeros(1, reps_d(it));
    for r = 1:reps_d(it)
        tb_d(r) = bm_time(s_b, batch_b);
        tic();
        grd_num = numderivative(cost, cmdt(:));
        td(r) = toc();
    end
    mprintf("        the numderivative gradient differs by %.1e\n", bm_rel(matrix(grd_num, 2, -1), grd));
    if bm_rel(matrix(grd_num, 2, -1), grd) > 1e-4 then
        mprintf("bench_mvt: numderivative and mvt_J_sc disagree: nothing to compare.\n");
        exit(1);
    end

    a = median(ta);
    b = median(tb);
    cc = median(tc);
    d = median(td);
    d_b = d / median(tb_d);
    results = [results; T, a, b, cc, d, d_b];
    mprintf("        a %.3f ms, b %.3f ms, c %.3f ms, d %.1f ms;  b/a %.3f  c/b %.3f  d/b %.0f\n", ..
            1000 * a, 1000 * b, 1000 * cc, 1000 * d, b / a, cc / b, d_b);
end
mvt_washup_sc();

mprintf("\n| T | (a) floor, ms | (b) mvt_J_sc, ms | (c) pure Scilab, ms | (d) numderivative, ms | b/a | c/b | d/b |\n");
mprintf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
for it = 1:size(results, 1)
    x = results(it, :);
    mprintf("| %d | %.3f | %.3f | %.3f | %.1f | %.3f | %.3f | %.0f |\n", x(1), 1000 * x(2), ..
            1000 * x(3), 1000 * x(4), 1000 * x(5), x(3) / x(2), x(4) / x(3), x(6));
end
