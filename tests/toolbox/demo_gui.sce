// The demos as demo_gui runs them, in a Scilab with graphics: the toolbox
// adds its demo list, and every demo of it runs to its end without
// leaving Scilab, leaves no variable behind and draws its figure.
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
// Each demo cleans up after itself: no variable of its own is left in
// the user's workspace.
for demo = subdemolist(:, 2)'
    before = [who("local"); "before"];
    exec(demo, -1);
    left = setdiff(who("local"), before);
    found = basename(demo) + " leaves " + string(size(left, "*")) + " variables " + strcat([matrix(left, 1, -1), ""], " ");
    assert_checkequal(found, basename(demo) + " leaves 0 variables ");
end
// Each demo draws its figure, three panels, and in each panel both axes
// labelled, a legend with one entry per curve, every entry of its own
// name and every curve of its own style.
for figure_id = [100001, 100002]
    figure = findobj("figure_id", figure_id);
    assert_checkequal(size(figure, "*"), 1);
    panels = figure.children(figure.children.type == "Axes");
    assert_checkequal(size(panels, "*"), 3);
    for i = 1:3
        panel = panels(i);
        where = msprintf("figure %d, panel %d", figure_id, i);
        labelled = panel.x_label.text <> "" & panel.y_label.text <> "";
        assert_checkequal(where + ": " + string(labelled), where + ": T");
        key = panel.children(panel.children.type == "Legend");
        assert_checkequal(where + ": " + string(size(key, "*")), where + ": 1");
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
// A demo that left Scilab would end the run before this line, with status 0.
mprintf("demo_gui: every demo ran to its end\n");
