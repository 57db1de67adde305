// A model function's error, or opts.output's, that a solve reports as its
// status leaves nothing behind: the trace of the next error that reaches
// the console is that error's own.  The run ends on such an error, in
// ts_top_fails; CMakeLists.txt passes it only when the trace shows that
// function's line and none of the solves' functions.
exec(getenv("MVT_SCILAB_LOADER"), -1);
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);
function y = ts_f_raises(u, x, k, h)
    if k == 7 then
        error("ts_f_raises: no way through");
    end
    y = bd_f(u, x, k, h);
endfunction
function stop = ts_output_raises(it)
    error("ts_output_raises: cannot watch");
endfunction
[x0, lo, hi, a, u0] = bd_problem(20, 1 / 9);
raising = bd_names(20);
raising(4) = list("ts_f_raises", 1 / 20);
// model, options; "al" first, whose try/catch would forget what "ipm" left
solves = list(list(raising, struct("method", "al")), ..
    list(bd_names(20), struct("method", "al", "output", ts_output_raises)), ..
    list(raising, struct("method", "ipm")), ..
    list(bd_names(20), struct("method", "ipm", "output", ts_output_raises)));
for i = 1:length(solves)
    o = solves(i)(2);
    o.quiet = %t;
    [u, x, J, status] = mvt_solve_sc(solves(i)(1), x0, lo, hi, a, u0, o);
    if status <> "failed" then
        mprintf("FAILED: solve %d ended %s\n", i, status);
        exit(1);
    end
end
function ts_top_fails()
    error("ts_top_fails: the error of this script");
endfunction
ts_top_fails();
