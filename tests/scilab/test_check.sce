// mvt_check_sc on right and broken models: right derivatives pass with the
// accuracy of central differences; a broken derivative function is named,
// its error, step and entry are those computed here from the right
// derivative, a transposed Jacobian is recognised as transposed, and the
// gradient check of mvt_J_sc catches what the sampled steps miss.  The
// printed table says the same.
try
    exec(getenv("MVT_SCILAB_TESTS") + "/test_check_support.sci", -1);
    roles = ["L_cmd", "L_etat", "f_cmd", "f_etat", "phi_etat"];
    position = [2, 3, 5, 6, 8];
    base = [1, 1, 4, 4, 7];
    kinds = ["control gradient", "state gradient", "control Jacobian", "state Jacobian", "state gradient"];

    // The demo model, T = 50 (sets bd_h), with controls away from 0 so
    // that every derivative is exercised; the tm_ model, T = 20.
    Tb = 50;
    [bx0, blo, bhi] = bd_problem(Tb, 1 / 9);
    bu = 2 + sin(0.3 * (0:Tb - 1));
    Tt = 20;
    [tu, tx0, tlo, thi, talpha, tcoef, tp] = tm_problem(Tt);
    tm_bounds = struct("etatinf", tlo, "etatsup", thi, "alpha", talpha, "c", tcoef, "p", tp, "quiet", %t);
    quiet = struct("quiet", %t);
    // With loose bounds the demo's cost depends on the controls alone, and
    // so does its gradient: the demo's own bounds bring the state in.
    bd_bounds = struct("etatinf", blo, "etatsup", bhi, "c", 100, "quiet", %t);

    // Right derivatives: every function and the gradient within the
    // accuracy of central differences, far below the tolerance.
    // what, names, controls, initial state, options, steps expected
    right = list( ..
        list("demo model, loose bounds", bd_names(), bu, bx0, quiet), ..
        list("demo model, its own bounds", bd_names(), bu, bx0, bd_bounds), ..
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
        tc_check(r.ok & r.failed == "", what + ": not ok: " + r.message);
        tc_check(strindex(r.message, "mvt_check_sc: All derivatives agree with central differences") == 1, ..
            (what + ": message " + r.message));
        tc_check(and(size(r.functions) == [1, 5]), what + ": five derivative functions expected");
        for j = 1:5
            fn = r.functions(j);
            tag = what + ", " + roles(j);
            tc_check(fn.name == names(position(j)) & fn.role == roles(j) & fn.of == names(base(j)), ..
                (tag + ": name, role or base function"));
            tc_check(fn.checked & fn.ok & ~fn.transposed, tag + ": " + fn.message);
            tc_check(fn.error >= 0 & fn.error <= 1e-7, msprintf("%s: error %.3g", tag, fn.error));
            if j == 5 then
                tc_check(fn.step == T, tag + ": phi''s gradient is checked at step T");
            else
                tc_check(or(fn.step == r.steps), tag + ": worst step not among the steps");
            end
        end
        g = r.gradient;
        tc_check(g.checked & g.ok & g.error >= 0 & g.error <= 1e-7, msprintf("%s: gradient error %.3g", what, g.error));
        tc_check(abs(g.value - g.expected) <= 1e-7 * max(1, abs(g.expected)), what + ": grd . d and its difference");
    end

    // The default steps: at most five, spread, the first and the last.
    for T = [1, 2, 3, 50]
        [x0, lo, hi, alpha, u0] = bd_problem(T, 1 / 9);
        r = mvt_check_sc(bd_names(), ones(1, T), x0, struct("quiet", %t, "directions", 0));
        s = r.steps;
        tc_check(s(1) == 0 & s($) == T - 1 & size(s, "*") == min(T, 5) & and(diff(s) > 0), ..
            msprintf("T = %d: default steps %s", T, strcat(string(s), " ")));
        tc_check(r.ok & ~r.gradient.checked, msprintf("T = %d: without the gradient check", T));
    end
    [bx0, blo, bhi] = bd_problem(Tb, 1 / 9);

    // Broken derivative functions, each named, its error, step and entry
    // those of the right derivative.
    bx = tc_trajectory(bd_f, bu, bx0);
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
            names = bd_names();
            u = bu;
            x = bx;
            N = 2;
            C = 1;
            opts = bd_bounds;
        else
            names = tm_names;
            u = tu;
            x = tx;
            N = 3;
            C = 2;
            opts = quiet;
        end
        T = size(u, 2);
        names(position(j)) = bad_name;
        r = mvt_check_sc(names, u, x(:, 1), opts);
        tc_check(~r.ok & r.failed == "", what + ": not caught: " + r.message);
        fn = r.functions(j);
        tc_check(fn.name == bad_name & fn.checked & ~fn.ok, what + ": not attributed to " + bad_name);
        tc_check(fn.transposed == cs(6), what + ": transposed should be " + string(cs(6)));
        for other = setdiff(1:5, j)
            tc_check(r.functions(other).ok, what + ": " + r.functions(other).name + " reported wrong too");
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
        [worst, where] = tc_expected(good, bad, j < 5, u, x, steps, rows(j), cols(j));
        tc_check(abs(fn.error - worst) <= 1e-7 * max(1, worst), ..
            msprintf("%s: error %.10g, expected %.10g", what, fn.error, worst));
        found = or(where(:, 1) == fn.step & where(:, 2) == fn.entry(1) & where(:, 3) == fn.entry(2));
        tc_check(found, msprintf("%s: worst at step %d, entry (%d,%d), not where expected", what, fn.step, ..
            fn.entry(1), fn.entry(2)));
        // The value returned there and the right one.
        k = fn.step;
        if j == 5 then
            a = bad(x(:, k + 1), k);
            b = matrix(good(x(:, k + 1), k), rows(j), cols(j));
        else
            a = bad(u(:, k + 1), x(:, k + 1), k);
            b = matrix(good(u(:, k + 1), x(:, k + 1), k), rows(j), cols(j));
        end
        a = matrix(a(1:rows(j) * cols(j)), rows(j), cols(j));
        tc_check(fn.value == a(fn.entry(1), fn.entry(2)), what + ": value returned");
        tc_check(abs(fn.expected - b(fn.entry(1), fn.entry(2))) <= 1e-8 * max(1, abs(fn.expected)), ..
            (what + ": value of the differences"));
        if cs(6) then
            tc_check(fn.transpose_error <= 1e-7, what + ": the transpose does not agree");
            tc_check(strindex(fn.message, bad_name + ", the " + kinds(j) + " of " + names(base(j)) + ..
                ", is transposed") == 1, what + ": message " + fn.message);
            tc_check(strindex(r.message, "mvt_check_sc: Wrong derivatives: " + bad_name + " (transposed).") == 1, ..
                (what + ": headline " + r.message));
        else
            tc_check(fn.transpose_error > r.tol, what + ": the transpose agrees");
            tc_check(strindex(fn.message, bad_name + ", the " + kinds(j) + " of " + names(base(j)) + ..
                ", is wrong") == 1, what + ": message " + fn.message);
            tc_check(strindex(r.message, "mvt_check_sc: Wrong derivatives: " + bad_name + ".") == 1, ..
                (what + ": headline " + r.message));
        end
        tc_check(strindex(r.message, fn.message) <> [], what + ": the report''s message omits the function''s");
        // The gradient of the library, built on the broken function, is
        // wrong too.
        tc_check(r.gradient.checked & ~r.gradient.ok & r.gradient.error > r.tol, what + ": gradient not caught");
    end

    // Two broken at once: both named, in the order of mvt_setf_sc.
    names = tm_names;
    names(3) = "tc_tm_L_x_missing";
    names(6) = "tc_tm_f_x_transposed";
    r = mvt_check_sc(names, tu, tx0, quiet);
    tc_check(~r.functions(2).ok & r.functions(4).transposed & r.functions(1).ok & r.functions(3).ok & ..
        r.functions(5).ok, "two broken: attribution");
    tc_check(strindex(r.message, "mvt_check_sc: Wrong derivatives: tc_tm_L_x_missing, tc_tm_f_x_transposed (transposed).") == 1, ..
        "two broken: headline " + r.message);

    // Wrong at step 7 only: the default steps miss it, the gradient check
    // does not; asked for, step 7 shows it.
    names = tm_names;
    names(3) = "tc_tm_L_x_wrong_at_7";
    r = mvt_check_sc(names, tu, tx0, quiet);
    tc_check(~or(r.steps == 7), "step 7 among the default steps: the case proves nothing");
    tc_check(~r.ok & r.functions(2).ok & ~r.gradient.ok, "wrong at step 7: " + r.message);
    tc_check(strindex(r.message, "mvt_check_sc: The gradient of mvt_J_sc disagrees with its cost.") == 1 & ..
        strindex(r.message, "although the derivative functions agree at the sampled steps") <> [], ..
        "wrong at step 7: message " + r.message);
    for steps = list(0:Tt - 1, [7, 3, 7])
        r = mvt_check_sc(names, tu, tx0, struct("steps", steps, "quiet", %t));
        fn = r.functions(2);
        [worst, where] = tc_expected(tm_L_x, tc_tm_L_x_wrong_at_7, %t, tu, tx, 7, 3, 1);
        tc_check(~fn.ok & fn.step == 7 & and(fn.entry == [2, 1]) & abs(fn.error - worst) <= 1e-7, ..
            msprintf("steps %s: %s", strcat(string(steps), " "), fn.message));
        tc_check(and(r.steps == unique(steps)), "steps used");
    end

    // The random directions: from opts.seed, the same for the same seed,
    // and the caller's generator left as it was.
    rand("seed", 12345);
    before = rand("seed");
    r1 = mvt_check_sc(tm_names, tu, tx0, struct("seed", 4, "quiet", %t));
    tc_check(rand("seed") == before, "the caller''s seed was changed");
    r2 = mvt_check_sc(tm_names, tu, tx0, struct("seed", 4, "quiet", %t));
    r3 = mvt_check_sc(tm_names, tu, tx0, struct("seed", 5, "quiet", %t));
    tc_check(r1.gradient.value == r2.gradient.value, "the same seed gave other directions");
    tc_check(r1.gradient.value <> r3.gradient.value, "another seed gave the same directions");

    // The printed table: one line per derivative function with its result,
    // the gradient's line, then the findings; nothing when quiet.
    names = tm_names;
    names(6) = "tc_tm_f_x_transposed";
    text = tm_console_of("mvt_check_sc(names, tu, tx0, tm_bounds);");
    if text == [] then
        text = "";
    end
    tc_check(stripblanks(text) == "", "printed although quiet: " + text);
    loud = tm_bounds;
    loud.quiet = %f;
    text = tm_console_of("mvt_check_sc(names, tu, tx0, loud);");
    r = mvt_check_sc(names, tu, tx0, tm_bounds);
    lines = strsplit(text, ascii(10));
    lines = lines(lines <> "");
    // The first line, the header, five functions, the gradient, the
    // headline and the two findings.
    start = "mvt_check_sc: N = 3, C = 2, T = 20; steps 0 5 10 14 19, phi at 20;";
    first = find(part(lines, 1:length(start)) == start);
    tc_check(size(first, "*") == 1, "first line of the table: " + text);
    table = lines(first:$);
    tc_check(size(table, "*") == 11, msprintf("%d lines printed: %s", size(table, "*"), text));
    expected_end = ["ok", "ok", "ok", "TRANSPOSED", "ok", "WRONG"];
    expected_name = ["tm_L_u", "tm_L_x", "tm_f_u", "tc_tm_f_x_transposed", "tm_phi_x", "grd"];
    for j = 1:6
        words = tokens(table(j + 2));
        tc_check(words(1) == expected_name(j) & words($) == expected_end(j), "table line: " + table(j + 2));
    end
    tc_check(and(tokens(table(2)) == ["function"; "checks"; "error"; "step"; "entry"; "result"]), ..
        "table header: " + table(2));
    tc_check(table(10) == r.functions(4).message & table(11) == r.gradient.message, "findings: " + text);
    tc_check(table(9) == "mvt_check_sc: Wrong derivatives: tc_tm_f_x_transposed (transposed).", "headline: " + text);
catch
    mprintf("FAILED: %s\n", strcat(lasterror(), ascii(10)));
    exit(1);
end
exit(0);
