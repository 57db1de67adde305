// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// The host's own functions: mvt_lbfgsb_sc solves bounded problems to the
// optimum that qld gives, starts again warm from a finished state, keeps
// the shape of x, keeps the 16 latest solves, takes only the tasks of the
// solve's course, releases a solve that ends, ends one on a cost that is
// not finite and refuses bad arguments with exact messages;
// mvt_failure_sc gives the failing model function's own message, name
// and step, and forgets it at the next request.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);

// The cost 1/2 x'Ax - b'x at x (any shape) and its gradient, shaped as x.
function [f, g] = tl_fg(A, b, x)
  f = x(:)' * A * x(:) / 2 - b' * x(:);
  g = matrix(A * x(:) - b, size(x));
endfunction

// Drives mvt_lbfgsb_sc on that cost from x within [lo, hi], from task
// and state; returns the point, the final task, the state and the
// evaluations.
function [x, task, state, evals] = tl_solve(A, b, x, lo, hi, task, state)
  evals = 0;
  f = 0;
  g = zeros(x);
  if part(task, 1:2) == "FG" then
    [f, g] = tl_fg(A, b, x);
    evals = 1;
  end
  for i = 1:1000
    [x, task, state] = mvt_lbfgsb_sc(x, f, g, lo, hi, task, state);
    if part(task, 1:2) == "FG" then
      [f, g] = tl_fg(A, b, x);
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
crossed = hi;
crossed(3) = lo(3) - 1;
[x, task, errored] = mvt_lbfgsb_sc(z, 0, z, lo, crossed, "START", [5; 0; 0]);
assert_checkequal(part(task, 1:5), "ERROR");

// The tasks a solve takes: the one it returned last while under way,
// "FG_START" (a restart, kept warm) at any time and one beginning with
// "STOP"; any other is refused and changes nothing.  Three solves from
// x_start: started has just returned "FG_START", searching "FG_LNSRCH",
// stepped "NEW_X"; finished has ended.
// Calls with the cost at x until the task wanted comes back; f and g are
// the cost at the x returned.
function [x, f, g, task, state] = tl_until(A, b, x, lo, hi, task, state, wanted)
  for i = 1:100
    [f, g] = tl_fg(A, b, x);
    [x, task, state] = mvt_lbfgsb_sc(x, f, g, lo, hi, task, state);
    if task == wanted then
      [f, g] = tl_fg(A, b, x);
      return
    end
  end
  error("tl_until: no " + wanted + " after 100 calls");
