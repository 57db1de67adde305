// mvt_plot in a Scilab with graphics (a virtual display): the figure of a
// solve, one panel per state with its finite bounds, one for the
// controls, one for the convergence on a log scale; and, as PlotFcns, the
// convergence drawn as the solve runs, a point per iteration and one for
// the first controls.
exec(getenv("MVT_SCILAB_LOADER"), -1);
exec(mvt_path() + "/demos/bryson_denham_model.sci", -1);

// The polylines drawn in the axes a.
function n = tp_curves(a)
    n = size(a.children(a.children.type == "Compound").children, "*");
endfunction

T = 30;
[x0, lo, hi, alpha, u0] = bd_problem(T, 1 / 9);
// Which states have a finite bound, counted here from the problem.
finite = [or(abs(lo(1, :)) < %inf) + or(abs(hi(1, :)) < %inf), or(abs(lo(2, :)) < %inf) + or(abs(hi(2, :)) < %inf)];
// The bounds finite at no two successive steps, drawn as marks (a line
// would not show them): per state, how many.
function n = tp_isolated(b)
    f = abs(b) < %inf;
    n = bool2s(or(f) & ~or(f(1:$-1) & f(2:$)));
endfunction
isolated = [tp_isolated(lo(1, :)) + tp_isolated(hi(1, :)), tp_isolated(lo(2, :)) + tp_isolated(hi(2, :))];
// The polylines of the axes a drawn as marks alone.
function n = tp_marked(a)
    lines = a.children(a.children.type == "Compound").children;
    n = size(find(lines.mark_mode == "on" & lines.line_mode == "off"), "*");
endfunction
// method, columns of hist, whether mu is drawn as the solve runs
for method = ["ipm", "al"]
    o = optimset("PlotFcns", mvt_plot);
    o.method = method;
    [u, x, J, status, hist] = mvt_solve_sc(bd_names(T), x0, lo, hi, alpha, u0, o);
    assert_checkequal(status, "converged");
    progress = findobj("tag", "mvt_plot_progress");
    assert_checkequal(size(progress, "*"), 1);
    // the first controls, then each iteration
    assert_checkequal(progress.user_data(:, 1), (0:size(hist, 1))');
    axes = progress.children(progress.children.type == "Axes");
    assert_checkequal(size(axes, "*"), 1);
    assert_checkequal(axes.log_flags, "nln");
    // |objective| and violation, and mu under "ipm" only
    assert_checkequal(tp_curves(axes), 2 + bool2s(method == "ipm"));
    delete(progress);

    f = mvt_plot(x, u, hist, lo, hi);
    panels = f.children(f.children.type == "Axes");
    // the children in reverse order of drawing: convergence, controls,
    // then the states from the last
    assert_checkequal(size(panels, "*"), 2 + 2);
    assert_checkequal(panels(1).log_flags, "nln");
    assert_checkequal(tp_curves(panels(1)), 3);
    assert_checkequal(panels(2).log_flags, "nnn");
    assert_checkequal(tp_curves(panels(2)), size(u, 1));
    for i = 1:2
        assert_checkequal(tp_curves(panels(5 - i)), 1 + finite(i));
        assert_checkequal(tp_marked(panels(5 - i)), isolated(i));
    end
    // the method in the figure's name and the convergence's title; every
    // legend outside its panel's frame, off the curves
    assert_checkequal(f.figure_name, msprintf("mvt_plot: mvt_solve_sc (""%s"")", method));
    assert_checkequal(panels(1).title.text, msprintf("convergence (""%s"")", method));
    for a = panels'
        assert_checkequal(a.children(a.children.type == "Legend").legend_location, "out_upper_right");
    end
    delete(f);
end
// Without hist, no convergence panel.
f = mvt_plot(x, u);
assert_checkequal(size(f.children(f.children.type == "Axes"), "*"), 2 + 1);
delete(f);
assert_checkerror("mvt_plot(x, u, hist(:, 1:4))", ..
    "mvt_plot: Wrong size for input argument #3: [] or the 6 or 9 columns of hist expected.");
mprintf("plot_gui: every figure drawn\n");
