// mvt_plot and its local functions; its description follows its function
// line, where head_comments finds it.

// The values of v drawn on a log scale: those that are not positive are
// not drawn (%nan).
function v = mvt_plot_positive(v)
    v(~(v > 0)) = %nan;
endfunction

// The rows and columns of the panels: one column up to three panels, two
// from four on (filled row by row), for the default window.
function [rows, cols] = mvt_plot_grid(panels)
    cols = 1 + bool2s(panels >= 4);
    rows = ceil(panels / cols);
endfunction

// One curve y against x on the current axes, in the colour (an index of
// the colour map), line style and thickness given; drawn as marks where no
// two successive values are finite (a bound at one step alone).  Its
// handle, for the legend.
function curve = mvt_plot_curve(x, y, color, line_style, thickness, staircase)
    if staircase then
        plot2d2(x, y);
    else
        plot2d(x, y);
    end
    curve = gce().children(1);
    curve.foreground = color;
    curve.line_style = line_style;
    curve.thickness = thickness;
    finite = ~isnan(y(:)');
    if ~or(finite(1:$-1) & finite(2:$)) then
        curve.line_mode = "off";
        curve.mark_mode = "on";
        curve.mark_style = 9;
        curve.mark_size_unit = "point";
        curve.mark_size = 6;
        curve.mark_foreground = color;
    end
endfunction

// The y range of the current axes: the finite values of v with a margin
// of a tenth of their spread above and below, so that no curve runs along
// the frame; the x range the values of x, exactly.
function mvt_plot_range(x, v)
    v = v(~isnan(v) & abs(v) < %inf);
    if v == [] then
        return
    end
    low = min(v);
    high = max(v);
    margin = 0.1 * (high - low);
    if margin == 0 then
        margin = 0.1 * max(1, abs(high));
    end
    a = gca();
    a.tight_limits = "on";
    a.data_bounds = [min(x), low - margin; max(x), high + margin];
endfunction

// The legend of the curves, right of the panel's frame, where it covers
// none of them.
function mvt_plot_legend(curves, names)
    legend(curves, names, "out_upper_right");
endfunction

// The convergence on the current axes: |objective|, violation and the
// method's last curve (mu under "ipm", c under "al") against the
// iteration, columns of rows that hold no positive value left out, on a
// log scale.
function mvt_plot_convergence(rows, names)
    a = gca();
    drawn = [];
    kept = [];
    for j = 2:size(rows, 2)
        column = mvt_plot_positive(rows(:, j));
        if or(~isnan(column)) then
            drawn = [drawn, column];
            kept = [kept, j - 1];
        end
    end
    if drawn <> [] then
        plot2d(rows(:, 1), drawn, style = 1 + (1:size(drawn, 2)));
        a.log_flags = "nln";
        mvt_plot_legend(gce().children, names(kept));
    end
    a.x_label.text = "iteration";
    a.y_label.text = "value";
    a.title.text = "convergence";
endfunction

// The PlotFcns entry: the convergence of the running solve in a figure of
// its own, drawn again from the rows kept in its user_data.
function mvt_plot_progress(values, state)
    if ~or(state == ["init", "iter", "done"]) then
        error(msprintf("%s: Wrong value for input argument #%d: ""init"", ""iter"" or ""done"" expected.", ..
            "mvt_plot", 3));
    end
    row = [values.iteration, abs(values.fval), values.violation, values.mu];
    if state == "init" then
        f = scf();
        f.tag = "mvt_plot_progress";
        f.figure_name = "mvt_solve_sc: convergence";
        f.user_data = row;
    else
        f = findobj("tag", "mvt_plot_progress");
        if f == [] then
            return
        end
        f = f($);
        if state == "iter" then
            f.user_data = [f.user_data; row];
        end
        scf(f);
    end
    drawlater();
    a = gca();
    delete(a.children);
    mvt_plot_convergence(f.user_data, ["|objective|", "violation", "mu"]);
    drawnow();
endfunction

function f = mvt_plot(x, u, hist, xmin, xmax)
    // mvt_plot: draws a solve of mvt_solve_sc, or its convergence as it
    // runs (a PlotFcns entry).
    //
    //   f = mvt_plot(x, u)
    //   f = mvt_plot(x, u, hist)
    //   f = mvt_plot(x, u, hist, xmin, xmax)
    //   mvt_plot(u, optimValues, state)     (opts.PlotFcns = mvt_plot)
    //
    // x        N x (T+1) trajectory, u C x T controls (mvt_solve_sc's)
    // hist     its history, or []: |objective|, violation, and mu ("ipm",
    //          6 columns) or c ("al", 9 columns) against the iteration, on
    //          a log scale
    // xmin, xmax  N x (T+1) bounds, drawn where finite
    // f        the new figure: one axes per state, one for the controls,
    //          one for the convergence when hist is given (one column up
    //          to three panels, two from four on), each legend outside its
    //          frame; its name and the convergence's title name the method

    fname = "mvt_plot";
    rhs = argn(2);
    if rhs == 3 & type(u) == 17 & type(hist) == 10 then
        mvt_plot_progress(u, hist);
        f = gcf();
        return
    end
    if rhs < 2 | rhs > 5 | rhs == 4 then
        error(msprintf("%s: Wrong number of input arguments: %d, %d or %d expected.", fname, 2, 3, 5));
    end
    if type(x) <> 1 | ~isreal(x) | size(x, 2) < 2 then
        error(msprintf("%s: Wrong type for input argument #%d: A real matrix of at least 2 columns expected.", ..
            fname, 1));
    end
    [N, steps] = size(x);
    T = steps - 1;
    if type(u) <> 1 | ~isreal(u) | size(u, 2) <> T | size(u, 1) < 1 then
        error(msprintf("%s: Wrong size for input argument #%d: A matrix of %d columns expected.", fname, 2, T));
    end
    if rhs < 3 then
        hist = [];
    end
    if type(hist) <> 1 | ~isreal(hist) | (hist <> [] & ~or(size(hist, 2) == [6, 9])) then
        error(msprintf("%s: Wrong size for input argument #%d: [] or the 6 or 9 columns of hist expected.", ..
            fname, 3));
    end
    bounds = list();
    if rhs == 5 then
        bounds = list(xmin, xmax);
        for b = 1:2
            if type(bounds(b)) <> 1 | or(size(bounds(b)) <> [N, steps]) then
                error(msprintf("%s: Wrong size for input argument #%d: A %d-by-%d matrix expected.", fname, ..
                    3 + b, N, steps));
            end
        end
    end

    method = "";
    if hist <> [] then
        methods = ["ipm", "al"];
        method = methods(bool2s(size(hist, 2) == 9) + 1);
    end
    f = scf();
    f.figure_name = "mvt_plot";
    if method <> "" then
        f.figure_name = msprintf("mvt_plot: mvt_solve_sc (""%s"")", method);
    end
    drawlater();
    panels = N + 1 + bool2s(hist <> []);
    [rows, cols] = mvt_plot_grid(panels);
    // The state solid, its bounds dashed (lower) and dash-dotted (upper).
    bound_names = ["lower bound", "upper bound"];
    bound_styles = [2, 4];
    for i = 1:N
        subplot(rows, cols, i);
        curves = mvt_plot_curve(0:T, x(i, :), 2, 1, 2, %f);
        names = msprintf("x(%d)", i);
        drawn = x(i, :);
        if rhs == 5 then
            for b = 1:2
                bound = bounds(b)(i, :);
                bound(abs(bound) == %inf) = %nan;
                if or(~isnan(bound)) then
                    curves = [curves; mvt_plot_curve(0:T, bound, 5, bound_styles(b), 1, %f)];
                    names = [names; bound_names(b)];
                    drawn = [drawn, bound];
                end
            end
        end
        mvt_plot_range(0:T, drawn);
        a = gca();
        a.x_label.text = "step";
        a.y_label.text = msprintf("state %d", i);
        mvt_plot_legend(curves, names);
    end
    // A staircase per control, constant over its step.
    subplot(rows, cols, N + 1);
    curves = [];
    colors = [2, 13, 5, 6, 19, 32, 21, 1];
    for j = 1:size(u, 1)
        curves = [curves; mvt_plot_curve(0:T, [u(j, :), u(j, $)], colors(modulo(j - 1, 8) + 1), 1, 2, %t)];
    end
    mvt_plot_range(0:T, u);
    a = gca();
    a.x_label.text = "step";
    a.y_label.text = "control";
    mvt_plot_legend(curves, msprintf("u(%d)\n", (1:size(u, 1))'));
    if hist <> [] then
        subplot(rows, cols, panels);
        last = "mu";
        column = 5;
        if method == "al" then
            last = "c";
            column = 6;
        end
        mvt_plot_convergence([hist(:, 1), abs(hist(:, 2)), hist(:, 3), hist(:, column)], ..
            ["|objective|", "violation", last]);
        a = gca();
        a.title.text = msprintf("convergence (""%s"")", method);
    end
    drawnow();
endfunction
