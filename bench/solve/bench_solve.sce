// mvt_solve_sc against IPOPT, side by side in one run, on the discrete
// Bryson-Denham problem (T = 50, 100, 200) and the nonlinear problems of
// solve_models.sci (pendulum, Van der Pol, cart-pole, lane car, heated
// rod, fishing), with Scilab model functions and, when the host runs
// linked C routines as model functions, with the same models in C
// (solve_models.c, demos/bryson_denham_model.c; built with ilib_for_link,
// which needs gcc and make), and with the vectorized Scilab models
// (vectorized_models.sci, opts.vectorized = %t; "ipm" only, since "al"
// evaluates through the library one step at a time): the relative gap
// of each cost to the reference optimum (IPOPT, exact Hessian, tol
// 1e-12), the largest scaled violation,
// the iterations (mvt_solve_sc: of L-BFGS-B, summed over the outer
// iterations), the evaluations of the cost and gradient (IPOPT: of the
// objective) and the wall time, with the ratios to IPOPT's limited-memory
// mode; then the vectorized runs beside the per-step, C and IPOPT ones
// (iterations, seconds and their ratios); then "ipm" with only L, f and
// phi of the per-step and of the vectorized models (the derivatives
// derived by mvt_derive_sc) beside the hand-written ones: iterations,
// seconds, their ratios and the relative gap of the costs.  Every model,
// Scilab, C and
// vectorized, is first checked by mvt_check_sc, and every vectorized
// function against its per-step twin, column by column (smv_compare).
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
// optim and 20 pairs, nor "ipm" with each Hessian mode; default 1);
// MVT_BENCH_SOLVE_METHODS (the methods run, "al" and/or "ipm" separated
// by spaces, default "al ipm": "ipm" alone skips the augmented
// Lagrangian's runs, which take minutes on fishing).  No
// time is judged: the script exits with 1 only when a solve cannot run, a
// model's derivatives fail mvt_check_sc, a vectorized function disagrees
// with its per-step twin, or a cost of a solver at its defaults, or of the
// augmented Lagrangian's variants, is more than 1e-4 away from the
// reference (a Hessian mode chosen by hand is only reported).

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
methods_run = strsplit(stripblanks(getenv("MVT_BENCH_SOLVE_METHODS", "al ipm")), "/ +/")';
if ~and(methods_run == "al" | methods_run == "ipm") then
    mprintf("bench_solve: MVT_BENCH_SOLVE_METHODS: ""al"" and/or ""ipm"" expected.\n");
    exit(1);
end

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
// moved off a little (at u0 itself a zero start has zero control terms);
// a vectorized model in mvt_check_sc's vectorized form where it has one,
// one step at a time otherwise (which the vectorized form serves too).
function bs_check(label, names, x0, u0, vectorized)
    opts = struct("quiet", %t);
    if vectorized & isfield(mvt_check_defaults(), "vectorized") then
        opts.vectorized = %t;
    end
    report = mvt_check_sc(names, u0 + 0.1, x0, opts);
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

// The index of the solver called label in solvers, 0 if none.
function at = bs_solver(solvers, label)
    at = 0;
    for s = 1:length(solvers)
        if solvers(s)(1) == label then
            at = s;
        end
    end
endfunction

// "iters, seconds" of problem i and solver s from the tables it and sec,
// "-" where it did not run.
function text = bs_cell(it, sec, i, s)
    text = "-";
    if s > 0 then
        if ~isnan(sec(i, s)) then
            text = msprintf("%d, %.3f", it(i, s), sec(i, s));
        end
    end
endfunction

// The ratio a / b of the entries (i, s) and (i, t) of the table v, NaN
// where one did not run.
function r = bs_ratio(v, i, s, t)
    r = %nan;
    if s > 0 & t > 0 then
        r = v(i, s) / v(i, t);
    end
endfunction

