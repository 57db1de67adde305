// The demos as demo_gui runs them, in a Scilab with graphics: the toolbox
// adds its demo list, and every demo of it runs to its end without
// leaving Scilab; the Bryson-Denham one draws its figure.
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
for demo = subdemolist(:, 2)'
    exec(demo, -1);
end
// The three panels of the Bryson-Denham figure.
figure = findobj("figure_id", 100001);
assert_checkequal(size(figure, "*"), 1);
assert_checkequal(size(figure.children(figure.children.type == "Axes"), "*"), 3);
// A demo that left Scilab would end the run before this line, with status 0.
mprintf("demo_gui: every demo ran to its end\n");
