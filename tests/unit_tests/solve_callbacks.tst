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
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_support.sci"), -1);

// The model of tp_model.c (N = 2, C = 1, parameters [h, a, b, w]) as
// Scilab functions with parameters and as C routines; with a = h / 2 and
// b = w = 0 it is the Bryson-Denham model of the demo.
tpc_routines = ["tpc_L", "tpc_L_u", "tpc_L_x", "tpc_f", "tpc_f_u", "tpc_f_x", "tpc_phi", "tpc_phi_x"];
tm_link_model(tpc_routines, "tp_model.c", "c", "tpc");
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
function [u, x, J, status, info] = ts_solve(names, method)
    global ts_calls
    ts_calls = [0, 0];
    opts = struct("method", method, "quiet", %t, "output", ts_output, ..
                  "functions", ["ts_setf", "ts_J", "ts_T", "ts_washup"]);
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
  "mvt_ipm_sc(other, x0, lo, hi, alpha, -%inf * ones(u0), %inf * ones(u0), u0, 1e-8, 10, ""bfgs"", 0, [])", "mvt_ipm_sc"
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
