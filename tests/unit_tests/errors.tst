// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// Every error a user can reach from Scilab, with its exact message: counts,
// types, undersized or misshapen inputs, values that mean nothing, problems
// too large, model functions that cannot be run or return the wrong thing,
// and names that are empty or over 24 bytes.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
tm_register(tm_names);
T = 20;
[u, x0, lo, hi, alpha, c, p] = tm_problem(T);
FI_ref = tm_reference(u, x0, lo, hi, alpha, c, p);
n = tm_names;
all_names = "n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8)";

// Counts, then types, then sizes of the inputs.  The first wrong input
// is the one reported.
J_in = "mvt_J_sc: Wrong number of input argument(s): 7 expected.";
T_in = "mvt_T_sc: Wrong number of input argument(s): 5 expected.";
J_real = "mvt_J_sc: Wrong type for input argument #%d: A real matrix expected.";
J_size = "mvt_J_sc: Wrong size for input argument #%d: at least %d elements expected.";
setf_string = "mvt_setf_sc: Wrong type for input argument #%d: A string expected.";
too_large = ": Problem too large: the state trajectory would need more than 2147483647 values.";
J_shape = "mvt_J_sc: Wrong size for input argument #%d: A 3-by-21 matrix expected.";
J_bounds = "mvt_J_sc: Wrong value for input argument #%d: Bounds without NaN expected " + ..
           "(-%%inf or %%inf for none).";
J_scales = "mvt_J_sc: Wrong value for input argument #5: Positive finite scales expected.";
J_coefficient = "mvt_J_sc: Wrong value for input argument #6: A non-negative finite " + ..
                "penalty coefficient expected.";
