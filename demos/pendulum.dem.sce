// The pendulum, as demo_gui runs it: the toolbox is loaded.  A pendulum
// is brought from rest to a quarter turn in T = 40 steps of 0.1 s with the
// least control effort, its speed kept below 0.8 rad/s: mvt_solve_sc
// solves it with the model in each of its two forms (pendulum_model.sci),
// and mvt_plot draws the vectorized form's solution and its convergence.  Everything
// runs inside a function: its model and its variables go when the demo
// ends.  (example.sce, beside this file, is the same pendulum through
// mvt_J_sc and optim with a fixed penalty, whose optimum crosses the
// bound a little.)

function pend_demo_gui()
    // The model, in its two forms (pendulum_model.sci): one step per
    // call, and the vectorized form that takes the steps of a pass at
    // once (opts.vectorized = %t).  Defined here, they go with the demo.
    exec(pend_demo_dir + "pendulum_model.sci", -1);

    // The problem: the speed at most 0.8 rad/s at every step, the angle
    // free (bounds of +-10 that never bind).
    T = 40;
    x0 = [0; 0];
    lo = [-10; -10] * ones(1, T + 1);
    hi = [10; 0.8] * ones(1, T + 1);
    alpha = [1; 1];
    // The same problem solved with each form: the vectorized one for a
    // model written over the columns of the steps, one step per call for
    // a model that cannot be (or for linked routines).
    forms = list(list("one step per call", pend_names(), %f), list("vectorized", pend_vec_names(), %t));
    for form = forms
        tic();
        [u, x, J, status, hist, info] = mvt_solve_sc(form(2), x0, lo, hi, alpha, zeros(1, T), ..
            struct("quiet", %t, "vectorized", form(3)));
        mprintf("Pendulum, T = %d, %s: %s (opts.method = ""%s""), cost %.6f, %.2f s\n", T, form(1), status, ..
            info.method, J, toc());
    end
    mprintf("final state [%.4f; %.4f], top speed %.6f (bound %g)\n", x(1, $), x(2, $), max(x(2, :)), hi(2, 1));

    // The vectorized form's solve drawn by mvt_plot: the angle and the
    // speed with their bounds (the angle's, +-10, never bind: only the
    // speed's upper bound is drawn), the torque and the convergence, in
    // the figure of this demo (drawn again when the demo runs again).
    if or(winsid() == 100002) then
        xdel(100002);
    end
    figure_handle = mvt_plot(x, u, hist, -%inf * ones(lo), [%inf; hi(2, 1)] * ones(1, T + 1));
    figure_handle.figure_id = 100002;
    label = msprintf("mvt_solve_sc (""%s"")", info.method);
    figure_handle.figure_name = "mirvast: pendulum, " + label;
    // What each panel shows, in the order of mvt_plot's panels: its
    // title, the label of its y axis and the name of its first curve (as
    // short as mvt_plot's, which its legend was made to fit).
    panels = figure_handle.children(figure_handle.children.type == "Axes");
    panels = panels($:-1:1);
    names = [
        "angle, " + label, "angle (rad)", "angle"
        "speed and its bound", "speed (rad/s)", "speed"
        "control", "torque", "torque"
    ];
    for i = 1:size(names, 1)
        panels(i).title.text = names(i, 1);
        panels(i).y_label.text = names(i, 2);
        key = panels(i).children(panels(i).children.type == "Legend");
        key.text(1) = names(i, 3);
    end
    // Scilab's menu that opens this file, added once the panels are
    // drawn (before them, subplot would leave the default axes beside them).
    scf(figure_handle);
    demo_viewCode(pend_demo_file);
    // The margins of the panels made again for their labels and legends
    // (the first panel, the figure's own axes, keeps those of an empty
    // one after the changes above otherwise).
    for panel = panels'
        panel.auto_margins = "off";
        panel.auto_margins = "on";
    end
endfunction

pend_demo_dir = get_absolute_file_path("pendulum.dem.sce");
pend_demo_file = pend_demo_dir + "pendulum.dem.sce";
pend_demo_gui();
clear pend_demo_gui pend_demo_file pend_demo_dir;