endfunction
x_start = [0.5; 0; 0; 0; 0; 0.5];
[x_st, task, started] = mvt_lbfgsb_sc(x_start, 0, z, lo, hi, "START", [5; 0; 0]);
[f_st, g_st] = tl_fg(A, b, x_st);
[x, task, searching] = mvt_lbfgsb_sc(x_start, 0, z, lo, hi, "START", [5; 0; 0]);
[x_ls, f_ls, g_ls, task, searching] = tl_until(A, b, x, lo, hi, task, searching, "FG_LNSRCH");
[x, task, stepped] = mvt_lbfgsb_sc(x_start, 0, z, lo, hi, "START", [5; 0; 0]);
[x_new, f_new, g_new, task, stepped] = tl_until(A, b, x, lo, hi, task, stepped, "NEW_X");
[x, task, finished] = mvt_lbfgsb_sc(x_start, 0, z, lo, hi, "START", [5; 0; 0]);
[x_end, task_end, finished] = tl_solve(A, b, x, lo, hi, task, finished);
[f_end, g_end] = tl_fg(A, b, x_end);
wrong_task = "mvt_lbfgsb_sc: Wrong value for input argument #6: %s""FG_START"" or ""STOP"" expected.";
tm_check_errors([
  "mvt_lbfgsb_sc(x_st, f_st, g_st, lo, hi, ""FG_LNSRCH"", started)", msprintf(wrong_task, ""), ""
  "mvt_lbfgsb_sc(x_st, f_st, g_st, lo, hi, ""NEW_X"", started)", msprintf(wrong_task, ""), ""
  "mvt_lbfgsb_sc(x_ls, f_ls, g_ls, lo, hi, ""NEW_X"", searching)", msprintf(wrong_task, """FG_LNSRCH"", "), ""
  "mvt_lbfgsb_sc(x_ls, f_ls, g_ls, lo, hi, ""FG"", searching)", msprintf(wrong_task, """FG_LNSRCH"", "), ""
  "mvt_lbfgsb_sc(x_new, f_new, g_new, lo, hi, ""FG_LNSRCH"", stepped)", msprintf(wrong_task, """NEW_X"", "), ""
  "mvt_lbfgsb_sc(x_new, f_new, g_new, lo, hi, ""new_x"", stepped)", msprintf(wrong_task, """NEW_X"", "), ""
  "mvt_lbfgsb_sc(x_end, f_end, g_end, lo, hi, ""NEW_X"", finished)", msprintf(wrong_task, ""), ""
  "mvt_lbfgsb_sc(x_end, f_end, g_end, lo, hi, task_end, finished)", msprintf(wrong_task, ""), ""
]);
// The refused calls changed nothing: searching ends where a replay of its
// steps ends.
[x_a, task_a] = tl_solve(A, b, x_ls, lo, hi, "FG_LNSRCH", searching);
[x, task, replay] = mvt_lbfgsb_sc(x_start, 0, z, lo, hi, "START", [5; 0; 0]);
[x, f, g, task, replay] = tl_until(A, b, x, lo, hi, task, replay, "FG_LNSRCH");
assert_checkequal(x, x_ls);
[x, task] = tl_solve(A, b, x, lo, hi, "FG_LNSRCH", replay);
assert_checkequal(list(x_a, task_a), list(x, task));
assert_checkalmostequal(x_a, x_ref, 1e-8, 1e-10);
// "FG_START" in the middle of a solve starts it again from x.
[x, task] = tl_solve(A, b2, x_new, lo, hi, "FG_START", stepped);
assert_checkalmostequal(x, x2_ref, 1e-8, 1e-10);

// "STOP..." ends a solve, whatever it returned last: nothing runs, x
// comes back as given (f and g are not read) and its key is refused from
// then on.  So is the key of a solve that setulb ended with "ERROR", and
// every key after mvt_washup_sc.
[x, task, key] = mvt_lbfgsb_sc(x_st, f_st, g_st, lo, hi, "STOP: CPU", started);
assert_checkequal(list(x, task, key), list(x_st, "STOP: CPU", started));
[x, task] = mvt_lbfgsb_sc(x_new, %nan, z, lo, hi, "STOP", stepped);
assert_checkequal(list(x, task), list(x_new, "STOP"));
[x, task, washed] = mvt_lbfgsb_sc(z, 0, z, lo, hi, "START", [5; 0; 0]);
mvt_washup_sc();
tm_check_errors([
  "mvt_lbfgsb_sc(x_st, f_st, g_st, lo, hi, ""FG_START"", started)", wrong_state, ""
  "mvt_lbfgsb_sc(x_new, f_new, g_new, lo, hi, ""STOP"", stepped)", wrong_state, ""
  "mvt_lbfgsb_sc(z, 0, z, lo, hi, ""FG_START"", errored)", wrong_state, ""
  "mvt_lbfgsb_sc(z, 0, z, lo, hi, ""FG_START"", washed)", wrong_state, ""
  "mvt_lbfgsb_sc(x_end, f_end, g_end, lo, hi, ""FG_START"", finished)", wrong_state, ""
]);

// Values setulb cannot use are refused, at the start and later: x not
// finite, bounds of NaN (setulb would take no bound), a lower bound of
// Inf or an upper bound of -Inf (no point meets them).
function v = tl_with(v, i, value)
  v(i) = value;
endfunction
[x_v, task, valued] = mvt_lbfgsb_sc(x_start, 0, z, lo, hi, "START", [5; 0; 0]);
[f_v, g_v] = tl_fg(A, b, x_v);
calls = ["mvt_lbfgsb_sc(%s, 0, z, %s, %s, ""START"", [5; 0; 0])"
         "mvt_lbfgsb_sc(%s, f_v, g_v, %s, %s, ""FG_START"", valued)"];
// x, lower, upper, the message after "Wrong value for input argument #"
bad_values = [
  "tl_with(x_v, 2, %nan)", "lo", "hi", "1: x(2) is Nan; finite values expected."
  "tl_with(x_v, 6, -%inf)", "lo", "hi", "1: x(6) is -Inf; finite values expected."
  "x_v", "tl_with(lo, 3, %nan)", "hi", "4: lower(3) is Nan; a number or -Inf expected."
  "x_v", "tl_with(lo, 1, %inf)", "hi", "4: lower(1) is Inf; a number or -Inf expected."
  "x_v", "lo", "tl_with(hi, 4, %nan)", "5: upper(4) is Nan; a number or Inf expected."
  "x_v", "lo", "tl_with(hi, 1, -%inf)", "5: upper(1) is -Inf; a number or Inf expected."
];
for c = 1:size(calls, 1)
  for r = 1:size(bad_values, 1)
    tm_check_errors([msprintf(calls(c), bad_values(r, 1), bad_values(r, 2), bad_values(r, 3)), ..
                     "mvt_lbfgsb_sc: Wrong value for input argument #" + bad_values(r, 4), ""]);
  end
end
// A cost or gradient that is not finite ends the solve without running
// setulb: x comes back as given, with a task of the host's own; the
// solve takes "FG_START" then, and goes on warm from there.
not_finite = "ABNORMAL_TERMINATION: F_OR_G_NOT_FINITE";
bad_costs = list(list(%inf, g_v), list(%nan, g_v), list(f_v, tl_with(g_v, 5, %nan)), ..
                 list(f_v, tl_with(g_v, 2, -%inf)));
for i = 1:length(bad_costs)
  [x, task, key] = mvt_lbfgsb_sc(x_v, bad_costs(i)(1), bad_costs(i)(2), lo, hi, "FG_START", valued);
  assert_checkequal(list(x, task, key), list(x_v, not_finite, valued));
end
[x, task] = tl_solve(A, b, x_v, lo, hi, "FG_START", valued);
assert_checkalmostequal(x, x_ref, 1e-8, 1e-10);
// In a line search, the same: the solve has ended.
[x, task, searching] = mvt_lbfgsb_sc(x_start, 0, z, lo, hi, "START", [5; 0; 0]);
[x, f, g, task, searching] = tl_until(A, b, x, lo, hi, task, searching, "FG_LNSRCH");
[x_b, task] = mvt_lbfgsb_sc(x, %inf, g, lo, hi, "FG_LNSRCH", searching);
assert_checkequal(list(x_b, task), list(x, not_finite));
tm_check_errors(["mvt_lbfgsb_sc(x, f, g, lo, hi, ""FG_LNSRCH"", searching)", msprintf(wrong_task, ""), ""]);

// More unknowns than setulb's int offsets can index (its work array of
// 2 m n + 5 n + 11 m^2 + 8 m values): refused before anything is
// allocated.  With m = 100, at most 10474989.
big = zeros(10737419, 1);
too_big = "mvt_lbfgsb_sc: Wrong size for input argument #1: At most 10474989 values expected with " + ..
    "m = 100: setulb indexes its work array of 2 m n + 5 n + 11 m^2 + 8 m values with int.";
tm_check_errors([
  "mvt_lbfgsb_sc(big, 0, big, big, big, ""START"", [100; 0; 0])", too_big, ""
  "v = big(1:10474990); mvt_lbfgsb_sc(v, 0, v, v, v, ""START"", [100; 0; 0])", too_big, ""
]);
clear big;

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
// Every model function that mvt_model_sc runs forgets the record, and one
// that fails leaves its own, as a request's does.
execstr("mvt_J_sc(u, x0, lo, hi, alpha, c, p)", "errcatch");
assert_checkequal(mvt_failure_sc(), "tl: no dynamics at step 3");
y = mvt_model_sc("tl_f_failing", "f", u(:, 3), x0, 2);
assert_checkequal(y, tm_f(u(:, 3), x0, 2));
[message, name, step] = mvt_failure_sc();
assert_checkequal([message, name], ["", ""]);
assert_checktrue(isnan(step));
assert_checkfalse(execstr("mvt_model_sc(""tl_f_failing"", ""f"", u(:, 4), x0, 3)", "errcatch") == 0);
assert_checkequal(lasterror(), "tl: no dynamics at step 3");
[message, name, step] = mvt_failure_sc();
assert_checkequal([message, name], ["tl: no dynamics at step 3", "tl_f_failing"]);
assert_checkequal(step, 3);
assert_checkequal(execstr("mvt_failure_sc(1)", "errcatch") <> 0, %t);
mvt_washup_sc();
