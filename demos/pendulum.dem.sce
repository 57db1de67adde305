// The pendulum, as demo_gui runs it: the toolbox is loaded; example.sce
// (beside this file) brings the pendulum from rest to a quarter turn with
// optim, its speed kept below 0.8 rad/s, and the solution is drawn in a
// Scilab figure.  The example runs inside a function: its model and its
// variables go when the demo ends.

function pend_demo_gui()
    exec(get_absolute_file_path("pendulum.dem.sce") + "example.sce", -1);
    t = 0.1 * (0:T);
    figure_handle = scf(100002);
    clf(figure_handle, "reset");
    figure_handle.figure_name = "mirvast: pendulum";
    panels = list(..
        list("angle", "angle (rad)", etat_opt(1, :), %pi / 2, "target pi/2", "in_lower_right"), ..
        list("speed and its bound", "speed (rad/s)", etat_opt(2, :), hi(2, 1), "bound 0.8", [0.45, 0.72]), ..
        list("control", "torque", v_opt', [], "", [0.45, 0.72]));
    for panel = 1:3
        p = panels(panel);
        subplot(1, 3, panel);
        if panel == 3 then
            plot(t(1:T) + 0.05, p(3), "o");   // u_k acts on [t_k, t_k+1): drawn at its middle
        else
            plot(t, p(3), "-");
        end
        curves = gce().children(1);
        curves.foreground = addcolor([0.84, 0.15, 0.16]);
        curves.mark_foreground = curves.foreground;
        labels = "optimal, T = 40";
        if p(4) <> [] then
            plot([0, t($)], [p(4), p(4)], "--");
            curves = [curves; gce().children(1)];
            labels = [labels; p(5)];
        end
        title(p(1));
        xlabel("t (s)");
        ylabel(p(2));
        key = legend(curves, labels);
        if type(p(6)) == 10 then
            key.legend_location = p(6);
        else
            // The upper left corner of the box, in fractions of the panel.
            key.legend_location = "by_coordinates";
            key.position = p(6);
        end
    end
endfunction

pend_demo_gui();
clear pend_demo_gui;
