// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// mvt_check_sc on right and broken models: right derivatives pass with the
// accuracy of central differences; a broken derivative function is named,
// its error, step and entry are those computed here from the right
// derivative, a transposed Jacobian is recognised as transposed, and the
// gradient check of mvt_J_sc catches what the sampled steps miss.  The
// printed table says the same.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/check_helpers.sci"), -1);
roles = ["L_u", "L_x", "f_u", "f_x", "phi_x"];
position = [2, 3, 5, 6, 8];
base = [1, 1, 4, 4, 7];
kinds = ["control gradient", "state gradient", "control Jacobian", "state Jacobian", "state gradient"];

// The demo model, T = 50, with controls away from 0 so
// that every derivative is exercised; the tm_ model, T = 20.
Tb = 50;
[bx0, blo, bhi] = bd_problem(Tb, 1 / 9);
bu = 2 + sin(0.3 * (0:Tb - 1));
Tt = 20;
[tu, tx0, tlo, thi, talpha, tcoef, tp] = tm_problem(Tt);
tm_bounds = struct("xmin", tlo, "xmax", thi, "alpha", talpha, "c", tcoef, "p", tp, "quiet", %t);
quiet = struct("quiet", %t);
// With loose bounds the demo's cost depends on the controls alone, and
// so does its gradient: the demo's own bounds bring the state in.
bd_bounds = struct("xmin", blo, "xmax", bhi, "c", 100, "quiet", %t);

// Right derivatives: every function and the gradient within the
// accuracy of central differences, far below the tolerance.
// what, names, controls, initial state, options, steps expected
right = list( ..
    list("demo model, loose bounds", bd_names(Tb), bu, bx0, quiet), ..
    list("demo model, its own bounds", bd_names(Tb), bu, bx0, bd_bounds), ..
    list("tm model, loose bounds", tm_names, tu, tx0, quiet), ..
    list("tm model, bounds active at some steps", tm_names, tu, tx0, tm_bounds), ..
    list("tm model, every step, 6 directions", tm_names, tu, tx0, ..
        struct("steps", 0:Tt - 1, "directions", 6, "quiet", %t)));
for i = 1:length(right)
    cs = right(i);
    what = cs(1);
    names = cs(2);
    T = size(cs(3), 2);
    r = mvt_check_sc(names, cs(3), cs(4), cs(5));
    assert_checktrue(r.ok & r.failed == "");
    assert_checkequal(strindex(r.message, "mvt_check_sc: All derivatives agree with central differences"), 1);
    assert_checktrue(and(size(r.functions) == [1, 5]));
    for j = 1:5
        fn = r.functions(j);
        tag = what + ", " + roles(j);
        assert_checktrue(fn.name == tc_name(names, position(j)) & fn.role == roles(j) & fn.of == tc_name(names, base(j)));
        assert_checktrue(fn.checked & fn.ok & ~fn.transposed);
        assert_checktrue(fn.error >= 0 & fn.error <= 1e-7);
        if j == 5 then
            assert_checkequal(fn.step, T);
        else
            assert_checktrue(or(fn.step == r.steps));
        end
    end
    g = r.gradient;
    assert_checktrue(g.checked & g.ok & g.error >= 0 & g.error <= 1e-7);
    assert_checktrue(abs(g.value - g.expected) <= 1e-7 * max(1, abs(g.expected)));
end

// The default steps: at most five, spread, the first and the last.
for T = [1, 2, 3, 50]
    [x0, lo, hi, alpha, u0] = bd_problem(T, 1 / 9);
    r = mvt_check_sc(bd_names(T), ones(1, T), x0, struct("quiet", %t, "directions", 0));
    s = r.steps;
    assert_checktrue(s(1) == 0 & s($) == T - 1 & size(s, "*") == min(T, 5) & and(diff(s) > 0));
    assert_checktrue(r.ok & ~r.gradient.checked);
end
[bx0, blo, bhi] = bd_problem(Tb, 1 / 9);

// Broken derivative functions, each named, its error, step and entry
// those of the right derivative.
bx = tc_trajectory(bd_f, bu, bx0, list(1 / Tb));
tx = tc_trajectory(tm_f, tu, tx0);
// what, model (1 demo, 2 tm), index among the five, broken function,
// right function, transposed
broken = list( ..
    list("demo: state Jacobian transposed", 1, 4, "tc_bd_f_etat_transposed", bd_f_etat, %t), ..
    list("demo: control Jacobian rows swapped", 1, 3, "tc_bd_f_cmd_swapped", bd_f_cmd, %f), ..
    list("demo: control gradient of L halved", 1, 1, "tc_bd_L_cmd_half", bd_L_cmd, %f), ..
    list("tm: state Jacobian transposed", 2, 4, "tc_tm_f_x_transposed", tm_f_x, %t), ..
    list("tm: control Jacobian transposed, N <> C", 2, 3, "tc_tm_f_u_transposed", tm_f_u, %t), ..
    list("tm: a term missing in the state gradient of L", 2, 2, "tc_tm_L_x_missing", tm_L_x, %f), ..
    list("tm: the sign of phi''s gradient wrong", 2, 5, "tc_tm_phi_x_sign", tm_phi_x, %f));
