// What mvt_J_sc with the model as C routines costs beyond plain C, and
// what a request costs whatever its size, all measured in this one run:
//
//   (floor) fl_J of floor_model.c: the same evaluation (trajectory,
//           penalised cost, adjoint gradient) as a plain C program calling
//           the same routines on its own arrays, run reps times in one call
//           so that Scilab's call of it does not count;
//   (J)     one mvt_J_sc with those routines registered (flc_*), in a bare
//           Scilab loop;
//
// at N = 4, C = 2 and N = 50, C = 2 for T = 1000, and at T = 1 for the
// fixed cost of a request: the time of mvt_J_sc at T = 1 less its one step
// (the time per step at T = 1000).  For scale, the same loop calling
// mvt_failure_sc, a gateway of ours that takes no input: what Scilab
// itself costs for a call of a built-in function.  The floor and mvt_J_sc
// must give the same bits (FI, grd, etat), checked before timing; the
// script stops with exit code 1 when they differ, never on a time.
// Figures are medians of repeated runs, the two timed in turn at each
// repetition.
//
//   MVT_SCILAB_LOADER=<build>/loader.sce bash tools/run-scilab.sh bench/scilab/bench_floor.sce
//
// Environment: MVT_BENCH_STEPS (default 1000), MVT_BENCH_REPS (default 11),
// MVT_BENCH_MIN_TIME (default 0.05).  Needs gcc and make.

funcprot(0);
bench_loader = getenv("MVT_SCILAB_LOADER", "");
if bench_loader == "" then
    mprintf("bench_floor: set MVT_SCILAB_LOADER to the loader.sce of a build.\n");
    exit(1);
end
exec(bench_loader, -1);
bench_dir = get_absolute_file_path("bench_floor.sce");
exec(bench_dir + "bench_support.sci", -1);

flc_names = ["flc_L", "flc_L_u", "flc_L_x", "flc_f", "flc_f_u", "flc_f_x", "flc_phi", "flc_phi_x"];
folder = TMPDIR + "/flc";
mkdir(folder);
copyfile(bench_dir + "floor_model.c", folder);
here = pwd();
cd(folder);
ilib_verbose(0);
ilib_for_link([flc_names, "fl_J"], "floor_model.c", [], "c", "", "loader.sce", "flc");
exec(folder + "/loader.sce", -1);
cd(here);
mvt_setf_sc(flc_names(1), flc_names(2), flc_names(3), flc_names(4), flc_names(5), ..
            flc_names(6), flc_names(7), flc_names(8));

