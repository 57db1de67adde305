// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// The host's own functions: mvt_lbfgsb_sc solves bounded problems to the
// optimum that qld gives, starts again warm from a finished state, keeps
// the shape of x, keeps the 16 latest solves and refuses bad arguments
// with exact messages;
// mvt_failure_sc gives the failing model function's own message, name
// and step, and forgets it at the next request.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/support.sci"), -1);

// Drives mvt_lbfgsb_sc on 1/2 x'Ax - b'x from x (any shape) within
// [lo, hi], from task and state; returns the point, the final task, the
// state and the evaluations.
function [x, task, state, evals] = tl_solve(A, b, x, lo, hi, task, state)
  evals = 0;
  f = 0;
  g = zeros(x);
  if task == "FG_START" then
    f = x(:)' * A * x(:) / 2 - b' * x(:);
    g = matrix(A * x(:) - b, size(x));
    evals = 1;
  end
  for i = 1:1000
    [x, task, state] = mvt_lbfgsb_sc(x, f, g, lo, hi, task, state);
    if part(task, 1:2) == "FG" then
      f = x(:)' * A * x(:) / 2 - b' * x(:);
      g = matrix(A * x(:) - b, size(x));
      evals = evals + 1;
    elseif task <> "NEW_X" then
      return
    end
  end
  error("tl_solve: no end after 1000 calls");
endfunction

// A convex quadratic in 6 unknowns with a non-diagonal Hessian; some
// bounds bind, one unknown is free of bounds.
n = 6;
M = [2, -1, 0, 0, 0, 0; -1, 2, -1, 0, 0, 0; 0, -1, 2, -1, 0, 0; 0, 0, -1, 2, -1, 0; ..
     0, 0, 0, -1, 2, -1; 0, 0, 0, 0, -1, 2];
A = M + eye(n, n);
b = [3; -4; 1; 5; -2; 0.5];
lo = [-%inf; -0.5; -1; -1; -1; 0];
hi = [%inf; 1; 1; 0.8; 1; 1];
[x_ref, lagr, status] = qld(A, -b, [], [], lo, hi, 0);
assert_checkequal(status, 0);
assert_checktrue(or(abs(x_ref - lo) < 1e-12 | abs(x_ref - hi) < 1e-12));   // a bound binds

x0 = zeros(2, 3);   // the shape of x is kept
[x, task, state] = mvt_lbfgsb_sc(x0, 0, zeros(x0), lo, hi, "START", [5; 0; 1e-12]);
assert_checkequal(task, "FG_START");
assert_checkequal(size(x), [2, 3]);
[x, task, state, evals] = tl_solve(A, b, x, lo, hi, task, state);
assert_checkequal(size(x), [2, 3]);
assert_checktrue(part(task, 1:11) == "CONVERGENCE" | task == "ABNORMAL_TERMINATION_IN_LNSRCH");
assert_checkalmostequal(x(:), x_ref, 1e-8, 1e-10);
assert_checktrue(and(x(:) >= lo & x(:) <= hi));

// A warm start from the finished state on another right-hand side: the
// new optimum, with the curvature pairs kept.
b2 = b + [1; 1; -1; 0; 0; -0.5];
x2_ref = qld(A, -b2, [], [], lo, hi, 0);
[x2, task2, state2, evals_warm] = tl_solve(A, b2, x, lo, hi, "FG_START", state);
assert_checkalmostequal(x2(:), x2_ref, 1e-8, 1e-10);
[x3, task3, state3] = mvt_lbfgsb_sc(x, 0, zeros(x), lo, hi, "START", [5; 0; 1e-12]);
[x3, task3, state3, evals_cold] = tl_solve(A, b2, x3, lo, hi, task3, state3);
assert_checkalmostequal(x3(:), x2_ref, 1e-8, 1e-10);

// A start outside the bounds is moved inside.
[x, task] = mvt_lbfgsb_sc(10 * ones(n, 1), 0, zeros(n, 1), lo, hi, "START", [3; 1e7; 0]);
assert_checktrue(and(x >= lo & x <= hi));

// Errors.
s = state;
z = zeros(n, 1);
wrong_state = "mvt_lbfgsb_sc: Wrong value for input argument #7: The state of a solve of 6 unknowns under way expected.";
wrong_start = "mvt_lbfgsb_sc: Wrong value for input argument #7: [m; factr; pgtol] expected, with m " + ..
    "an integer from 1 to 100 and factr, pgtol finite and non-negative.";