for i = 1:length(broken)
    cs = broken(i);
    what = cs(1);
    j = cs(3);
    bad_name = cs(4);
    if cs(2) == 1 then
        names = bd_names(Tb);
        params = list(1 / Tb);    // the step h, after k
        u = bu;
        x = bx;
        N = 2;
        C = 1;
        opts = bd_bounds;
    else
        names = tm_names;
        params = list();
        u = tu;
        x = tx;
        N = 3;
        C = 2;
        opts = quiet;
    end
    T = size(u, 2);
    if size(params) == 0 then
        names(position(j)) = bad_name;
    else
        names(position(j)) = list(bad_name, params(:));
    end
    r = mvt_check_sc(names, u, x(:, 1), opts);
    assert_checktrue(~r.ok & r.failed == "");
    fn = r.functions(j);
    assert_checktrue(fn.name == bad_name & fn.checked & ~fn.ok);
    assert_checkequal(fn.transposed, cs(6));
    for other = setdiff(1:5, j)
        assert_checktrue(r.functions(other).ok);
    end

    rows = [C, N, N, N, N];
    cols = [1, 1, C, N, 1];
    steps = r.steps;
    if j == 5 then
        steps = T;
    end
    clear bad good
    execstr("bad = " + bad_name + ";");
    good = cs(5);
    [worst, where] = tc_expected(good, bad, j < 5, u, x, steps, rows(j), cols(j), params);
    assert_checktrue(abs(fn.error - worst) <= 1e-7 * max(1, worst));
    found = or(where(:, 1) == fn.step & where(:, 2) == fn.entry(1) & where(:, 3) == fn.entry(2));
    assert_checktrue(found);
    // The value returned there and the right one.
    k = fn.step;
    if j == 5 then
        a = bad(x(:, k + 1), k, params(:));
        b = matrix(good(x(:, k + 1), k, params(:)), rows(j), cols(j));
    else
        a = bad(u(:, k + 1), x(:, k + 1), k, params(:));
        b = matrix(good(u(:, k + 1), x(:, k + 1), k, params(:)), rows(j), cols(j));
    end
    a = matrix(a(1:rows(j) * cols(j)), rows(j), cols(j));
    assert_checkequal(fn.value, a(fn.entry(1), fn.entry(2)));
    assert_checktrue(abs(fn.expected - b(fn.entry(1), fn.entry(2))) <= 1e-8 * max(1, abs(fn.expected)));
    if cs(6) then
        assert_checktrue(fn.transpose_error <= 1e-7);
        assert_checktrue(strindex(fn.message, bad_name + ", the " + kinds(j) + " of " + tc_name(names, base(j)) + ..
            ", is transposed") == 1);
        assert_checkequal(strindex(r.message, "mvt_check_sc: Wrong derivatives: " + bad_name + " (transposed)."), 1);
    else
        assert_checktrue(fn.transpose_error > r.tol);
        assert_checktrue(strindex(fn.message, bad_name + ", the " + kinds(j) + " of " + tc_name(names, base(j)) + ..
            ", is wrong") == 1);
        assert_checkequal(strindex(r.message, "mvt_check_sc: Wrong derivatives: " + bad_name + "."), 1);
    end
    assert_checktrue(strindex(r.message, fn.message) <> []);
    // The gradient of the library, built on the broken function, is
    // wrong too.
    assert_checktrue(r.gradient.checked & ~r.gradient.ok & r.gradient.error > r.tol);
end

// Two broken at once: both named, in the order of mvt_setf_sc.
names = tm_names;
names(3) = "tc_tm_L_x_missing";
names(6) = "tc_tm_f_x_transposed";
r = mvt_check_sc(names, tu, tx0, quiet);
// two broken: attribution
assert_checktrue(~r.functions(2).ok & r.functions(4).transposed & r.functions(1).ok & r.functions(3).ok & ..
    r.functions(5).ok);
assert_checkequal(strindex(r.message, "mvt_check_sc: Wrong derivatives: tc_tm_L_x_missing, tc_tm_f_x_transposed (transposed)."), 1);

// Wrong at step 7 only: the default steps miss it, the gradient check
// does not; asked for, step 7 shows it.
names = tm_names;
names(3) = "tc_tm_L_x_wrong_at_7";
r = mvt_check_sc(names, tu, tx0, quiet);
// step 7 among the default steps: the case proves nothing
assert_checktrue(~or(r.steps == 7));
assert_checktrue(~r.ok & r.functions(2).ok & ~r.gradient.ok);
assert_checktrue(strindex(r.message, "mvt_check_sc: The gradient of mvt_J_sc disagrees with its cost.") == 1 & ..
    strindex(r.message, "although the derivative functions agree at the sampled steps") <> []);
for steps = list(0:Tt - 1, [7, 3, 7])
    r = mvt_check_sc(names, tu, tx0, struct("steps", steps, "quiet", %t));
    fn = r.functions(2);
    [worst, where] = tc_expected(tm_L_x, tc_tm_L_x_wrong_at_7, %t, tu, tx, 7, 3, 1);
    assert_checktrue(~fn.ok & fn.step == 7 & and(fn.entry == [2, 1]) & abs(fn.error - worst) <= 1e-7);
    // steps used
    assert_checktrue(and(r.steps == unique(steps)));
