// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// mvt_check_sc on models that cannot be evaluated: a model function that
// raises an error or returns something unusable is reported by name, role
// and step, the functions checked before it keep their results, nothing is
// raised to the caller, and the library is left ready for the next call.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/check_helpers.sci"), -1);
T = 20;
[u, x0] = tm_problem(T);
global tc_final_state
x = tc_trajectory(tm_f, u, x0);
tc_final_state = x(:, T + 1);
failure = "mvt_check_sc: %s (%s) %s at step %d: %s";
// Fails at its first call at step 7 after tc_flaky_calls is reset:
// only the host's record of the library's evaluation knows why
// mvt_J_sc failed, a second run of the model passes.
function J = tc_tm_f_x_flaky(u, x, k)
    global tc_flaky_calls
    if k == 7 then
        tc_flaky_calls = tc_flaky_calls + 1;
        if tc_flaky_calls == 1 then
            error("tc: flaky at step 7");
        end
    end
    J = tm_f_x(u, x, k);
endfunction
global tc_flaky_calls
tc_flaky_calls = 0;

// role replaced (in the order of mvt_setf_sc), function, failure
// message, which of the five derivative functions were checked
// before it.  Step 7 of tc_tm_f_x_failing_at_7 is not sampled: only
// mvt_J_sc runs it, and its failure is traced back to the function.
// tc_tm_phi_x_long_name_25c is right, but mvt_setf_sc refuses its name.
cases = list( ..
    list(4, "tc_tm_f_failing", msprintf(failure, "tc_tm_f_failing", "dynamics f", "raised an error", 3, ..
        "tc: the dynamics fail"), [%f, %f, %f, %f, %f]), ..
    list(3, "tc_tm_L_x_failing", msprintf(failure, "tc_tm_L_x_failing", "state gradient of L", ..
        "raised an error", 0, "tc: no state gradient"), [%t, %f, %f, %f, %f]), ..
    list(7, "tc_tm_phi_failing", msprintf(failure, "tc_tm_phi_failing", "final cost phi", "raised an error", ..
        T, "tc: phi fails off the trajectory"), [%t, %t, %t, %t, %f]), ..
    list(6, "tc_tm_f_x_failing_at_7", msprintf(failure, "tc_tm_f_x_failing_at_7", "state Jacobian of f", ..
        "raised an error", 7, "tc: no state Jacobian at step 7"), [%t, %t, %t, %t, %t]), ..
    list(6, "tc_tm_f_x_flaky", msprintf(failure, "tc_tm_f_x_flaky", "state Jacobian of f", ..
        "raised an error", 7, "tc: flaky at step 7"), [%t, %t, %t, %t, %t]), ..
    list(5, "tc_tm_f_u_short", msprintf(failure, "tc_tm_f_u_short", "control Jacobian of f", ..
        "returned 2 values", 0, "a real matrix of at least 6 values expected."), [%t, %t, %f, %f, %f]), ..
    list(1, "tc_tm_L_complex", msprintf(failure, "tc_tm_L_complex", "running cost L", ..
        "returned complex values", 0, "a real number expected."), [%f, %f, %f, %f, %f]), ..
    list(8, "tc_tm_phi_x_text", msprintf(failure, "tc_tm_phi_x_text", "state gradient of phi", ..
        "returned a value of type string", T, "a real matrix of at least 3 values expected."), ..
        [%t, %t, %t, %t, %f]), ..
    list(8, "tc_tm_phi_x_long_name_25c", ..
        "mvt_setf_sc: Wrong size for input argument #8: A name of 1 to 24 bytes expected.", ..
        [%t, %t, %t, %t, %t]));
for i = 1:length(cases)
    cs = cases(i);
    names = tm_names;
    names(cs(1)) = cs(2);
    what = cs(2);
    // The error raised inside a model function must not escape.
    tc_flaky_calls = 0;
    status = execstr("r = mvt_check_sc(names, u, x0, struct(""quiet"", %t));", "errcatch");
    if status <> 0 then
        error(what + ": raised " + strcat(lasterror(), " "));
    end
    assert_checktrue(~r.ok);
    assert_checkequal(r.failed, cs(3));
    assert_checkequal(strindex(r.message, r.failed), 1);
    checked = cs(4);
    for j = 1:5
        fn = r.functions(j);
        assert_checkequal(fn.checked, checked(j));
        // The functions are right: checked means passed.
        assert_checkequal(fn.ok, checked(j));
        if ~checked(j) then
            assert_checktrue(strindex(fn.message, fn.name + " was not checked") == 1 & isnan(fn.step));
        end
    end
    assert_checktrue(~r.gradient.checked & ~r.gradient.ok);

    // Printed: the table with the unchecked functions, then the failure.
    loud = struct("quiet", %f);
    tc_flaky_calls = 0;
    text = tm_console_of("mvt_check_sc(names, u, x0, loud);");
    assert_checktrue(strindex(text, r.failed) <> []);
    assert_checkequal(size(strindex(text, "not checked"), "*"), 1 + sum(~checked));

    // The library is not left in the middle of an evaluation.
    tm_register(tm_names);
    [FI, grd] = mvt_J_sc(u, x0, -%inf * ones(3, T + 1), %inf * ones(3, T + 1), ones(3, 1), 1, zeros(6, 1));
    assert_checktrue(size(grd, "*") == 2 * T & ~isnan(FI));
end

// Without the gradient check the library is not needed: a name that
// it refuses does no harm.
names = tm_names;
names(8) = "tc_tm_phi_x_long_name_25c";
r = mvt_check_sc(names, u, x0, struct("quiet", %t, "directions", 0));
assert_checktrue(r.ok & r.failed == "" & ~r.gradient.checked);
