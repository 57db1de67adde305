// Bryson-Denham, as demo_gui runs it: the toolbox is loaded; the problem
// is solved for T = 50, 100 and 200 by both methods of mvt_solve_sc, and
// by the interior point with the model in its vectorized form, the
// tables printed, and the interior point's solution for T = 200 drawn by
// mvt_plot with its convergence, the exact solution under it.
// (bryson_denham.sce is the same demo for a terminal: it checks the
// results, draws with gnuplot and exits.)

// The exact solution y at the steps t (fractions of the horizon times T)
// added to a panel of mvt_plot, under its curves, thick and grey, and the
// panel's legend made again: the solution named solution, the bounds as
// mvt_plot names them, and "exact".
function bd_demo_exact(panel, t, y, solution)
    sca(panel);
    key = panel.children(panel.children.type == "Legend");
    // the links of a legend come in the reverse order of its names
    curves = key.links($:-1:1);
    names = [solution; matrix(key.text(2:$), -1, 1)];
    delete(key);
    plot2d(t, y);
    exact = gce();
    exact.children(1).foreground = addcolor([0.7, 0.7, 0.7]);
    exact.children(1).thickness = 4;
    // the first drawn, so drawn under the others
    swap_handles(exact, panel.children($));
    legend([curves(:); exact.children(1)], [names(:); "exact"], "out_upper_right");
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

    // The finest solution of the default method drawn by mvt_plot, the
    // exact one under it: the position with its bound l (and its end, 0
    // at T), the velocity with its end (-1 at T), the control, and the
    // convergence of the solve.
    [T, u, x, hist] = solutions($)(:);
    [x0, xmin, xmax] = bd_problem(T, l);
    if or(winsid() == 100001) then
        xdel(100001);
    end
    figure_handle = mvt_plot(x, u, hist, xmin, xmax);
    figure_handle.figure_id = 100001;
    label = msprintf("mvt_solve_sc (""%s"")", method);
    figure_handle.figure_name = "mirvast: Bryson-Denham, " + label;
    t = linspace(0, 1, 1001)';
    [xe, ve, ue] = bd_exact(t, l);
    exact = list(xe, ve, ue);
    panels = figure_handle.children(figure_handle.children.type == "Axes");
    panels = panels($:-1:1);
    solution = msprintf("T = %d", T);
    // Each panel's title and the label of its y axis.
    shown = [
        "position, " + label, "x"
        "velocity x''", "x''"
        "control u = x''''", "u"
    ];
    drawlater();
    for i = 1:3
        panels(i).title.text = shown(i, 1);
        panels(i).y_label.text = shown(i, 2);
        bd_demo_exact(panels(i), T * t, exact(i), solution);
    end
    drawnow();
    // Scilab's menu that opens this file, added once the panels are
    // drawn (before them, subplot would leave the default axes beside them).
    scf(figure_handle);
    demo_viewCode(bd_demo_dir + "bryson_denham.dem.sce");
    // The margins of the panels made again for their labels and legends
    // (the first panel, the figure's own axes, keeps those of an empty
    // one after the changes above otherwise).
    for panel = panels'
        panel.auto_margins = "off";
        panel.auto_margins = "on";
    end
endfunction

bd_demo_dir = get_absolute_file_path("bryson_denham.dem.sce");
bd_demo_gui();
clear bd_demo_gui bd_demo_exact bd_demo_dir;