lo_nan = lo;
lo_nan(2, 21) = %nan;
hi_nan = hi;
hi_nan(1, 1) = %nan;
tm_check_errors([
  "mvt_J_sc(u, x0, lo, hi, alpha, c)", J_in, ""
  "mvt_J_sc(u, x0, lo, hi, alpha, c, p, p)", J_in, ""
  "mvt_J_sc()", J_in, ""
  "[a1, a2, a3, a4] = mvt_J_sc(u, x0, lo, hi, alpha, c, p)", ..
      "mvt_J_sc: Wrong number of output argument(s): 0 to 3 expected.", ""
  "mvt_J_sc(u, x0, lo, hi, alpha, c, p = p)", ..
      "mvt_J_sc: Wrong number of input argument(s): named arguments are not accepted.", ""
  "mvt_T_sc(u, x0, lo, hi)", T_in, ""
  "mvt_T_sc(u, x0, lo, hi, alpha, c)", T_in, ""
  "[a1, a2, a3] = mvt_T_sc(u, x0, lo, hi, alpha)", ..
      "mvt_T_sc: Wrong number of output argument(s): 0 to 2 expected.", ""
  "mvt_setf_sc(n(1))", "mvt_setf_sc: Wrong number of input argument(s): 8 expected.", ""
  "[a1, a2] = mvt_setf_sc(" + all_names + ")", ..
      "mvt_setf_sc: Wrong number of output argument(s): 0 expected.", ""
  "a1 = mvt_setf_sc(" + all_names + ")", ..
      "mvt_setf_sc: Wrong number of output argument(s): 0 expected.", ""
  "mvt_washup_sc(1)", "mvt_washup_sc: Wrong number of input argument(s): 0 expected.", ""
  "a1 = mvt_washup_sc()", "mvt_washup_sc: Wrong number of output argument(s): 0 expected.", ""
  "[a1, a2] = mvt_washup_sc()", ..
      "mvt_washup_sc: Wrong number of output argument(s): 0 expected.", ""
  "mvt_J_sc(""u"", x0, lo, hi, alpha, c, p)", msprintf(J_real, 1), ""
  "mvt_J_sc(u, sparse(x0), lo, hi, alpha, c, p)", msprintf(J_real, 2), ""
  "mvt_J_sc(u, %t, lo, hi, ""alpha"", c, p)", msprintf(J_real, 2), ""
  "mvt_J_sc(u, x0, lo * (1 + %i), hi, alpha, c, p)", msprintf(J_real, 3), ""
  "mvt_J_sc(u, x0, lo, hi > 0, alpha, c, p)", msprintf(J_real, 4), ""
  "mvt_J_sc(u, x0, lo, hi, int32(alpha), c, p)", msprintf(J_real, 5), ""
  "mvt_J_sc(u, x0, lo, hi, alpha, list(c), p)", msprintf(J_real, 6), ""
  "mvt_J_sc(u, x0, lo, hi, alpha, eye(), p)", msprintf(J_real, 6), ""
  "mvt_J_sc(u, x0, lo, hi, alpha, c, p + %s)", msprintf(J_real, 7), ""
  "mvt_J_sc(u, x0, lo, hi, alpha, c, ones(6, 1, 2))", msprintf(J_real, 7), ""
  "mvt_T_sc(u * %i, x0, lo, hi, alpha)", ..
      "mvt_T_sc: Wrong type for input argument #1: A real matrix expected.", ""
  "mvt_T_sc(u, x0, lo, hi, ""alpha"")", ..
      "mvt_T_sc: Wrong type for input argument #5: A real matrix expected.", ""
  "mvt_setf_sc([n(1), n(2)], n(2), n(3), n(4), n(5), n(6), n(7), n(8))", ..
      msprintf(setf_string, 1), ""
  "mvt_setf_sc(n(1), n(2), n(3), n(4), 5, n(6), n(7), n(8))", msprintf(setf_string, 5), ""
  "mvt_setf_sc(n(1), n(2), n(3), n(4), n(5), n(6), n(7), %t)", msprintf(setf_string, 8), ""
  "mvt_J_sc(u, x0, lo(:, 1:T), hi, alpha, c, p)", msprintf(J_size, 3, 63), ""
  "mvt_J_sc(u, x0, lo, hi(1:62), alpha, c, p)", msprintf(J_size, 4, 63), ""
  "mvt_J_sc(u, x0, lo, hi, alpha(1:2), c, p)", msprintf(J_size, 5, 3), ""
  "mvt_J_sc(u, x0, lo, hi, alpha, [], p)", msprintf(J_size, 6, 1), ""
  "mvt_J_sc(u, x0, lo, hi, alpha, c, p(1:5))", msprintf(J_size, 7, 6), ""
  "mvt_T_sc(u, x0, lo(1:62), hi, alpha)", ..
      "mvt_T_sc: Wrong size for input argument #3: at least 63 elements expected.", ""
  "mvt_T_sc(u, x0, lo, hi, [])", ..
      "mvt_T_sc: Wrong size for input argument #5: at least 3 elements expected.", ""
  "mvt_J_sc(zeros(1, 50000), zeros(50000, 1), lo, hi, alpha, c, p)", "mvt_J_sc" + too_large, ""
  "mvt_T_sc(zeros(1, 50000), zeros(50000, 1), lo, hi, alpha)", "mvt_T_sc" + too_large, ""
  // Bounds with an extra row, or transposed, would be misread.
  "mvt_J_sc(u, x0, lo, [hi; hi(1, :)], alpha, c, p)", msprintf(J_shape, 4), ""
  "mvt_J_sc(u, x0, lo'', hi, alpha, c, p)", msprintf(J_shape, 3), ""
  "mvt_T_sc(u, x0, lo, hi'', alpha)", ..
      "mvt_T_sc: Wrong size for input argument #4: A 3-by-21 matrix expected.", ""
  // Values that cannot mean anything.
  "mvt_J_sc(u, x0, lo_nan, hi, alpha, c, p)", msprintf(J_bounds, 3), ""
  "mvt_J_sc(u, x0, lo, hi_nan, alpha, c, p)", msprintf(J_bounds, 4), ""
  "mvt_J_sc(u, x0, lo, hi, [1; 0; 1], c, p)", J_scales, ""
  "mvt_J_sc(u, x0, lo, hi, [1; -2; 1], c, p)", J_scales, ""
  "mvt_J_sc(u, x0, lo, hi, [1; %nan; 1], c, p)", J_scales, ""
  "mvt_J_sc(u, x0, lo, hi, [1; 1; %inf], c, p)", J_scales, ""
  "mvt_J_sc(u, x0, lo, hi, alpha, -1, p)", J_coefficient, ""
  "mvt_J_sc(u, x0, lo, hi, alpha, %nan, p)", J_coefficient, ""
  "mvt_J_sc(u, x0, lo, hi, alpha, %inf, p)", J_coefficient, ""
  "mvt_J_sc(u, x0, lo, hi, alpha, c, [p(1:5); %nan])", ..
      "mvt_J_sc: Wrong value for input argument #7: Multipliers without NaN expected.", ""
  "mvt_T_sc(u, x0, lo_nan, hi, alpha)", ..
      "mvt_T_sc: Wrong value for input argument #3: Bounds without NaN expected " + ..
      "(-%inf or %inf for none).", ""
  "mvt_T_sc(u, x0, lo, hi, [1; 1; 0])", ..
      "mvt_T_sc: Wrong value for input argument #5: Positive finite scales expected.", ""
]);

