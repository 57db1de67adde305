// Bryson-Denham, as demo_gui runs it: the toolbox is loaded; the problem
// is solved for T = 50, 100 and 200 by both methods of mvt_solve_sc, and
// by the interior point with the model in its vectorized form, the
// tables printed, and the interior point's solutions for T = 50 and 200
// drawn beside the exact one in a Scilab figure.
// (bryson_denham.sce is the same demo for a terminal: it checks the
// results, draws with gnuplot and exits.)

// One curve of the current axes in the line ("-", "--") or marker ("o")
// style given, its colour [r, g, b] and thickness; its handle, for the
// legend.
function curve = bd_demo_curve(x, y, style, color, thickness)
    plot(x, y, style);
    curve = gce().children(1);
    curve.foreground = addcolor(color);
    curve.thickness = thickness;
    if style == "o" then
        curve.mark_foreground = curve.foreground;
        curve.mark_size = 4;
    end
endfunction

function bd_demo_gui()
    exec(bd_demo_dir + "bryson_denham_model.sci", -1);
    l = 1 / 9;
    mprintf("Bryson-Denham, l = 1/9, exact optimum 4/(9l) = %g\n", bd_exact_cost(l));
    mprintf("The augmented Lagrangian (opts.method = ""al""):\n");
    [T_list, rows_al] = bd_solve_table(l, struct("quiet", %t, "method", "al"), "scilab");
    bd_print_table(rows_al);
    // The figure draws the solutions of the default method.
    method = "ipm";
    mprintf("The interior point (opts.method = ""ipm""), drawn in the figure:\n");
    [T_list, rows, solutions] = bd_solve_table(l, struct("quiet", %t, "method", method), "scilab");
    bd_print_table(rows);
    // The model written over the columns of the steps (bd_vec_names): each
    // function takes the steps of a pass at once.
    mprintf("The interior point, the model in its vectorized form (opts.vectorized = %%t):\n");
    [T_list, rows_vec] = bd_solve_table(l, struct("quiet", %t, "method", method), "vectorized");
    bd_print_table(rows_vec);

    t = linspace(0, 1, 1001)';
    [xe, ve, ue] = bd_exact(t, l);
    exact = list(xe, ve, ue);
    titles = ["position x(t) and the bound l", "velocity x''(t)", "control u(t) = x''''(t)"];
    ylabels = ["x", "x''", "u"];
    // The position across the top, the velocity and the control below.
    cells = list([2, 1, 1], [2, 2, 3], [2, 2, 4]);
    // Where each panel's curves leave room for its legend: the upper left
    // corner of the box, in fractions of the panel from its upper left.
    places = list([0.36, 0.52], [0.15, 0.56], [0.36, 0.58]);
    figure_handle = scf(100001);
    clf(figure_handle, "reset");
    figure_handle.figure_name = msprintf("mirvast: Bryson-Denham, mvt_solve_sc (""%s"")", method);
    // Each curve in a style of its own, as in the picture of
    // bryson_denham.sce: the exact solution thick and grey, the finest
    // solution a red line, the coarsest blue circles.
    for panel = 1:3
        subplot(cells(panel)(1), cells(panel)(2), cells(panel)(3));
        curves = bd_demo_curve(t, exact(panel), "-", [0.7, 0.7, 0.7], 4);
        labels = "exact";
        for s = list(solutions($), solutions(1))
            T = s(1);
            tk = (0:T) / T;
            if panel == 3 then
                x = tk(1:T) + 0.5 / T;   // u_k acts on [t_k, t_k+1): drawn at its middle
                y = s(2);
            else
                x = tk;
                y = s(3)(panel, :);
            end
            if T == T_list($) then
                curves = [curves; bd_demo_curve(x, y, "-", [0.84, 0.15, 0.16], 1)];
            else
                curves = [curves; bd_demo_curve(x, y, "o", [0.12, 0.47, 0.71], 1)];
            end
            labels = [labels; msprintf("""%s"", T = %d", method, T)];
        end
        if panel == 1 then
            curves = [curves; bd_demo_curve([0, 1], [l, l], "--", [0, 0, 0], 1)];
            labels = [labels; "bound l"];
        end
        title(titles(panel));
        xlabel("t");
        ylabel(ylabels(panel));
        key = legend(curves, labels);
        key.legend_location = "by_coordinates";
        key.position = places(panel);
    end
    // Scilab's menu that opens this file, added once the panels are
    // drawn (before them, subplot would leave the default axes beside them).
    demo_viewCode(bd_demo_dir + "bryson_denham.dem.sce");
endfunction

bd_demo_dir = get_absolute_file_path("bryson_denham.dem.sce");
bd_demo_gui();
clear bd_demo_gui bd_demo_curve bd_demo_dir;
