// The demos as demo_gui runs them, in a Scilab with graphics: the toolbox
// adds its demo list, whose titles fit demo_gui's list, and every demo of
// it runs to its end without leaving Scilab, leaves no variable behind and
// draws its figure with mvt_plot, with Scilab's menu that shows the demo's
// code.  The pendulum's solution keeps its speed bound; the Bryson-Denham
// figure says which method drew it, and its model solved for one T gives
// the same whatever problem was set up in between.
exec(getenv("MVT_SCILAB_LOADER"), -1);
assert_checkequal(getscilabmode(), "NW");
// The help chapter, for the help browser.
global %helps;
assert_checkequal(size(find(%helps(:, 2) == "mirvast"), "*"), 1);
global demolist;
gateway = demolist(demolist(:, 1) == "mirvast", 2);
assert_checkequal(size(gateway, "*"), 1);
exec(gateway, -1);
assert_checkequal(size(subdemolist), [2, 2]);
// demo_gui lists the titles in a column 250 pixels wide, in a 12-point
// font of about 7.5 pixels a character, less its arrow: 30 characters.
long = subdemolist(length(subdemolist(:, 1)) > 30, 1);
assert_checkequal(long, []);
// Each demo cleans up after itself: no variable of its own is left in
// the user's workspace.
for demo = subdemolist(:, 2)'
    before = [who("local"); "before"];
    exec(demo, -1);
    left = setdiff(who("local"), before);
    found = basename(demo) + " leaves " + string(size(left, "*")) + " variables " + strcat([matrix(left, 1, -1), ""], " ");
    assert_checkequal(found, basename(demo) + " leaves 0 variables ");
end
// Each demo draws its figure with mvt_plot: for its two states, its
// control and the convergence of its solve, four panels, and in each
// panel both axes labelled, a legend outside the frame (off the curves)
// with one entry per curve, every entry of its own name and every curve
// of its own style; the convergence on a log scale, its title naming the
// method.
demo_files = subdemolist(:, 2);
figure_ids = [100001, 100002];
for d = 1:2
    figure_id = figure_ids(d);
    figure = findobj("figure_id", figure_id);
    assert_checkequal(size(figure, "*"), 1);
    // demo_viewCode's menu, which opens the demo's own file.
    menu = figure.children(figure.children.type == "uimenu");
    assert_checkequal(stripblanks(menu.label), stripblanks(gettext(" -- View Code -- ")));
    assert_checkequal(menu.callback, "editor(""" + demo_files(d) + """, ""readonly"")");
    panels = figure.children(figure.children.type == "Axes");
    assert_checkequal(size(panels, "*"), 2 + 1 + 1);
    // the last drawn first
    assert_checkequal(panels(1).log_flags, "nln");
    assert_checkequal(panels(1).title.text, "convergence (""ipm"")");
    for i = 1:4
        panel = panels(i);
        where = msprintf("figure %d, panel %d", figure_id, i);
        labelled = panel.x_label.text <> "" & panel.y_label.text <> "";
        assert_checkequal(where + ": " + string(labelled), where + ": T");
        key = panel.children(panel.children.type == "Legend");
        assert_checkequal(where + ": " + string(size(key, "*")), where + ": 1");
        assert_checkequal(where + ": " + key.legend_location, where + ": out_upper_right");
        names = key.text;
        assert_checkequal(size(unique(names), "*"), size(names, "*"));
        curves = key.links;
        assert_checkequal(size(curves, "*"), size(names, "*"));
        styles = [];
        for j = 1:size(curves, "*")
            c = curves(j);
            drawn = bool2s([c.line_mode, c.mark_mode] == "on");
            styles = [styles; c.foreground, c.thickness, c.line_style, drawn, c.mark_style];
        end
        distinct = size(unique(styles, "r"), 1);
        assert_checkequal(where + ": " + string(distinct), where + ": " + string(size(names, "*")));
    end
end

// The pendulum's speed, as drawn, at most its bound 0.8 within
// mvt_solve_sc's default tolerance.
figure = findobj("figure_id", 100002);
panels = figure.children(figure.children.type == "Axes");
speed = panels(panels.title.text == "speed and its bound");
assert_checkequal(size(speed, "*"), 1);
key = speed.children(speed.children.type == "Legend");
drawn = [];
for c = key.links
    // the speed at steps 0 to 40, not its bound (constant)
    if size(c.data, 1) == 41 & max(c.data(:, 2)) > min(c.data(:, 2)) then
        drawn = [drawn, c.data(:, 2)];
    end
end
assert_checkequal(size(drawn), [41, 1]);
assert_checktrue(max(drawn) <= 0.8 + mvt_solve_defaults().tol);
// The Bryson-Denham figure names the method of its solution in its name
// and in the title of its first panel; each panel of the solution shows
// it and the exact one.
figure = findobj("figure_id", 100001);
assert_checkfalse(strindex(figure.figure_name, """ipm""") == []);
panels = figure.children(figure.children.type == "Axes");
assert_checkfalse(strindex(panels($).title.text, """ipm""") == []);
for panel = panels(2:$)'
    key = panel.children(panel.children.type == "Legend");
    assert_checkequal(size(grep(key.text, ["T = 200", "exact"]), "*"), 2);
end

// The Bryson-Denham model with its step as a parameter: a solve for T = 50
// gives the same after the problem for another T was set up and solved,
// and so does the other T after T = 50, by both methods.
exec(fileparts(gateway, "path") + "bryson_denham_model.sci", -1);
function r = dg_solve(problem, method)
    opts = struct("quiet", %t, "method", method);
    if method == "ipm" then
        // Left to the solve, the choice of second derivatives follows
        // timings, which may differ from one solve to the next.
        opts.hessian = "differences";
    end
    [u, x, J, status, hist, info] = mvt_solve_sc(problem(6), problem(1), problem(2), problem(3), ..
        problem(4), problem(5), opts);
    r = list(u, J, status, size(hist, 1), info.evaluations);
endfunction
function problem = dg_problem(T)
    [x0, lo, hi, alpha, u0] = bd_problem(T, 1 / 9);
    problem = list(x0, lo, hi, alpha, u0, bd_names(T));
endfunction
for method = ["ipm", "al"]
    for Ts = [50, 200; 200, 50]'
        first = dg_problem(Ts(1));
        alone = dg_solve(first, method);
        second = dg_problem(Ts(2));
        other = dg_solve(second, method);
        again = dg_solve(first, method);
        where = msprintf("%s, T = %d after T = %d", method, Ts(1), Ts(2));
        mprintf("demo_gui: Bryson-Denham, %s\n", where);
        for i = 1:size(alone)
            assert_checkequal(again(i), alone(i));
        end
        assert_checkequal(alone(3), "converged");
        assert_checkequal(size(other(1)), [1, Ts(2)]);
    end
end
// A demo that left Scilab would end the run before this line, with status 0.
mprintf("demo_gui: every demo ran to its end\n");
