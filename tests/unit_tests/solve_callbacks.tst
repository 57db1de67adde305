// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// What opts.output and the model functions may do to the solve that runs
// them: nothing.  A call of the toolbox's functions from them (another
// model registered, the work storage released, another check or solve, an
// evaluation) is refused for the whole solve, with both methods, and the
// solve ends "failed" naming opts.output or the model function; caught by
// the callback, the refusal leaves the solve as it would have been.  A
// routine of the model unlinked (ulink) by opts.output ends the solve
// "failed" before the routine is called again.  Also: a user's function
// named mvt_* is the user's, and a failing model function that is none of
// the model's is reported as such.
// The checks of C routines build C code with ilib_for_link: without a
// compiler they are skipped, as Scilab's own tests that build code are,
// and the others run alone.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);

// The model of tp_model.c (N = 2, C = 1, parameters [h, a, b, w]) as
// Scilab functions with parameters and as C routines; with a = h / 2 and
// b = w = 0 it is the Bryson-Denham model of the demo.
tpc_routines = ["tpc_L", "tpc_L_u", "tpc_L_x", "tpc_f", "tpc_f_u", "tpc_f_x", "tpc_phi", "tpc_phi_x"];
compiled = haveacompiler();
if compiled then
  tm_link_model(tpc_routines, "tp_model.c", "c", "tpc");
else
  mprintf("no C compiler (haveacompiler() is %%f): the checks of C routines are skipped\n");
end
function y = tp_f(u, x, k, h), y = [x(1) + h * x(2); x(2) + h * u(1)]; endfunction
function J = tp_f_u(u, x, k, h), J = [0; h]; endfunction
function J = tp_f_x(u, x, k, h), J = [1, h; 0, 1]; endfunction
function y = tp_L(u, x, k, a, b), y = a * u(1) * u(1) + b * (x(1) * x(1) + x(2) * x(2)) + k / 100 * x(1); endfunction
function g = tp_L_u(u, x, k, a), g = 2 * a * u(1); endfunction
function g = tp_L_x(u, x, k, b), g = [2 * b * x(1) + k / 100; 2 * b * x(2)]; endfunction
function y = tp_phi(x, k, w), y = w * (x(1) * x(1) + x(2) * x(2)); endfunction
function g = tp_phi_x(x, k, w), g = 2 * w * x; endfunction
function entries = tp_entries(p)
  [h, a, b, w] = (p(1), p(2), p(3), p(4));
  entries = list(list("tp_L", a, b), list("tp_L_u", a), list("tp_L_x", b), list("tp_f", h), ..
                 list("tp_f_u", h), list("tp_f_x", h), list("tp_phi", w), list("tp_phi_x", w));
endfunction
function entries = tpc_entries(p)
  entries = list();
  for m = 1:8
    entries(m) = list(tpc_routines(m), p);
  end
endfunction
T = 20;
[x0, lo, hi, alpha, u0] = bd_problem(T, 1 / 9);
h = 1 / T;
p = [h, h / 2, 0, 0];
model = tp_entries(p);
other = tp_entries([2 * h, h / 2, 0, 0]);  // another model of the same size
routines = tpc_entries(p);

// The four functions of the library, counted: the storage is released once.
function ts_setf(a1, a2, a3, a4, a5, a6, a7, a8)
    global ts_calls
    ts_calls(1) = ts_calls(1) + 1;
    mvt_setf_sc(a1, a2, a3, a4, a5, a6, a7, a8);
