// The pendulum, as demo_gui runs it: the toolbox is loaded.  A pendulum
// is brought from rest to a quarter turn in T = 40 steps of 0.1 s with the
// least control effort, its speed kept below 0.8 rad/s: mvt_solve_sc
// solves it with the model in each of its two forms (pendulum_model.sci),
// and the vectorized form's solution is drawn in a Scilab figure.  Everything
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

    figure_handle = scf(100002);
    clf(figure_handle, "reset");
    figure_handle.figure_name = "mirvast: pendulum";
    // The angle across the top, speed and torque below: the range of
    // each panel's y axis leaves the bound and the target off its frame,
    // and each legend lies where the curves leave room (the upper left
    // corner of its box, in fractions of the panel from its upper left).
    t = 0.1 * (0:T);
    panels = list(..
        list([2, 1, 1], "angle", "angle (rad)", x(1, :), %pi / 2, "target pi/2", [-0.2, 1.8], [0.6, 0.64]), ..
        list([2, 2, 3], "speed and its bound", "speed (rad/s)", x(2, :), hi(2, 1), "bound 0.8", [-0.2, 1], [0.16, 0.15]), ..
        list([2, 2, 4], "control", "torque", u, [], "", [-0.4, 1], [0.30, 0.62]));
    label = msprintf("mvt_solve_sc (""%s"")", info.method);
    for panel = 1:3
        p = panels(panel);
        subplot(p(1)(1), p(1)(2), p(1)(3));
        if panel == 3 then
            plot(t(1:T) + 0.05, p(4), "o");   // u_k acts on [t_k, t_k+1): drawn at its middle
        else
            plot(t, p(4), "-");
        end
        curves = gce().children(1);
        curves.foreground = addcolor([0.84, 0.15, 0.16]);
        curves.mark_foreground = curves.foreground;
        labels = label;
        if p(5) <> [] then
            plot([0, t($)], [p(5), p(5)], "--");
            curves = [curves; gce().children(1)];
            labels = [labels; p(6)];
        end
        axes = gca();
        axes.data_bounds(:, 2) = p(7)';
        title(p(2));
        xlabel("t (s)");
        ylabel(p(3));
        key = legend(curves, labels);
        key.legend_location = "by_coordinates";
        key.position = p(8);
    end
    // Scilab's menu that opens this file, added once the panels are
    // drawn (before them, subplot would leave the default axes beside them).
    demo_viewCode(pend_demo_file);
endfunction

pend_demo_dir = get_absolute_file_path("pendulum.dem.sce");
pend_demo_file = pend_demo_dir + "pendulum.dem.sce";
pend_demo_gui();
clear pend_demo_gui pend_demo_file pend_demo_dir;
