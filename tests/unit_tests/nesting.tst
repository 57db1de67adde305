// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// A model function that calls one of the four functions while mvt_J_sc or
// mvt_T_sc is under way: the inner call is refused with a clear error and
// the outer request goes on undisturbed, or fails as a whole when the
// model function lets the error through.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
T = 20;
[u, x0, lo, hi, alpha, c, p] = tm_problem(T);
tm_register(tm_names);
[FI_plain, grd_plain, etat_plain] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
[Th_plain, etat_T_plain] = mvt_T_sc(u, x0, lo, hi, alpha);

// The dynamics, which at step 2 runs the instruction tm_nested, catching
// its error into tm_nested_messages when tm_nested_catch is true.
function y = tm_f_nesting(u, x, k)
  global tm_nested tm_nested_catch tm_nested_messages tm_args
  if k == 2 then
    if tm_nested_catch then
      if execstr(tm_nested, "errcatch") <> 0 then
        tm_nested_messages($ + 1) = lasterror();
      end
    else
      execstr(tm_nested);
    end
  end
  y = tm_f(u, x, k);
endfunction
global tm_nested tm_nested_catch tm_nested_messages tm_args
tm_args = list(u, x0, lo, hi, alpha, c, p);
tm_register(tm_names_with(4, "tm_f_nesting"));

a = "tm_args";
inner_calls = [
  "mvt_J_sc", "[a1, a2, a3] = mvt_J_sc(" + a + "(1), " + a + "(2), " + a + "(3), " + a + ..
      "(4), " + a + "(5), " + a + "(6), " + a + "(7))"
  "mvt_T_sc", "a1 = mvt_T_sc(" + a + "(1), " + a + "(2), " + a + "(3), " + a + "(4), " + ..
      a + "(5))"
  "mvt_setf_sc", "mvt_setf_sc(""tm_L"", ""tm_L_u"", ""tm_L_x"", ""tm_f"", ""tm_f_u"", " + ..
      """tm_f_x"", ""tm_phi"", ""tm_phi_x"")"
  "mvt_washup_sc", "mvt_washup_sc()"
];
refused = ": Cannot run while mvt_J_sc or mvt_T_sc is evaluating the model.";
tm_nested_catch = %t;
for row = 1:size(inner_calls, 1)
  tm_nested = inner_calls(row, 2);
  tm_nested_messages = list();
  [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  assert_checkequal(list(FI, grd, etat), list(FI_plain, grd_plain, etat_plain));
  tm_nested_messages($ + 1) = "after mvt_J_sc";
  [Th, etat_T] = mvt_T_sc(u, x0, lo, hi, alpha);
  assert_checkequal(list(Th, etat_T), list(Th_plain, etat_T_plain));
  expected = inner_calls(row, 1) + refused;
  assert_checkequal(tm_nested_messages, list(expected, "after mvt_J_sc", expected));
end

// Let through, the inner refusal fails the outer request; the console
// shows why.  The next request is unaffected.
tm_nested_catch = %f;
tm_nested = inner_calls(2, 2);
tm_check_error("mvt_J_sc(u, x0, lo, hi, alpha, c, p)", tm_internal_error("mvt_J_sc"), 999, ..
                "mvt_T_sc" + refused);
tm_nested = inner_calls(1, 2);
tm_check_error("mvt_T_sc(u, x0, lo, hi, alpha)", tm_internal_error("mvt_T_sc"), 999, ..
                "mvt_J_sc" + refused);
tm_register(tm_names);
[FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkequal(list(FI, grd, etat), list(FI_plain, grd_plain, etat_plain));