endfunction
function [FI, grd, etat] = ts_J(u, x0, lo, hi, alpha, c, p)
    [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
endfunction
function [Th, etat] = ts_T(u, x0, lo, hi, alpha)
    [Th, etat] = mvt_T_sc(u, x0, lo, hi, alpha);
endfunction
function ts_washup()
    global ts_calls
    ts_calls(2) = ts_calls(2) + 1;
    mvt_washup_sc();
endfunction
global ts_calls ts_action ts_catch ts_caught

// opts.output that runs ts_action at its second call, letting its error
// through or catching it into ts_caught.
function stop = ts_output(it)
    global ts_action ts_catch ts_caught
    stop = %f;
    if it.iteration <> 2 then
        return
    end
    if ts_catch then
        if execstr(ts_action, "errcatch") <> 0 then
            ts_caught = lasterror();
        end
    else
        execstr(ts_action);
    end
endfunction
// The options of solves compared with each other: under "ipm" they take
// the same second derivatives (left to the solve, the choice by cost
// follows timings).
function opts = ts_compared_opts(method)
    opts = struct("method", method, "quiet", %t);
    if method == "ipm" then
        opts.hessian = "differences";
    end
endfunction
function [u, x, J, status, info] = ts_solve(names, method)
    global ts_calls
    ts_calls = [0, 0];
    opts = ts_compared_opts(method);
    opts.output = ts_output;
    opts.functions = ["ts_setf", "ts_J", "ts_T", "ts_washup"];
    [u, x, J, status, hist, info] = mvt_solve_sc(names, x0, lo, hi, alpha, u0, opts);
    assert_checkequal(ts_calls, [1, 1]);  // registered once, released once
endfunction

// Each row: the instruction run by opts.output, the toolbox's function
// refused.
z = "zeros(4, 1)";
actions = [
  "mvt_setf_sc(other(1), other(2), other(3), other(4), other(5), other(6), other(7), other(8))", "mvt_setf_sc"
  "mvt_washup_sc()", "mvt_washup_sc"
  "mvt_check_sc(other, u0, x0, struct(""quiet"", %t))", "mvt_check_sc"
  "mvt_J_sc(u0, x0, lo, hi, alpha, 1, " + z + ")", "mvt_J_sc"
  "mvt_T_sc(u0, x0, lo, hi, alpha)", "mvt_T_sc"
  "mvt_solve_sc(other, x0, lo, hi, alpha, u0, struct(""quiet"", %t))", "mvt_solve_sc"
  "mvt_model_sc(""tp_f"", ""f"", 0, [0; 1], 0, h)", "mvt_model_sc"
  "mvt_ipm_sc(other, x0, lo, hi, alpha, u0, struct(""umin"", -%inf * ones(u0), ""umax"", %inf * ones(u0), " + ..
    """tol"", 1e-8, ""max_iter"", 10, ""hessian"", ""bfgs"", ""display"", ""off"", ""output"", [], ""stall"", []))", "mvt_ipm_sc"
];
J_plain_of = struct();
runner = struct("ipm", "mvt_ipm_sc runs opts.output or a model function", "al", "mvt_solve_sc runs opts.output");
for method = ["ipm", "al"]
  ts_action = "";
  ts_catch = %f;
  [u_plain, x_plain, J_plain, status_plain] = ts_solve(model, method);
  assert_checkequal(status_plain, "converged");
  J_plain_of(method) = J_plain;
  for row = 1:size(actions, 1)
    ts_action = actions(row, 1);
    refusal = actions(row, 2) + ": Cannot run while " + runner(method) + ".";
    // Let through: "failed", naming opts.output and the refusal.
    ts_catch = %f;
    [u, x, J, status, info] = ts_solve(model, method);
    assert_checkequal(list(method, row, status), list(method, row, "failed"));
    assert_checkequal(info.message, "mvt_solve_sc: opts.output failed: " + refusal);
    // Caught: the solve as it would have been.
    ts_catch = %t;
    ts_caught = "";
    [u, x, J, status, info] = ts_solve(model, method);
    assert_checkequal(list(method, row, ts_caught), list(method, row, refusal));
    assert_checkequal(list(u, x, J, status), list(u_plain, x_plain, J_plain, status_plain));
  end
end

// opts.output that unlinks the model's routines: "failed" before they are
// called again (under "ipm" the solve would call the old addresses).
function tpc_id = ts_link_routines()
  [linked, tpc_id] = c_link("tpc_L");
  if ~linked then
    tm_link_model(tpc_routines, "tp_model.c", "c", "tpc");
    [linked, tpc_id] = c_link("tpc_L");
  end
endfunction
unlinked = struct("ipm", "it unlinked the routine ""tpc_L"" of the model, which the solve runs; the solve " + ..
                  "stopped before calling it again", ..
                  "al", "it unlinked or redefined names(1) (running cost L) ""tpc_L"", which the solve runs.");
for method = ["ipm", "al"]
  if ~compiled then
    break
  end
  ts_catch = %f;
  ts_action = "";
  ts_link_routines();
  [u_plain, x_plain, J_plain, status_plain] = ts_solve(routines, method);
  assert_checkequal(status_plain, "converged");
  assert_checkalmostequal(J_plain, J_plain_of(method), 1e-6);
  ts_action = "ulink(" + string(ts_link_routines()) + ")";
  [u, x, J, status, info] = ts_solve(routines, method);
  assert_checkequal(list(method, status), list(method, "failed"));
  assert_checkequal(info.message, "mvt_solve_sc: opts.output failed: " + unlinked(method));
  assert_checkequal(mvt_model_sc("tpc_L"), "");
end

// The same rule for a model function: L, which runs ts_model_action at
// step 3, with the other functions as Scilab functions or routines.
function y = ts_L_acting(u, x, k, a, b)
  global ts_model_action
  if k == 3 & ts_model_action <> "" then
    execstr(ts_model_action);
  end
  y = tp_L(u, x, k, a, b);
endfunction
global ts_model_action
ts_output_none = "";
acting = model;
acting(1) = list("ts_L_acting", p(2), p(3));
acting_routines = routines;
acting_routines(1) = acting(1);
// Each row: the entries, the instruction, what the message says.
setf_other = actions(1, 1);
model_cases = list(..
  list(acting, setf_other, struct("ipm", "mvt_setf_sc: Cannot run while mvt_ipm_sc runs opts.output or a model function.", ..
                                  "al", "mvt_setf_sc: Cannot run while mvt_J_sc or mvt_T_sc is evaluating the model.")), ..
  list(acting, "mvt_washup_sc()", struct("ipm", "mvt_washup_sc: Cannot run while mvt_ipm_sc runs opts.output or a model function.", ..
                                          "al", "mvt_washup_sc: Cannot run while mvt_J_sc or mvt_T_sc is evaluating the model.")));
if compiled then
  model_cases($ + 1) = list(acting_routines, "ulink(" + string(ts_link_routines()) + ")", ..
       struct("ipm", "ts_L_acting (running cost L) unlinked the routine ""tpc_L_u"" of the model at step 3; the solve stopped before calling it again.", ..
              "al", "ts_L_acting (running cost L) raised an error at step 3: mvt_J_sc: The routine ""tpc_f"" " + ..
                    "was unlinked while ""ts_L_acting"" ran."));
end
ts_action = "";
for method = ["ipm", "al"]
  for row = 1:size(model_cases)
    if compiled then
      ts_link_routines();
    end
    ts_model_action = model_cases(row)(2);
    [u, x, J, status, info] = ts_solve(model_cases(row)(1), method);
    ts_model_action = "";
    said = model_cases(row)(3)(method);
    assert_checkequal(list(method, row, status), list(method, row, "failed"));
    assert_checktrue(strindex(info.message, "mvt_solve_sc: Evaluation failed: ") == 1);
    assert_checkfalse(strindex(info.message, said) == []);
  end
end

// A user's function named like ours runs its own model: its local f2 is
// the dynamics, not the console's f2, and its locals are not hidden.
function y = f2(u, x, k)
  y = tp_f(u, x, k, 2 * h);  // the console's: another model
endfunction
function [J, status] = mvt_my_run(method)
  function y = f2(u, x, k)
    y = tp_f(u, x, k, h_mine);
  endfunction
  h_mine = h;
  names = bd_names(T);
  names(4) = "f2";
  [u, x, J, status] = mvt_solve_sc(names, x0, lo, hi, alpha, u0, ts_compared_opts(method));
endfunction
for method = ["ipm", "al"]
  [u_bd, x_bd, J_bd, status_bd] = mvt_solve_sc(bd_names(T), x0, lo, hi, alpha, u0, ts_compared_opts(method));
  [J, status] = mvt_my_run(method);
  assert_checkequal(list(J, status), list(J_bd, status_bd));
end

// An evaluation that fails in a function that is none of the model's (a
// wrapper of mvt_J_sc that evaluates another model): the report says so,
// and the solve ends "failed" with the storage released.
function y = ts_L_failing(u, x, k)
  error("ts_L_failing: cannot evaluate");
endfunction
function [FI, grd, etat] = ts_J_elsewhere(u, x0, lo, hi, alpha, c, p)
  names = bd_names(T);
  mvt_setf_sc("ts_L_failing", names(2), names(3), names(4), names(5), names(6), names(7), names(8));
  [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
endfunction
opts = struct("method", "al", "quiet", %t, "functions", ["ts_setf", "ts_J_elsewhere", "ts_T", "ts_washup"]);
ts_calls = [0, 0];
[u, x, J, status, hist, info] = mvt_solve_sc(bd_names(T), x0, lo, hi, alpha, u0, opts);
assert_checkequal(list(status, ts_calls), list("failed", [1, 1]));
assert_checktrue(strindex(info.message, "mvt_solve_sc: Evaluation failed: mvt_J_sc: Internal error") == 1);
assert_checkfalse(strindex(info.message, "; ts_L_failing (model function) raised an error at step 0: " + ..
                           "ts_L_failing: cannot evaluate") == []);
