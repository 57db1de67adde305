// Bryson-Denham demo: solves the problem for T = 50, 100 and 200 steps with
// mvt_solve_sc (the interior point also with the model in its vectorized
// form), prints the cost, its gap to the exact optimum 4/(9l), the
// largest scaled violation and the time, and draws the solution beside
// the exact one (PNG and SVG, through gnuplot).
//
//   bash tools/run-scilab.sh demos/bryson_denham.sce
// (bash demos/run.sh builds first).  demo_gui runs bryson_denham.dem.sce,
// which draws with Scilab's graphics and does not exit.
//
// Environment:
//   MVT_LOADER   the loader.sce of a build (default: build/loader.sce)
//   MVT_DEMO_OUT folder of the pictures and their data (default: demos/out)
//   MVT_DEMO_EVALUATION  "library" (default) or "reference": the
//                pure-Scilab evaluation of bench/scilab/mvt_reference.sci
//   MVT_DEMO_COMPARE     "1" also compares the three multiplier updates
//   MVT_DEMO_MODEL       "c" also solves with the model as C routines
//                (bryson_denham_model.c, built with ilib_for_link; needs
//                gcc and make) and prints both times
// Exits with status 1 when a solve does not converge, the violation is not
// below 1e-4 or the gap does not shrink as T grows.

function bd_demo_fail(message)
    mprintf("bryson_denham: %s\n", message);
    exit(1);
endfunction

demo_dir = get_absolute_file_path("bryson_denham.sce");
root = fullpath(demo_dir + "..");
evaluation = getenv("MVT_DEMO_EVALUATION", "library");
out_dir = getenv("MVT_DEMO_OUT", root + "/demos/out");
if getenv("MVT_DEMO_MODEL", "scilab") == "c" & evaluation == "reference" then
    bd_demo_fail("MVT_DEMO_MODEL=c needs the library''s evaluation: the pure-Scilab one cannot call C routines.");
end

