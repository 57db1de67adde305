// The benchmark's vectorized models (vectorized_models.sci) against their
// per-step twins (solve_models.sci, demos/bryson_denham_model.sci), with
// no host: every function on random columns equal, column by column, to
// the per-step function on that column's step, and with one column of
// the per-step shape.  Exits with 1 on the first problem that disagrees.
//
//   bash tools/run-scilab.sh bench/solve/check_vectorized.sce

funcprot(0);
bench_dir = get_absolute_file_path("check_vectorized.sce");
try
    exec(bench_dir + "solve_models.sci", -1);
    exec(bench_dir + "../../demos/bryson_denham_model.sci", -1);
    exec(bench_dir + "vectorized_models.sci", -1);
    failures = smv_compare_all(7);
catch
    mprintf("check_vectorized: %s\n", strcat(lasterror(), " "));
    exit(1);
end
if failures <> [] then
    mprintf("check_vectorized: %s\n", failures);
    exit(1);
end
mprintf("check_vectorized: the vectorized models agree with the per-step ones\n");
exit(0);