tm_check_errors([
  "mvt_lbfgsb_sc(z, 0, z, lo, hi, ""NEW_X"")", "mvt_lbfgsb_sc: Wrong number of input argument(s): 7 expected.", ""
  "[a, b, c, d] = mvt_lbfgsb_sc(z, 0, z, lo, hi, ""NEW_X"", s)", ..
      "mvt_lbfgsb_sc: Wrong number of output argument(s): 0 to 3 expected.", ""
  "mvt_lbfgsb_sc(""z"", 0, z, lo, hi, ""NEW_X"", s)", ..
      "mvt_lbfgsb_sc: Wrong type for input argument #1: A real matrix expected.", ""
  "mvt_lbfgsb_sc(z, %i, z, lo, hi, ""NEW_X"", s)", ..
      "mvt_lbfgsb_sc: Wrong type for input argument #2: A real matrix expected.", ""
  "mvt_lbfgsb_sc(z, 0, z, lo, hi, 1, s)", "mvt_lbfgsb_sc: Wrong type for input argument #6: A string expected.", ""
  "mvt_lbfgsb_sc(z, 0, z, lo, hi, ""NEW_X"", ""s"")", ..
      "mvt_lbfgsb_sc: Wrong type for input argument #7: A real vector expected.", ""
  "mvt_lbfgsb_sc([], 0, [], [], [], ""START"", [5; 0; 0])", ..
      "mvt_lbfgsb_sc: Wrong size for input argument #1: A non-empty matrix expected.", ""
  "mvt_lbfgsb_sc(z, [0, 1], z, lo, hi, ""NEW_X"", s)", ..
      "mvt_lbfgsb_sc: Wrong size for input argument #2: 1 values expected.", ""
  "mvt_lbfgsb_sc(z, 0, z(1:5), lo, hi, ""NEW_X"", s)", ..
      "mvt_lbfgsb_sc: Wrong size for input argument #3: 6 values expected.", ""
  "mvt_lbfgsb_sc(z, 0, z, lo(1:5), hi, ""NEW_X"", s)", ..
      "mvt_lbfgsb_sc: Wrong size for input argument #4: 6 values expected.", ""
  "mvt_lbfgsb_sc(z, 0, z, lo, hi, ""NEW_X"", s(1:$-1))", wrong_state, ""
  "mvt_lbfgsb_sc(z(1:5), 0, z(1:5), lo(1:5), hi(1:5), ""NEW_X"", s)", ..
      strsubst(wrong_state, "6 unknowns", "5 unknowns"), ""
  "mvt_lbfgsb_sc(z, 0, z, lo, hi, ""START"", [0; 0; 0])", wrong_start, ""
  "mvt_lbfgsb_sc(z, 0, z, lo, hi, ""START"", [2.5; 0; 0])", wrong_start, ""
  "mvt_lbfgsb_sc(z, 0, z, lo, hi, ""START"", [5; -1; 0])", wrong_start, ""
  "mvt_lbfgsb_sc(z, 0, z, lo, hi, ""START"", [5; 0; %nan])", wrong_start, ""
  "mvt_lbfgsb_sc(z, 0, z, lo, hi, ""START"", [5; 0])", wrong_start, ""
]);
// The host keeps the 16 most recently used solves: a state that 16 newer
// solves have pushed out is refused, the newest still work.
[x, task, oldest] = mvt_lbfgsb_sc(z, 0, z, lo, hi, "START", [5; 0; 0]);
for i = 1:16
  [x, task, newest] = mvt_lbfgsb_sc(z, 0, z, lo, hi, "START", [5; 0; 0]);
end
tm_check_errors(["mvt_lbfgsb_sc(z, 0, z, lo, hi, ""FG_START"", oldest)", wrong_state, ""]);
[x, task] = mvt_lbfgsb_sc(z, 0, 2 * z - b, lo, hi, "FG_START", newest);
assert_checkequal(part(task, 1:2), "FG");

// Crossed bounds: setulb's own refusal, as a task.
[x, task] = mvt_lbfgsb_sc(z, 0, z, hi, lo, "START", [5; 0; 0]);
assert_checkequal(part(task, 1:5), "ERROR");

// mvt_failure_sc: the model function's own message, name and step.
function y = tl_f_failing(u, x, k)
  if k == 3 then
    error("tl: no dynamics at step 3");
  end
  y = tm_f(u, x, k);
endfunction
T = 20;
[u, x0, lo, hi, alpha, c, p] = tm_problem(T);
tm_register(tm_names_with(4, "tl_f_failing"));
assert_checkfalse(execstr("mvt_J_sc(u, x0, lo, hi, alpha, c, p)", "errcatch") == 0);
[message, name, step] = mvt_failure_sc();
assert_checkequal(message, "tl: no dynamics at step 3");
assert_checkequal(name, "tl_f_failing");
assert_checkequal(step, 3);
// A name that names nothing: Scilab's own message, the name, the step.
tm_register(tm_names_with(7, "tl_no_such_phi"));
assert_checkfalse(execstr("mvt_J_sc(u, x0, lo, hi, alpha, c, p)", "errcatch") == 0);
[message, name, step] = mvt_failure_sc();
assert_checktrue(strindex(message, "tl_no_such_phi") <> []);
assert_checkequal(name, "tl_no_such_phi");
assert_checkequal(step, T);
// The next request forgets it, whether it runs the model or not.
tm_register(tm_names);
FI = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
[message, name, step] = mvt_failure_sc();
assert_checkequal([message, name], ["", ""]);
assert_checktrue(isnan(step));
tm_register(tm_names_with(4, "tl_f_failing"));
execstr("mvt_J_sc(u, x0, lo, hi, alpha, c, p)", "errcatch");
assert_checkfalse(execstr("mvt_J_sc(u, x0)", "errcatch") == 0);
assert_checkequal(mvt_failure_sc(), "");
assert_checkequal(execstr("mvt_failure_sc(1)", "errcatch") <> 0, %t);
mvt_washup_sc();
