// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// mvt_check_sc with opts.vectorized = %t, on the demos' models of the
// vectorized form: a right model passes, its columns agreeing with one
// step at a time; a derivative wrong at one step is named with that step
// and entry; a function that mixes the steps' columns is named with its
// role and a column, and the values there are those of the model of one
// step per call; an output of the wrong size stops the check, naming the
// function and the size expected.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/check_helpers.sci"), -1);
vec = struct("vectorized", %t, "quiet", %t);
columns_roles = ["L", "L_u", "L_x", "f", "f_u", "f_x"];

Tp = 40;
pu = 0.5 * cos(0.2 * (0:Tp - 1));
px0 = [0.1; 0];
px = tc_trajectory(pend_f, pu, px0);
Tb = 50;
[bx0, blo, bhi] = bd_problem(Tb, 1 / 9);
bu = 2 + sin(0.3 * (0:Tb - 1));

// Right models, vectorized: every derivative, every column and the
// gradient agree.
right = list( ..
    list("pendulum", pend_vec_names(), pu, px0, vec), ..
    list("Bryson-Denham", bd_vec_names(Tb), bu, bx0, vec), ..
    list("Bryson-Denham, every step, its bounds", bd_vec_names(Tb), bu, bx0, ..
        struct("vectorized", %t, "quiet", %t, "steps", 0:Tb - 1, "xmin", blo, "xmax", bhi, "c", 100)));
for i = 1:length(right)
    cs = right(i);
    r = mvt_check_sc(cs(2), cs(3), cs(4), cs(5));
    what = cs(1) + ": " + r.message;
    assert_checkequal(what + ": " + string(r.ok), what + ": T");
    assert_checkequal(r.failed, "");
    assert_checktrue(r.vectorized);
    assert_checkequal(size(r.columns), [1, 6]);
    for m = 1:6
        c = r.columns(m);
        assert_checkequal(c.role, columns_roles(m));
        assert_checktrue(c.checked & c.ok & c.error >= 0 & c.error <= 1e-12);
    end
    for j = 1:5
        assert_checktrue(r.functions(j).ok & r.functions(j).error <= 1e-7);
    end
    assert_checktrue(r.gradient.ok);
end
// Without the option, the columns are not checked and the report says so.
r = mvt_check_sc(pend_names(), pu, px0, struct("quiet", %t));
assert_checktrue(r.ok & ~r.vectorized & ~or(list2vec(list(r.columns.checked))));

// Broken vectorized models: what, role position (1..8), function,
// index among the columns (0: none mixed), index among the derivative
// functions that is wrong (0: none, from the mixing alone)
broken = list( ..
    list("f_x wrong at step 20", 6, "tc_pend_f_x_wrong_at_20", 0, 4), ..
    list("f reads the first step''s state", 4, "tc_pend_f_first_state", 4, 0), ..
    list("L sums over the steps", 1, "tc_pend_L_summed", 1, 0));
for i = 1:length(broken)
    cs = broken(i);
    names = pend_vec_names();
    names(cs(2)) = cs(3);
    r = mvt_check_sc(names, pu, px0, vec);
    assert_checktrue(~r.ok & r.failed == "");
    assert_checkequal(r.steps, [0, 10, 20, 29, 39]);
    if cs(4) == 0 then
        for m = 1:6
            assert_checktrue(r.columns(m).ok);
        end
    else
        c = r.columns(cs(4));
        assert_checktrue(c.checked & ~c.ok & c.name == cs(3));
        for m = setdiff(1:6, cs(4))
            assert_checktrue(r.columns(m).ok);
        end
        // A column of several steps, and at the entry named, the value of
        // the call on all steps and that of the model of one step per call.
        assert_checktrue(c.column >= 2 & c.step == r.steps(c.column));
        k = c.step;
        clear bad
        execstr("bad = " + cs(3) + ";");
        S = r.steps;
        all_steps = bad(pu(:, S + 1), px(:, S + 1), S);
        all_steps = matrix(all_steps, -1, size(S, "*"));
        assert_checkequal(c.value, all_steps(c.entry, c.column));
        if cs(2) == 4 then
            alone = pend_f(pu(:, k + 1), px(:, k + 1), k);
        else
            alone = pend_L(pu(:, k + 1), px(:, k + 1), k);
        end
        assert_checkequal(c.expected, alone(c.entry));
        assert_checktrue(c.error > 1e-6);
        assert_checktrue(strindex(c.message, msprintf("%s (%s) mixes the columns of the steps", cs(3), ..
            mvt_model_sc([], "roles").what(cs(2)))) == 1);
        assert_checktrue(strindex(c.message, msprintf("its column %d (step %d)", c.column, k)) <> []);
        assert_checkequal(strindex(r.message, "mvt_check_sc: Steps mixed in the vectorized form: " + cs(3) + "."), 1);
    end
    if cs(5) <> 0 then
        fn = r.functions(cs(5));
        assert_checktrue(fn.checked & ~fn.ok & fn.name == cs(3));
        // Its error, step and entry from the right Jacobian, step by step.
        [worst, where] = tc_expected(pend_f_x, tc_pend_f_x_wrong_at_20, %t, pu, px, r.steps, 2, 2);
        assert_checktrue(abs(fn.error - worst) <= 1e-7 * max(1, worst));
        assert_checkequal([fn.step, fn.entry], [20, 2, 1]);
        assert_checkequal(where, [20, 2, 1]);
        for other = setdiff(1:5, cs(5))
            assert_checktrue(r.functions(other).ok);
        end
        assert_checkequal(strindex(r.message, "mvt_check_sc: Wrong derivatives: " + cs(3) + "."), 1);
    end
end

// Outputs of the wrong size: a Jacobian of one step only, and the demo's
// model of one step per call, each stops the check with its role, the
// steps and the size expected.
steps = "0, 10, 20, 29, 39";
names = pend_vec_names();
names(6) = "tc_pend_f_x_one_step";
sizes = list( ..
    list(names, msprintf("mvt_check_sc: tc_pend_f_x_one_step (state Jacobian of f) returned 4 values on the " + ..
        "steps %s at once: a 2-by-2-by-5 array (20 values) expected.", steps)), ..
    list(pend_names(), msprintf("mvt_check_sc: pend_L (running cost L) returned 1 value on the steps %s at once: " + ..
        "a 1-by-5 matrix (5 values) expected.", steps)));
for i = 1:length(sizes)
    cs = sizes(i);
    r = mvt_check_sc(cs(1), pu, px0, vec);
    assert_checkfalse(r.ok);
    assert_checkequal(r.failed, cs(2));
    assert_checkequal(strindex(r.message, cs(2)), 1);
end

// The printed table has a line per column check.
text = tm_console_of("mvt_check_sc(pend_vec_names(), pu, px0, struct(""vectorized"", %t));");
lines = tokens(text, ascii(10));
for m = 1:6
    found = grep(lines, "/columns of " + columns_roles(m) + " .* ok$/", "r");
    assert_checkequal(size(found, "*"), 1);
end