end

// The random directions: from opts.seed, the same for the same seed,
// and the caller's generator left as it was.
rand("seed", 12345);
before = rand("seed");
r1 = mvt_check_sc(tm_names, tu, tx0, struct("seed", 4, "quiet", %t));
// the caller''s seed was changed
assert_checkequal(rand("seed"), before);
r2 = mvt_check_sc(tm_names, tu, tx0, struct("seed", 4, "quiet", %t));
r3 = mvt_check_sc(tm_names, tu, tx0, struct("seed", 5, "quiet", %t));
// the same seed gave other directions
assert_checkequal(r1.gradient.value, r2.gradient.value);
// another seed gave the same directions
assert_checktrue(r1.gradient.value <> r3.gradient.value);

// The printed table: one line per derivative function with its result,
// the gradient's line, then the findings; nothing when quiet.
names = tm_names;
names(6) = "tc_tm_f_x_transposed";
text = tm_console_of("mvt_check_sc(names, tu, tx0, tm_bounds);");
if text == [] then
    text = "";
end
assert_checkequal(stripblanks(text), "");
loud = tm_bounds;
loud.quiet = %f;
text = tm_console_of("mvt_check_sc(names, tu, tx0, loud);");
r = mvt_check_sc(names, tu, tx0, tm_bounds);
// tokens, not strsplit(text, ascii(10)), which Scilab 2024.1 refuses
// ("PCRE2 pattern was ill-formed"); it drops the empty lines.
lines = tokens(text, ascii(10));
// The first line, the header, five functions, the gradient, the
// headline and the two findings.
start = "mvt_check_sc: N = 3, C = 2, T = 20; steps 0 5 10 14 19, phi at 20;";
first = find(part(lines, 1:length(start)) == start);
assert_checkequal(size(first, "*"), 1);
table = lines(first:$);
assert_checkequal(size(table, "*"), 11);
expected_end = ["ok", "ok", "ok", "TRANSPOSED", "ok", "WRONG"];
expected_name = ["tm_L_u", "tm_L_x", "tm_f_u", "tc_tm_f_x_transposed", "tm_phi_x", "grd"];
for j = 1:6
    words = tokens(table(j + 2));
    assert_checktrue(words(1) == expected_name(j) & words($) == expected_end(j));
end
assert_checktrue(and(tokens(table(2)) == ["function"; "checks"; "error"; "step"; "entry"; "result"]));
assert_checktrue(table(10) == r.functions(4).message & table(11) == r.gradient.message);
assert_checkequal(table(9), "mvt_check_sc: Wrong derivatives: tc_tm_f_x_transposed (transposed).");

// The step rule: a derivative is wrong only when no difference step
// agrees with it.  A right stiff Jacobian passes at the defaults, one
// wrong by 1e-3 is still named; on the unstable reactor of
// solve_helpers.sci, at its solution and with its bounds (a trajectory on
// its bound, a penalty whose kink the differences cross), the gradient
// line passes at every delta.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);
[rx0, rlo, rhi, ralpha, ru0] = ts_cstr_problem(50, 10);
[ru, rx] = mvt_solve_sc(ts_cstr_names(), rx0, rlo, rhi, ralpha, ru0, struct("quiet", %t));
rk_names_off = tc_rk_names;
rk_names_off(6) = "tc_rk_f_x_off";
rk_u = 1 + 0.1 * sin(1:20);
// what, names, controls, initial state, options, ok, wrong function
steps = list( ..
    list("stiff Jacobian", tc_rk_names, rk_u, [1; 0.5], quiet, %t, ""), ..
    list("stiff Jacobian off by 1e-3", rk_names_off, rk_u, [1; 0.5], quiet, %f, "tc_rk_f_x_off"), ..
    list("reactor with its bounds", ts_cstr_names(), ru, rx0, ..
        struct("quiet", %t, "xmin", rlo, "xmax", rhi), %t, ""), ..
    list("reactor with its bounds, delta 1e-7", ts_cstr_names(), ru, rx0, ..
        struct("quiet", %t, "xmin", rlo, "xmax", rhi, "delta", 1e-7), %t, ""), ..
    list("reactor without bounds", ts_cstr_names(), ru, rx0, quiet, %t, ""));
for i = 1:length(steps)
    cs = steps(i);
    r = mvt_check_sc(cs(2), cs(3), cs(4), cs(5));
    what = cs(1) + ": " + r.message;
    assert_checkequal(what + ": " + string(r.ok), what + ": " + string(cs(6)));
    assert_checkequal(r.failed, "");
    if cs(6) then
        assert_checktrue(r.gradient.ok);
    else
        assert_checkequal(strindex(r.message, "mvt_check_sc: Wrong derivatives: " + cs(7) + "."), 1);
        assert_checktrue(abs(r.functions(4).error - 1e-3) <= 1e-5);
        assert_checkequal(r.delta, mvt_check_defaults().delta);
    end
end
