// mvt_solve_sc against IPOPT, side by side in one run, on the discrete
// Bryson-Denham problem (T = 50, 100, 200) and the nonlinear problems of
// solve_models.sci (pendulum, Van der Pol, cart-pole, lane car, heated
// rod, fishing), with Scilab model functions and, when the host runs
// linked C routines as model functions, with the same models in C
// (solve_models.c, demos/bryson_denham_model.c; built with ilib_for_link,
// which needs gcc and make): the relative gap of each cost to the reference
// optimum (IPOPT, exact Hessian, tol 1e-12), the largest scaled violation,
// the iterations (mvt_solve_sc: of L-BFGS-B, summed over the outer
// iterations), the evaluations of the cost and gradient (IPOPT: of the
// objective) and the wall time, with the ratios to IPOPT's limited-memory
// mode.  Every model, Scilab and C, is first checked by mvt_check_sc.
//
//   MVT_SCILAB_LOADER=<build>/loader.sce MVT_IPOPT_BENCH=<build>/bench/solve/mvt_ipopt_bench \
//     bash tools/run-scilab.sh bench/solve/bench_solve.sce
//
// Environment: MVT_BENCH_REPS (timed repetitions of each solve, the median
// is shown; default 3); MVT_BENCH_SOLVE_PROBLEMS (the problems solved,
// names separated by spaces, default all of them: "bryson-denham
// pendulum vanderpol cart-pole lane-car heat fishing");
// MVT_BENCH_SOLVE_STEPS (the horizons of Bryson-Denham, default "50 100
// 200"); MVT_BENCH_SOLVE_VARIANTS (0: only the solvers' defaults, not
// optim and 20 pairs; default 1).  No time is
// judged: the script exits with 1 only when a solve cannot run, a model's
// derivatives fail mvt_check_sc, or a cost is more than 1e-4 away from the
// reference.

funcprot(0);
bench_dir = get_absolute_file_path("bench_solve.sce");
loader = getenv("MVT_SCILAB_LOADER", "");
ipopt = getenv("MVT_IPOPT_BENCH", "");
if loader == "" | ipopt == "" then
    mprintf("bench_solve: set MVT_SCILAB_LOADER and MVT_IPOPT_BENCH.\n");
    exit(1);
end
reps = evstr(getenv("MVT_BENCH_REPS", "3"));
selected = strsplit(stripblanks(getenv("MVT_BENCH_SOLVE_PROBLEMS", ..
    "bryson-denham pendulum vanderpol cart-pole lane-car heat fishing")), "/ +/")';