try
    exec(root + "/demos/bryson_denham_model.sci", -1);
    loader = getenv("MVT_LOADER", root + "/build/loader.sce");
    if ~isfile(loader) then
        bd_demo_fail(msprintf("no loader at %s: build first, or set MVT_LOADER.", loader));
    end
    exec(loader, -1);
    functions = ["mvt_setf_sc", "mvt_J_sc", "mvt_T_sc", "mvt_washup_sc"];
    if evaluation == "reference" then
        exec(root + "/bench/scilab/mvt_reference.sci", -1);
        functions = ["mvt_setf_ref", "mvt_J_ref", "mvt_T_ref", "mvt_washup_ref"];
    end

    l = 1 / 9;
    opts = struct("quiet", %t, "functions", functions);     // the default tolerances
    mprintf("Bryson-Denham, l = 1/9, exact optimum 4/(9l) = %g, evaluation by the %s\n", bd_exact_cost(l), evaluation);
    mprintf("\nThe augmented Lagrangian (opts.method = ""al""; iters: outer iterations):\n");
    opts_al = opts;
    opts_al.method = "al";
    [T_list, rows, solutions] = bd_solve_table(l, opts_al, "scilab");
    bd_print_table(rows);
    mprintf("\nThe interior point (opts.method = ""ipm"", the default; evals: passes of the model''s values):\n");
    opts_ipm = opts;
    opts_ipm.method = "ipm";
    [T_list, rows_ipm] = bd_solve_table(l, opts_ipm, "scilab");
    bd_print_table(rows_ipm);
    if or(abs(rows_ipm(:, 2) - rows(:, 2)) > 1e-6 * abs(rows(:, 2))) then
        bd_demo_fail("the two methods give different costs.");
    end
    // The same model written over the columns of the steps, which
    // takes the steps of a pass at once.
    mprintf("\nThe interior point, the model in its vectorized form (bd_vec_names, opts.vectorized = %%t):\n");
    [T_list, rows_vec] = bd_solve_table(l, opts_ipm, "vectorized");
    bd_print_table(rows_vec);
    if or(abs(rows_vec(:, 2) - rows_ipm(:, 2)) > 1e-8 * abs(rows_ipm(:, 2))) then
        bd_demo_fail("the vectorized model and the model of one step per call give different costs.");
    end
    if getenv("MVT_DEMO_MODEL", "scilab") == "c" then
        bd_c_link(demo_dir);
        // The Scilab model's memory (routines get 20 by default): the same steps.
        opts_c = opts_al;
        opts_c.memory = 100;
        [T_list, rows_c] = bd_solve_table(l, opts_c, "c");
        mprintf("\nThe model as C routines (bryson_denham_model.c), augmented Lagrangian:\n");
        mprintf("%5s %13s %12s %11s %6s %6s %8s %15s\n", "T", "cost", "gap", "violation", "iters", "evals", ..
            "time (s)", "Scilab model (s)");
        for i = 1:size(rows_c, 1)
            mprintf("%5d %13.8f %12.3e %11.2e %6d %6d %8.2f %15.2f\n", rows_c(i, 1), rows_c(i, 2), rows_c(i, 3), ..
                rows_c(i, 4), rows_c(i, 5), rows_c(i, 6), rows_c(i, 7), rows(i, 7));
        end
        if or(abs(rows_c(:, 2) - rows(:, 2)) > 1e-8 * abs(rows(:, 2))) then
            bd_demo_fail("the C model and the Scilab model give different costs.");
        end
    end
    if or(rows(:, 4) >= 1e-4) then
        bd_demo_fail("a largest scaled violation is not below 1e-4.");
    end
    if or(abs(rows(2:$, 3)) >= abs(rows(1:$-1, 3))) then
        bd_demo_fail("the gap does not shrink as T grows.");
    end

    if getenv("MVT_DEMO_COMPARE", "0") == "1" then
        mprintf("\nMultiplier updates (default tolerances):\n");
        mprintf("%5s %-7s %6s %6s %12s %10s %8s\n", "T", "update", "outer", "evals", "gap", "final c", "time (s)");
        for T = T_list
            [x0, xmin, xmax, alpha, u0] = bd_problem(T, l);
            for update = ["step", "none", "shared"]
                opts_al.update = update;
                tic();
                [u, x, J, status, hist, info] = mvt_solve_sc(bd_names(T), x0, xmin, xmax, alpha, u0, opts_al);
                mprintf("%5d %-7s %6d %6d %12.3e %10.0e %8.2f  %s\n", T, update, info.iterations, info.evaluations, ..
                    (J - bd_exact_cost(l)), hist($, 6), toc(), status);
            end
        end
        opts.update = "step";
    end

    // Data of the picture: the solutions for the smallest and the largest
    // T, and the exact solution on a fine grid.
    mkdir(out_dir);
    for i = [1, length(solutions)]
        s = solutions(i);
        T = s(1);
        h = 1 / T;
        t = (0:T)' * h;
        fprintfMat(msprintf("%s/bryson_denham_T%d_state.dat", out_dir, T), [t, s(3)']);
        // u_k acts on [t_k, t_{k+1}): repeat the last value to close the steps.
        fprintfMat(msprintf("%s/bryson_denham_T%d_control.dat", out_dir, T), [t, [s(2)'; s(2)(T)]]);
    end
    t = linspace(0, 1, 1001)';
    [xe, ve, ue] = bd_exact(t, l);
    fprintfMat(out_dir + "/bryson_denham_exact.dat", [t, xe, ve, ue]);

    command = msprintf("gnuplot -e ""outdir=''%s''; l=%.17g; coarse=%d; fine=%d"" ""%s/bryson_denham.gp"" 2>&1", ..
        out_dir, l, T_list(1), T_list($), demo_dir);
    [output, code] = unix_g(command);
    if code <> 0 then
        bd_demo_fail(msprintf("gnuplot failed (is gnuplot-nox installed?): %s", strcat(output, " ")));
    end
    mprintf("\nPicture: %s/bryson_denham.png and %s/bryson_denham.svg\n", out_dir, out_dir);
catch
    bd_demo_fail(lasterror());
end
exit(0);