// The vectorized runs beside the others, one line per problem: "ipm"
// with Scilab functions per step, vectorized and as C routines (its
// iterations, seconds and Hessian mode), IPOPT with its exact Hessian,
// and the ratios of the vectorized run's time to the others' and of its
// iterations to C's and IPOPT's; then, when they ran, each Hessian mode
// per step and vectorized.  it, sec, hessian: the runs of problem i and
// solver s; exact: IPOPT exact's iterations and seconds of problem i.
function bs_vectorized_table(problems, solvers, it, sec, hessian, exact)
    step = bs_solver(solvers, "ipm");
    vec = bs_solver(solvers, "ipm vectorized");
    c = bs_solver(solvers, "ipm native");
    mprintf("\nvectorized Scilab models (opts.vectorized = %%t) against one step per call, C routines and IPOPT exact:\n");
    mprintf("%-14s %4s %-24s %-24s %-14s %-14s %7s %7s %7s %7s %7s\n", "problem", "T", "ipm: iters, s (hessian)", ..
        "vectorized: iters, s", "C: iters, s", "IPOPT exact", "vec/", "vec/C", "vec/", "iters", "iters");
    mprintf("%-14s %4s %-24s %-24s %-14s %-14s %7s %7s %7s %7s %7s\n", "", "", "", "", "", "iters, s", "step", "time", ..
        "IPOPT", "vec/C", "vec/IPOPT");
    totals = zeros(1, 4);
    for i = 1:length(problems)
        pb = problems(i);
        cells = [bs_cell(it, sec, i, step) + " (" + hessian(i, step) + ")", ..
                 bs_cell(it, sec, i, vec) + " (" + hessian(i, vec) + ")", bs_cell(it, sec, i, c), ..
                 msprintf("%d, %.3f", exact(i, 1), exact(i, 2))];
        vec_time = sec(i, vec);
        mprintf("%-14s %4d %-24s %-24s %-14s %-14s %7.2f %7.2f %7.2f %7.2f %7.2f\n", pb(1), pb(2), cells(1), cells(2), ..
            cells(3), cells(4), bs_ratio(sec, i, vec, step), bs_ratio(sec, i, vec, c), vec_time / exact(i, 2), ..
            bs_ratio(it, i, vec, c), it(i, vec) / exact(i, 1));
        c_time = %nan;
        if c > 0 then
            c_time = sec(i, c);
        end
        totals = totals + [sec(i, step), vec_time, c_time, exact(i, 2)];
    end
    mprintf("%-14s %4s %-24s %-24s %-14s %-14s %7.2f %7.2f %7.2f\n", "all", "", msprintf("%.3f s", totals(1)), ..
        msprintf("%.3f s", totals(2)), msprintf("%.3f s", totals(3)), msprintf("%.3f s", totals(4)), ..
        totals(2) / totals(1), totals(2) / totals(3), totals(2) / totals(4));
    if or(~isnan(sec(:, bs_solver(solvers, "ipm vectorized, bfgs")))) then
        mprintf("\neach Hessian mode, one step per call and vectorized (iters, s):\n");
        mprintf("%-14s %4s %-18s %-18s %7s %-18s %-18s %7s\n", "problem", "T", "differences", "vectorized", "vec/", ..
            "bfgs", "vectorized", "vec/");
        mprintf("%-14s %4s %-18s %-18s %7s %-18s %-18s %7s\n", "", "", "one step", "", "step", "one step", "", "step");
        for i = 1:length(problems)
            pb = problems(i);
            line = msprintf("%-14s %4d", pb(1), pb(2));
            for mode = ["differences", "bfgs"]
                a = bs_solver(solvers, "ipm, " + mode);
                b = bs_solver(solvers, "ipm vectorized, " + mode);
                line = line + msprintf(" %-18s %-18s %7.2f", bs_cell(it, sec, i, a), bs_cell(it, sec, i, b), ..
                    bs_ratio(sec, i, b, a));
            end
            mprintf("%s\n", line);
        end
    end
endfunction

// L, f and phi of the eight entries names (a row of strings or a list):
// the three-function names whose derivatives mvt_derive_sc derives.
function three = bs_three(names)
    if type(names) == 15 then
        three = list(names(1), names(4), names(7));
    else
        three = names([1, 4, 7]);
    end