// A problem of N states, C controls and T steps with bounds crossed at
// some steps.
function [u, x0, lo, hi, alpha, c, p] = fl_problem(N, C, T)
    u = 0.3 * sin(0.05 * (1:C)' * (1:T));
    x0 = 0.5 * cos(1:N)';
    hi = 0.4 * ones(N, T + 1);
    lo = -hi;
    alpha = ones(N, 1);
    c = 10;
    p = zeros(2 * N, 1);
endfunction

function [FI, grd, etat] = fl_floor(u, x0, lo, hi, alpha, c, p, reps)
    [N, C, T] = (size(x0, 1), size(u, 1), size(u, 2));
    [FI, grd, etat] = call("fl_J", N, 1, "i", C, 2, "i", T, 3, "i", u, 4, "d", x0, 5, "d", ..
                           lo, 6, "d", hi, 7, "d", alpha, 8, "d", c, 9, "d", p, 10, "d", reps, 11, "i", ..
                           "out", [1, 1], 12, "d", [C, T], 13, "d", [N, T + 1], 14, "d");
endfunction

// Seconds per run of kind: "floor", batch evaluations in one call of the
// floor; "J", batch calls of mvt_J_sc in a bare loop; "call", batch calls
// of mvt_failure_sc.
function t = fl_time(kind, batch, u, x0, lo, hi, alpha, c, p)
    select kind
    case "floor" then
        tic();
        fl_floor(u, x0, lo, hi, alpha, c, p, batch);
        t = toc() / batch;
    case "J" then
        tic();
        for i = 1:batch
            [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
        end
        t = toc() / batch;
    else
        tic();
        for i = 1:batch
            m = mvt_failure_sc();
        end
        t = toc() / batch;
    end
endfunction

// The batch of kind whose run lasts at least min_time.
function batch = fl_batch(kind, min_time, u, x0, lo, hi, alpha, c, p)
    batch = 1;
    while batch < 2^20 & fl_time(kind, batch, u, x0, lo, hi, alpha, c, p) * batch < min_time
        batch = 2 * batch;
    end
endfunction

steps = bm_env_number("MVT_BENCH_STEPS", 1000);
reps = bm_env_number("MVT_BENCH_REPS", 11);
min_time = bm_env_number("MVT_BENCH_MIN_TIME", 0.05);
version = getversion("scilab");
mprintf("mirvast floor benchmark: mvt_J_sc with C routines against plain C; Scilab %d.%d.%d; %s cores; medians of %d runs\n", ..
        version(1), version(2), version(3), unix_g("nproc"), reps);

// Times floor and mvt_J_sc at one size, in turn at each repetition, once
// their results are known to be the same bits.
function [t_floor, t_J] = fl_measure(N, C, T, reps, min_time)
    [u, x0, lo, hi, alpha, c, p] = fl_problem(N, C, T);
    [FI_f, grd_f, etat_f] = fl_floor(u, x0, lo, hi, alpha, c, p, 1);
    [FI_J, grd_J, etat_J] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
    if or([FI_f; grd_f(:); etat_f(:)] <> [FI_J; grd_J(:); etat_J(:)]) then
        mprintf("bench_floor: N = %d, C = %d, T = %d: mvt_J_sc and the floor differ (FI %.17g against %.17g).\n", ..
                N, C, T, FI_J, FI_f);
        exit(1);
    end
    batch_f = fl_batch("floor", min_time, u, x0, lo, hi, alpha, c, p);
    batch_J = fl_batch("J", min_time, u, x0, lo, hi, alpha, c, p);
    tf = zeros(1, reps);
    tJ = zeros(1, reps);
    for r = 1:reps
        tf(r) = fl_time("floor", batch_f, u, x0, lo, hi, alpha, c, p);
        tJ(r) = fl_time("J", batch_J, u, x0, lo, hi, alpha, c, p);
    end
    t_floor = median(tf);
    t_J = median(tJ);
endfunction

mprintf("\n| N | C | T | floor, ms | mvt_J_sc, ms | per model call beyond the floor, ns | mvt_J_sc / floor |\n");
mprintf("|---:|---:|---:|---:|---:|---:|---:|\n");
for size_case = list([4, 2], [50, 2])
    [N, C] = (size_case(1), size_case(2));
    [t_floor, t_J] = fl_measure(N, C, steps, reps, min_time);
    mprintf("| %d | %d | %d | %.4f | %.4f | %.1f | %.2f |\n", N, C, steps, 1000 * t_floor, 1000 * t_J, ..
            1e9 * (t_J - t_floor) / (6 * steps), t_J / t_floor);
    if N == 4 then
        per_step = t_J / steps;
    end
end

[t_floor_1, t_J_1] = fl_measure(4, 2, 1, reps, min_time);
batch_c = fl_batch("call", min_time, [], [], [], [], [], [], []);
tc = zeros(1, reps);
for r = 1:reps
    tc(r) = fl_time("call", batch_c, [], [], [], [], [], [], []);
end
mvt_washup_sc();
mprintf("\nFixed cost of a request (N = 4, C = 2, T = 1): mvt_J_sc %.2f us, less one step: %.2f us; a call of mvt_failure_sc (no inputs) %.2f us\n", ..
        1e6 * t_J_1, 1e6 * (t_J_1 - per_step), 1e6 * median(tc));