// What stays accepted: bounds as one vector or with extra columns, c = 0
// with p = 0 (the cost without penalty), infinite bounds (no bound), NaN
// in the controls or the initial state (NaN results).
assert_checkalmostequal(mvt_J_sc(u, x0, lo(:), hi(:)', alpha, c, p), FI_ref, 1e-12);
assert_checkalmostequal(mvt_J_sc(u, x0, [lo, lo], [hi, %nan * hi], alpha, c, p), FI_ref, 1e-12);
unbounded = -%inf * ones(lo);
FI_bare = tm_reference(u, x0, unbounded, -unbounded, alpha, 1, zeros(p));
assert_checkalmostequal(mvt_J_sc(u, x0, lo, hi, alpha, 0, zeros(p)), FI_bare, 1e-12);
assert_checkalmostequal(mvt_J_sc(u, x0, unbounded, -unbounded, alpha, c, zeros(p)), ..
                        FI_bare, 1e-12);
assert_checktrue(isnan(mvt_J_sc(u, x0 * %nan, lo, hi, alpha, c, p)));
u_nan = u;
u_nan(2, 7) = %nan;
assert_checktrue(isnan(mvt_J_sc(u_nan, x0, lo, hi, alpha, c, p)));

// A refused mvt_setf_sc(...) asked for an output keeps every name.
execstr("a1 = mvt_setf_sc(n(1), n(2), n(3), ""tm_no_such_function"", n(5), n(6), n(7), n(8))", ..
        "errcatch");
assert_checkalmostequal(mvt_J_sc(u, x0, lo, hi, alpha, c, p), FI_ref, 1e-12);

// A refused mvt_setf_sc keeps all eight previous names, even those it
// had accepted before the refused one.
execstr("mvt_setf_sc(n(1), n(2), n(3), ""tm_no_such_function"", 5, n(6), n(7), n(8))", ..
        "errcatch");
assert_checkalmostequal(mvt_J_sc(u, x0, lo, hi, alpha, c, p), FI_ref, 1e-12);

// Model functions that fail or return the wrong thing.  Each row: the
// role replaced (1 to 8, in the order of mvt_setf_sc), the function put
// there, the call, the message raised, the text the console shows.
function y = tm_f_fails(u, x, k)
  if k == 3 then
    error("tm_f_fails: no dynamics at step 3");
  end
  y = tm_f(u, x, k);
endfunction
function y = tm_phi_fails(x, k), error("tm_phi_fails: no final cost"), endfunction
function y = tm_f_unset(u, x, k), endfunction
function tm_f_none(u, x, k), endfunction
function y = tm_f_text(u, x, k), y = "x", endfunction
function y = tm_f_complex(u, x, k), y = tm_f(u, x, k) * %i, endfunction
function y = tm_f_bool(u, x, k), y = x > 0, endfunction
function y = tm_f_int(u, x, k), y = int8(x), endfunction
function y = tm_f_list(u, x, k), y = list(x), endfunction
function y = tm_phi_x_text(x, k), y = "g", endfunction
function y = tm_f_x_small(u, x, k), y = eye(2, 2), endfunction
function y = tm_f_short(u, x, k), y = x(1:2), endfunction
function y = tm_L_empty(u, x, k), y = [], endfunction

J_call = "mvt_J_sc(u, x0, lo, hi, alpha, c, p)";
T_call = "mvt_T_sc(u, x0, lo, hi, alpha)";
J_type = "mvt_J_sc: Wrong type for output argument #1 of ""%s"": A real matrix expected.";
J_short = "mvt_J_sc: Wrong size for output argument #1 of ""%s"": at least %d elements expected.";
undefined = "define function tm_no_such_function for overloading";
model_cases = [
  "4", "tm_no_such_function", J_call, tm_internal_error("mvt_J_sc"), undefined
  "4", "tm_no_such_function", T_call, tm_internal_error("mvt_T_sc"), undefined
  "8", "tm_no_such_function", J_call, tm_internal_error("mvt_J_sc"), undefined
  "4", "tm_f_fails", J_call, tm_internal_error("mvt_J_sc"), "tm_f_fails: no dynamics at step 3"
  "4", "tm_f_fails", T_call, tm_internal_error("mvt_T_sc"), "tm_f_fails: no dynamics at step 3"
  "7", "tm_phi_fails", J_call, tm_internal_error("mvt_J_sc"), "tm_phi_fails: no final cost"
  "4", "tm_f_unset", J_call, tm_internal_error("mvt_J_sc"), ..
      "Undefined variable ''y'' in function ''tm_f_unset''."
  "4", "tm_f_none", J_call, msprintf(J_type, "tm_f_none"), ""
  "4", "tm_f_text", J_call, msprintf(J_type, "tm_f_text"), ""
  "4", "tm_f_complex", T_call, ..
      "mvt_T_sc: Wrong type for output argument #1 of ""tm_f_complex"": A real matrix expected.", ""
  "4", "tm_f_bool", J_call, msprintf(J_type, "tm_f_bool"), ""
  "4", "tm_f_int", J_call, msprintf(J_type, "tm_f_int"), ""
  "4", "tm_f_list", J_call, msprintf(J_type, "tm_f_list"), ""
  "8", "tm_phi_x_text", J_call, msprintf(J_type, "tm_phi_x_text"), ""
  "6", "tm_f_x_small", J_call, msprintf(J_short, "tm_f_x_small", 9), ""
  "5", "tm_f_short", J_call, msprintf(J_short, "tm_f_short", 6), ""
  "1", "tm_L_empty", J_call, msprintf(J_short, "tm_L_empty", 1), ""
  "4", "tm_f_short", T_call, ..
      "mvt_T_sc: Wrong size for output argument #1 of ""tm_f_short"": at least 3 elements expected.", ""
];
for row = 1:size(model_cases, 1)
  tm_register(tm_names_with(evstr(model_cases(row, 1)), model_cases(row, 2)));
  tm_check_error(model_cases(row, 3), model_cases(row, 4), 999, model_cases(row, 5));
end

// After all of these, evaluations are as before.
tm_register(tm_names);
[FI, grd] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkalmostequal(FI, FI_ref, 1e-12);
assert_checkequal(size(grd), [2, T]);

// Names: 24 bytes are taken whole; 25 bytes (in 24 characters here, one
// of two bytes) or none are refused and every entry keeps its name.
function y = tm_dynamics_of_24_chars_(u, x, k), y = tm_f(u, x, k), endfunction
tm_register(tm_names_with(4, "tm_dynamics_of_24_chars_"));
assert_checkalmostequal(mvt_J_sc(u, x0, lo, hi, alpha, c, p), FI_ref, 1e-12);
tm_register(tm_names);
name_size = "mvt_setf_sc: Wrong size for input argument #%d: A name of 1 to 24 bytes expected.";
tm_check_errors([
  "mvt_setf_sc(n(1), n(2), n(3), ""tm_dynamics_of_25_letters"", n(5), n(6), n(7), " + ..
      """tm_no_such_function"")", msprintf(name_size, 4), ""
  "mvt_setf_sc(n(1), n(2), n(3), n(4), n(5), ""tm_dynamics_of_24_charsé"", n(7), n(8))", ..
      msprintf(name_size, 6), ""
  "mvt_setf_sc("""", n(2), n(3), n(4), n(5), n(6), n(7), ""tm_no_such_function"")", ..
      msprintf(name_size, 1), ""
  "mvt_setf_sc(n(1), n(2), n(3), n(4), n(5), n(6), n(7), """")", msprintf(name_size, 8), ""
]);
assert_checkalmostequal(mvt_J_sc(u, x0, lo, hi, alpha, c, p), FI_ref, 1e-12);
// The usual last request: the work storage goes back before Scilab
// unloads the library at exit.
mvt_washup_sc();