endfunction

// The roles of info.derived not derived by the complex step, as
// " role by method", "" when none.
function note = bs_fallback(derived)
    note = "";
    roles = fieldnames(derived);
    for r = 1:size(roles, "*")
        if derived(roles(r)) <> "complex step" then
            note = note + " " + roles(r) + " by " + derived(roles(r));
        end
    end
endfunction

// The three-function runs beside the hand-written ones, one line per
// problem and form (per step, vectorized): iterations and seconds of
// each, the iterations' ratio, |J - J_hand| / |J_hand|, the time ratio,
// the Hessian modes they ended with (hand-written, derived) and the
// roles not derived by the complex step; then a line "all" (the
// iterations and times summed, the largest cost gap).  it, sec, cost,
// hessian, notes: the runs of problem i and solver s.
function bs_derived_table(problems, solvers, it, sec, cost, hessian, notes)
    pairs = ["ipm", "ipm derived"; "ipm vectorized", "ipm vectorized derived"];
    mprintf("\nL, f and phi alone (derivatives by mvt_derive_sc) against the hand-written derivatives, ""ipm"":\n");
    mprintf("%-14s %4s %-6s %-16s %-16s %7s %9s %7s %-44s %s\n", "problem", "T", "form", "hand: iters, s", ..
        "derived: iters, s", "iters/", "|dJ|/|J|", "time/", "hessian: hand, derived", "fallback");
    mprintf("%-14s %4s %-6s %-16s %-16s %7s %9s %7s\n", "", "", "", "", "", "hand", "", "hand");
    totals = zeros(2, 4);
    worst = zeros(2, 1);
    forms = ["step", "vec"];
    for i = 1:length(problems)
        pb = problems(i);
        for f = 1:2
            a = bs_solver(solvers, pairs(f, 1));
            b = bs_solver(solvers, pairs(f, 2));
            if a == 0 | b == 0 then
                continue;
            end
            if isnan(sec(i, a)) | isnan(sec(i, b)) then
                continue;
            end
            gap = abs(cost(i, b) - cost(i, a)) / abs(cost(i, a));
            worst(f) = max(worst(f), gap);
            totals(f, :) = totals(f, :) + [it(i, a), sec(i, a), it(i, b), sec(i, b)];
            note = notes(i, b);
            if note == "" then
                note = "-";
            end
            mprintf("%-14s %4d %-6s %-16s %-16s %7.3f %9.2e %7.2f %-44s %s\n", pb(1), pb(2), forms(f), ..
                bs_cell(it, sec, i, a), bs_cell(it, sec, i, b), bs_ratio(it, i, b, a), gap, bs_ratio(sec, i, b, a), ..
                hessian(i, a) + ", " + hessian(i, b), note);
        end
    end
    for f = 1:2
        if totals(f, 1) > 0 then
            mprintf("%-14s %4s %-6s %-16s %-16s %7.3f %9.2e %7.2f\n", "all", "", forms(f), ..
                msprintf("%d, %.3f", totals(f, 1), totals(f, 2)), msprintf("%d, %.3f", totals(f, 3), totals(f, 4)), ..
                totals(f, 3) / totals(f, 1), worst(f), totals(f, 4) / totals(f, 2));
        end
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
    exec(bench_dir + "vectorized_models.sci", -1);

    // The vectorized models against the per-step ones, before anything.
    failures = smv_compare_all(7);
    if failures <> [] then
        bs_fail(strcat(failures, "; "));
    end

    [keys, values] = bs_ipopt(ipopt, reps, selected);
    native = bs_link_native(bench_dir);

    // Every model's derivatives, whether it is solved or not.
    [x0, lo, hi, alpha, u0] = bd_problem(50, 1 / 9);
    bs_check("bryson-denham", bd_names(50), x0, u0, %f);
    bs_check("bryson-denham, vectorized", smv_names("bryson-denham", 50), x0, u0, %t);
    if native then
        bd_c_steps(50);
        bs_check("bryson-denham, C", bd_c_names(), x0, u0, %f);
    end
    for name = sm_problem_names()
        [names, x0, lo, hi, alpha, u0] = sm_problem(name);
        bs_check(name, names, x0, u0, %f);
        bs_check(name + ", vectorized", smv_names(name), x0, u0, %t);
        if native then
            bs_check(name + ", C", sm_c_names(name), x0, u0, %f);
        end
    end

    // name, T, names, x0, bounds, alpha, u0, umin, umax, C names,
    // whether the variants of "al" (optim, 20 pairs) run too (on the first
    // five) and the vectorized names.
    problems = list();
    if or(selected == "bryson-denham") then
        for T = bd_steps
            [x0, lo, hi, alpha, u0] = bd_problem(T, 1 / 9);
            problems($ + 1) = list("bryson-denham", T, bd_names(T), x0, lo, hi, alpha, u0, -%inf, %inf, ..
                bd_c_names(), variants_run, smv_names("bryson-denham", T));
        end
    end
    for name = sm_problem_names()
        if or(selected == name) then
            [names, x0, lo, hi, alpha, u0, umin, umax] = sm_problem(name);
            variants = variants_run & or(name == ["pendulum", "vanderpol"]);
            problems($ + 1) = list(name, size(u0, 2), names, x0, lo, hi, alpha, u0, umin, umax, ..
                sm_c_names(name), variants, smv_names(name));
        end
    end
    // L-BFGS-B's memory (opts.memory, 100 by default) weighs setulb's own
    // m-by-m algebra against the evaluations that fewer pairs take.
    // solver, options, model ("scilab", "c", "vectorized", or "scilab
    // derived" and "vectorized derived": L, f and phi alone), variant (""
    // the defaults, "al" where the problem runs them, "hessian" when the
    // variants run): each Hessian mode of "ipm" with Scilab functions, per
    // step and vectorized.
    al = struct("method", "al");
    ipm = struct("method", "ipm");
    vec = struct("method", "ipm", "vectorized", %t);
    solvers = list(list("al", al, "scilab", ""), ..
                   list("al optim", struct("method", "al", "inner", "optim"), "scilab", "al"), ..
                   list("al, memory 20", struct("method", "al", "memory", 20), "scilab", "al"), ..
                   list("ipm", ipm, "scilab", ""), list("ipm vectorized", vec, "vectorized", ""), ..
                   list("ipm derived", ipm, "scilab derived", ""), ..
                   list("ipm vectorized derived", vec, "vectorized derived", ""));
    for mode = ["differences", "bfgs"]
        ipm.hessian = mode;
        vec.hessian = mode;
        solvers($ + 1) = list("ipm, " + mode, ipm, "scilab", "hessian");
        solvers($ + 1) = list("ipm vectorized, " + mode, vec, "vectorized", "hessian");
    end
    if native then
        solvers($ + 1) = list("al native", al, "c", "");
        solvers($ + 1) = list("al native, memory 20", struct("method", "al", "memory", 20), "c", "al");
        solvers($ + 1) = list("ipm native", struct("method", "ipm"), "c", "");
    end
    // Iterations, seconds and the Hessian mode of each problem and solver
    // (NaN: not run), and IPOPT exact's iterations and seconds.
    run_iters = %nan * ones(length(problems), length(solvers));
    run_secs = run_iters;
    run_hessian = emptystr(length(problems), length(solvers));
    run_cost = run_iters;
    run_fallback = run_hessian;
    exact_runs = zeros(length(problems), 2);
    // Wall time of each solver over the problems it solves, beside IPOPT's
    // with its exact Hessian.
    solver_time = zeros(1, length(solvers));
    exact_time = 0;

    mprintf("%-14s %4s %-28s %16s %9s %9s %6s %6s %8s %7s %7s\n", "problem", "T", "solver", "cost", "gap", ..
        "violation", "iters", "evals", "seconds", "evals/", "time/");
    mprintf("%-14s %4s %-28s %16s %9s %9s %6s %6s %8s %7s %7s\n", "", "", "", "", "", "", "", "", "", "IPOPT-LM", "IPOPT-LM");
    totals = zeros(1, 3);
    // The solver whose evaluations are summed: the first that runs.
    first = 0;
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
        if pb(1) == "bryson-denham" & native then
            bd_c_steps(pb(2));              // the C model reads its step from its own h
        end
        for s = 1:length(solvers)
            sv = solvers(s);
            if (sv(4) == "al" & ~pb(12)) | (sv(4) == "hessian" & ~variants_run) | ~or(methods_run == sv(2).method) then
                continue;
            end
            if first == 0 then
                first = s;
            end
            opts = sv(2);
            opts.quiet = %t;
            opts.umin = pb(9);
            opts.umax = pb(10);
            times = [];
            for r = 1:reps
                tic();
                names = pb(3);
                if sv(3) == "c" then
                    names = pb(11);
                elseif sv(3) == "vectorized" then
                    names = pb(13);
                elseif sv(3) == "scilab derived" then
                    names = bs_three(pb(3));
                elseif sv(3) == "vectorized derived" then
                    names = bs_three(pb(13));
                end
                [u, x, J, status, hist, info] = mvt_solve_sc(names, pb(4), pb(5), pb(6), pb(7), pb(8), opts);
                times = [times, toc()];
            end
            elapsed = median(times);
            gap = abs(J - J_ref) / abs(J_ref);
            if gap > 1e-4 & sv(4) <> "hessian" then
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
            mprintf("%-14s %4d %-28s %16.12f %9.2e %9.2e %6d %6d %8.3f %7.1f %7.1f\n", pb(1), pb(2), sv(1), J, gap, ..
                info.violation, iterations, info.evaluations, elapsed, info.evaluations / lm(2), elapsed / lm(4));
            run_iters(i, s) = iterations;
            run_secs(i, s) = elapsed;
            run_cost(i, s) = J;
            if isfield(info, "derived") then
                run_fallback(i, s) = bs_fallback(info.derived);
            end
            if info.method == "ipm" then
                run_hessian(i, s) = info.hessian;
            end
            solver_time(s) = solver_time(s) + elapsed;
            if s == first then
                totals = totals + [info.evaluations, lm(2), elapsed / lm(4)];
            end
        end
        exact = bs_lookup(keys, values, key + "exact");
        exact_time = exact_time + exact(4);
        exact_runs(i, :) = [exact(3), exact(4)];
        for mode = ["exact", "limited-memory"]
            row = bs_lookup(keys, values, key + mode);
            mprintf("%-14s %4d %-28s %16.12f %9.2e %9s %6d %6d %8.3f %7.1f %7.1f%s\n", pb(1), pb(2), "IPOPT " + mode, ..
                row(1), abs(row(1) - J_ref) / abs(J_ref), "-", row(3), row(2), row(4), row(2) / lm(2), row(4) / lm(4), ..
                bs_status_note(row(5)));
        end
    end
    mprintf("evaluations, all problems solved: mvt_solve_sc (%s) %d, IPOPT limited-memory %d (ratio %.1f)\n", ..
        solvers(first)(1), totals(1), totals(2), totals(1) / totals(2));
    mprintf("wall time, all problems solved (IPOPT exact %.3f s):\n", exact_time);
    for s = 1:length(solvers)
        if solvers(s)(4) == "" & or(~isnan(run_secs(:, s))) then
            mprintf("  %-24s %8.3f s  %6.2f x IPOPT exact\n", solvers(s)(1), solver_time(s), solver_time(s) / exact_time);
        end
    end
    bs_vectorized_table(problems, solvers, run_iters, run_secs, run_hessian, exact_runs);
    bs_derived_table(problems, solvers, run_iters, run_secs, run_cost, run_hessian, run_fallback);
catch
    bs_fail(strcat(lasterror(), " "));
end
exit(0);
