// mvt_plot and its local functions; its description follows its function
// line, where head_comments finds it.

// The values of v drawn on a log scale: those that are not positive are
// not drawn (%nan).
function v = mvt_plot_positive(v)
    v(~(v > 0)) = %nan;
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
        legend(names(kept), "in_upper_right");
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
    //          one for the convergence when hist is given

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

    f = scf();
    f.figure_name = "mvt_plot";
    drawlater();
    panels = N + 1 + bool2s(hist <> []);
    for i = 1:N
        subplot(panels, 1, i);
        curves = x(i, :)';
        names = msprintf("x(%d)", i);
        if rhs == 5 then
            what = ["lower bound", "upper bound"];
            for b = 1:2
                bound = bounds(b)(i, :)';
                bound(abs(bound) == %inf) = %nan;
                if or(~isnan(bound)) then
                    curves = [curves, bound];
                    names = [names, what(b)];
                end
            end
        end
        plot2d(0:T, curves, style = 1 + (0:size(curves, 2) - 1));
        a = gca();
        a.x_label.text = "step";
        a.y_label.text = msprintf("state %d", i);
        legend(names, "in_upper_right");
    end
    subplot(panels, 1, N + 1);
    plot2d2(0:T - 1, u', style = 1 + (0:size(u, 1) - 1));
    a = gca();
    a.x_label.text = "step";
    a.y_label.text = "control";
    legend(msprintf("u(%d)\n", (1:size(u, 1))'), "in_upper_right");
    if hist <> [] then
        subplot(panels, 1, panels);
        last = "mu";
        column = 5;
        if size(hist, 2) == 9 then
            last = "c";
            column = 6;
        end
        mvt_plot_convergence([hist(:, 1), abs(hist(:, 2)), hist(:, 3), hist(:, column)], ..
            ["|objective|", "violation", last]);
    end
    drawnow();
endfunction
