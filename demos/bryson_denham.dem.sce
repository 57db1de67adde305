// Bryson-Denham, as demo_gui runs it: the toolbox is loaded; the problem
// is solved for T = 50, 100 and 200, the table printed and the solutions
// for T = 50 and 200 drawn beside the exact one in a Scilab figure.
// (bryson_denham.sce is the same demo for a terminal: it checks the
// results, draws with gnuplot and exits.)

function bd_demo_gui()
    exec(get_absolute_file_path("bryson_denham.dem.sce") + "bryson_denham_model.sci", -1);
    l = 1 / 9;
    mprintf("Bryson-Denham, l = 1/9, exact optimum 4/(9l) = %g\n", bd_exact_cost(l));
    [T_list, rows, solutions] = bd_solve_table(l, struct("quiet", %t), bd_names());
    bd_print_table(rows);

    t = linspace(0, 1, 1001)';
    [xe, ve, ue] = bd_exact(t, l);
    exact = list(xe, ve, ue);
    titles = ["position x(t) and the bound l", "velocity x''(t)", "control u(t)"];
    figure_handle = scf(100001);
    clf(figure_handle, "reset");
    figure_handle.figure_name = "mirvast: Bryson-Denham";
    for panel = 1:3
        subplot(1, 3, panel);
        plot(t, exact(panel), "k-");
        for s = list(solutions(1), solutions($))
            T = s(1);
            tk = (0:T) / T;
            if panel == 3 then
                plot(tk(1:T), s(2), "r.");   // u_k acts on [t_k, t_k+1)
            else
                plot(tk, s(3)(panel, :), "b-");
            end
        end
        if panel == 1 then
            plot([0, 1], [l, l], "k--");
        end
        title(titles(panel));
        xlabel("t");
    end
    legend(["exact"; msprintf("T = %d", T_list(1)); msprintf("T = %d", T_list($))], "in_lower_right");
endfunction

bd_demo_gui();
clear bd_demo_gui;