bd_steps = evstr(strsplit(stripblanks(getenv("MVT_BENCH_SOLVE_STEPS", "50 100 200")), "/ +/")');
variants_run = getenv("MVT_BENCH_SOLVE_VARIANTS", "1") <> "0";

function bs_fail(message)
    mprintf("bench_solve: %s\n", message);
    exit(1);
endfunction

// The IPOPT lines: problem, T, mode, cost, evaluations, iterations,
// seconds, status, active steps.
function [keys, values] = bs_ipopt(program, reps, selected)
    [out, status] = unix_g(program + " " + string(reps) + " " + strcat(selected, " "));
    if status <> 0 then
        bs_fail("the IPOPT benchmark failed: " + strcat(out, " "));
    end
    keys = [];
    values = [];
    for i = 2:size(out, "*")
        w = strsplit(stripblanks(out(i)), "/ +/");
        keys = [keys; w(1) + " " + w(2) + " " + w(3)];
        values = [values; evstr(w(4:9))'];
    end
endfunction

// Builds the C models (with ilib_for_link, in TMPDIR) and links them,
// when the host runs linked routines as model functions.
function native = bs_link_native(bench_dir)
    native = isdef("mvt_model_sc");
    if native then
        sm_c_link(bench_dir);
        bd_c_link(bench_dir + "../../demos");
    end
endfunction

// Checks the derivatives of the model names at the first controls u0
// moved off a little (at u0 itself a zero start has zero control terms).
function bs_check(label, names, x0, u0)
    report = mvt_check_sc(names, u0 + 0.1, x0, struct("quiet", %t));
    if ~report.ok then
        bs_fail(label + ": mvt_check_sc: " + strcat(report.message, " "));
    end
endfunction

// The sum of L-BFGS-B's iterations over the outer iterations.
function n = bs_inner(hist)
    n = sum(hist(:, 7));
endfunction

// A note for an IPOPT run that did not end with status 0.
function note = bs_status_note(status)
    note = "";
    if status <> 0 then
        note = msprintf("  (IPOPT status %d)", status);
    end
endfunction

function row = bs_lookup(keys, values, key)
    at = find(keys == key);
    if at == [] then
        bs_fail("no IPOPT line for " + key);
    end
    row = values(at, :);
endfunction

try
    exec(loader, -1);
    exec(bench_dir + "solve_models.sci", -1);
    exec(bench_dir + "../../demos/bryson_denham_model.sci", -1);

    [keys, values] = bs_ipopt(ipopt, reps, selected);
    native = bs_link_native(bench_dir);

    // Every model's derivatives, whether it is solved or not.
    [x0, lo, hi, alpha, u0] = bd_problem(50, 1 / 9);
    bs_check("bryson-denham", bd_names(), x0, u0);
    if native then
        bd_c_steps(50);
        bs_check("bryson-denham, C", bd_c_names(), x0, u0);
    end
    for name = sm_problem_names()
        [names, x0, lo, hi, alpha, u0] = sm_problem(name);
        bs_check(name, names, x0, u0);
        if native then
            bs_check(name + ", C", sm_c_names(name), x0, u0);
        end
    end

    // name, T, names, x0, bounds, alpha, u0, umin, umax, C names, and
    // whether the variants (optim, 20 pairs) run too: on the first five.
    problems = list();
    if or(selected == "bryson-denham") then
        for T = bd_steps
            [x0, lo, hi, alpha, u0] = bd_problem(T, 1 / 9);
            problems($ + 1) = list("bryson-denham", T, bd_names(), x0, lo, hi, alpha, u0, -%inf, %inf, ..
                bd_c_names(), variants_run);
        end
    end
    for name = sm_problem_names()
        if or(selected == name) then
            [names, x0, lo, hi, alpha, u0, umin, umax] = sm_problem(name);
            variants = variants_run & or(name == ["pendulum", "vanderpol"]);
            problems($ + 1) = list(name, size(u0, 2), names, x0, lo, hi, alpha, u0, umin, umax, ..
                sm_c_names(name), variants);
        end
    end
    // solver, options, native model
    // L-BFGS-B's memory (opts.memory, 100 by default) weighs setulb's own
    // m-by-m algebra against the evaluations that fewer pairs take.
    // solver, options, native model, a variant
    al = struct("method", "al");
    solvers = list(list("al", al, %f, %f), list("al optim", struct("method", "al", "inner", "optim"), %f, %t), ..
                   list("al, memory 20", struct("method", "al", "memory", 20), %f, %t), ..
                   list("ipm", struct("method", "ipm"), %f, %f));
    if native then
        solvers($ + 1) = list("al native", al, %t, %f);
        solvers($ + 1) = list("al native, memory 20", struct("method", "al", "memory", 20), %t, %t);
        solvers($ + 1) = list("ipm native", struct("method", "ipm"), %t, %f);
    end
    // Wall time of each solver over the problems it solves, beside IPOPT's
    // with its exact Hessian.
    solver_time = zeros(1, length(solvers));
    exact_time = 0;

    mprintf("%-14s %4s %-19s %16s %9s %9s %6s %6s %8s %7s %7s\n", "problem", "T", "solver", "cost", "gap", ..
        "violation", "iters", "evals", "seconds", "evals/", "time/");
    mprintf("%-14s %4s %-19s %16s %9s %9s %6s %6s %8s %7s %7s\n", "", "", "", "", "", "", "", "", "", "IPOPT-LM", "IPOPT-LM");
    totals = zeros(1, 3);
    for i = 1:length(problems)
        pb = problems(i);
        key = pb(1) + " " + string(pb(2)) + " ";
        reference = bs_lookup(keys, values, key + "reference");
        lm = bs_lookup(keys, values, key + "limited-memory");
        J_ref = reference(1);
        if reference(5) <> 0 then
            bs_fail(msprintf("%s: the reference solve ended with IPOPT status %d", key, reference(5)));
        end
        mprintf("%s %d: %d of %d steps with an active state bound at the reference\n", pb(1), pb(2), reference(6), pb(2));
        if pb(1) == "bryson-denham" then
            bd_problem(pb(2), 1 / 9);      // the model reads its step from bd_h
            if native then
                bd_c_steps(pb(2));          // and the C one from its own h
            end
        end
        for s = 1:length(solvers)
            sv = solvers(s);
            if sv(4) & ~pb(12) then
                continue;
            end
            opts = sv(2);
            opts.quiet = %t;
            opts.umin = pb(9);
            opts.umax = pb(10);
            times = [];
            for r = 1:reps
                tic();
                names = pb(3);
                if sv(3) then
                    names = pb(11);
                end
                [u, x, J, status, hist, info] = mvt_solve_sc(names, pb(4), pb(5), pb(6), pb(7), pb(8), opts);
                times = [times, toc()];
            end
            elapsed = median(times);
            gap = abs(J - J_ref) / abs(J_ref);
            if gap > 1e-4 then
                bs_fail(msprintf("%s with %s: cost %.12g, reference %.12g (%s)", key, sv(1), J, J_ref, info.message));
            end
            if info.method == "ipm" then
                iterations = info.iterations;
            else
                iterations = bs_inner(hist);
            end
            if status <> "converged" then
                mprintf("%s with %s: %s\n", key, sv(1), info.message);
            end
            mprintf("%-14s %4d %-19s %16.12f %9.2e %9.2e %6d %6d %8.3f %7.1f %7.1f\n", pb(1), pb(2), sv(1), J, gap, ..
                info.violation, iterations, info.evaluations, elapsed, info.evaluations / lm(2), elapsed / lm(4));
            solver_time(s) = solver_time(s) + elapsed;
            if s == 1 then
                totals = totals + [info.evaluations, lm(2), elapsed / lm(4)];
            end
        end
        exact_time = exact_time + bs_lookup(keys, values, key + "exact")(4);
        for mode = ["exact", "limited-memory"]
            row = bs_lookup(keys, values, key + mode);
            mprintf("%-14s %4d %-19s %16.12f %9.2e %9s %6d %6d %8.3f %7.1f %7.1f%s\n", pb(1), pb(2), "IPOPT " + mode, ..
                row(1), abs(row(1) - J_ref) / abs(J_ref), "-", row(3), row(2), row(4), row(2) / lm(2), row(4) / lm(4), ..
                bs_status_note(row(5)));
        end
    end
    mprintf("evaluations, all problems solved: mvt_solve_sc %d, IPOPT limited-memory %d (ratio %.1f)\n", totals(1), ..
        totals(2), totals(1) / totals(2));
    mprintf("wall time, all problems solved (IPOPT exact %.3f s):\n", exact_time);
    for s = 1:length(solvers)
        if ~solvers(s)(4) then
            mprintf("  %-19s %8.3f s  %6.2f x IPOPT exact\n", solvers(s)(1), solver_time(s), solver_time(s) / exact_time);
        end
    end
catch
    bs_fail(strcat(lasterror(), " "));
end
exit(0);
