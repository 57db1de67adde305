// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// Model functions named like local variables of mvt_solve_sc and
// mvt_check_sc (g, x, c, p, u, a, J, T, cost, opts, names, model) or like
// functions they hold (Jfun, setf, fun), also as functions of a library:
// the user's functions are run, not the locals that would hide them.  And
// a model that reads variables of the user's named like those locals.
// Every variable here starts with sh_, but those that this model reads.
exec(fullpath(string(mirvastlib)(1) + "/../demos/bryson_denham_model.sci"), -1);
// A model that reads a constant from variables of the user's named like
// the variables of the mvt_ functions that run it: every input, output and
// local of the functions of mvt_solve_sc and mvt_check_sc, their helpers
// included, as macrovar finds them in the toolbox's sources (but the names
// they call as functions).  It sees the user's values, not those of the
// mvt_ functions.  The names are found before the functions below are
// defined: macrovar takes the name of a function for a call.
function sh_found = sh_variables_of(sh_files)
  for sh_file = sh_files
    exec(sh_file, -1);
  end
  sh_found = [];
  sh_called = [];
  for sh_name = who("local")'
    if part(sh_name, 1:4) == "mvt_" then
      execstr("sh_v = macrovar(" + sh_name + ");");
      sh_found = [sh_found; sh_v(1); sh_v(2); sh_v(3); sh_v(5)];
      sh_called = [sh_called; sh_v(4)];
    end
  end
  sh_found = setdiff(sh_found, sh_called);
  sh_found = sh_found(part(sh_found, 1) <> "%");  // %inf, %nan...
endfunction
sh_read = sh_variables_of(string(mirvastlib)(1) + ["/mvt_solve_sc.sci", "/mvt_check_sc.sci"]);
assert_checktrue(and(members(["c", "h", "x", "opts", "model", "setf", "Jfun", "varargin"], sh_read)));


function y = g(u, x, k, h), y = bd_L(u, x, k, h), endfunction
function y = x(u, x, k, h), y = bd_L_cmd(u, x, k, h), endfunction
function y = c(u, x, k), y = bd_L_etat(u, x, k), endfunction
function y = p(u, x, k, h), y = bd_f(u, x, k, h), endfunction
function y = u(u, x, k, h), y = bd_f_cmd(u, x, k, h), endfunction
function y = a(u, x, k, h), y = bd_f_etat(u, x, k, h), endfunction
function y = J(x, k), y = bd_phi(x, k), endfunction
function y = T(x, k), y = bd_phi_etat(x, k), endfunction
function y = cost(u, x, k, h), y = bd_L(u, x, k, h), endfunction
function y = opts(u, x, k, h), y = bd_L_cmd(u, x, k, h), endfunction
function y = names(u, x, k), y = bd_L_etat(u, x, k), endfunction
function y = model(u, x, k, h), y = bd_f(u, x, k, h), endfunction
function y = Jfun(u, x, k, h), y = bd_f_cmd(u, x, k, h), endfunction
function y = setf(u, x, k, h), y = bd_f_etat(u, x, k, h), endfunction
function y = fun(x, k), y = bd_phi(x, k), endfunction
function y = kind(x, k), y = bd_phi_etat(x, k), endfunction
// The arguments of model function i of bd_names, each name after the
// prefix: those that take the step h end with it.
function sh_args = sh_model_arguments(sh_i, sh_prefix)
  sh_args = sh_prefix + ["u", "x", "k", "h"];
  if or(sh_i == [3, 7, 8]) then
    sh_args($) = [];
  end
  if sh_i > 6 then
    sh_args(1) = [];
  end
  sh_args = strcat(sh_args, ", ");
endfunction
// And in a library (genlib), named like other locals of mvt_solve_sc.
sh_lib_names = ["status", "message", "viol", "shift", "raised", "stalled", "previous", "started"];
sh_lib = TMPDIR + "/sh_lib";
mkdir(sh_lib);
for sh_i = 1:8
  sh_args = sh_model_arguments(sh_i, "");
  mputl(["function y = " + sh_lib_names(sh_i) + "(" + sh_args + ")"; ..
         "  y = " + bd_function_names()(sh_i) + "(" + sh_args + ");"; "endfunction"], ..
        sh_lib + "/" + sh_lib_names(sh_i) + ".sci");
end
genlib("sh_modellib", sh_lib, %f, %f);
sh_modellib = lib(sh_lib);
assert_checkequal(type(status), 13);
sh_sets = list(["g", "x", "c", "p", "u", "a", "J", "T"], ..
               ["cost", "opts", "names", "model", "Jfun", "setf", "fun", "kind"], sh_lib_names);

sh_T = 20;
[sh_x0, sh_lo, sh_hi, sh_alpha, sh_u0] = bd_problem(sh_T, 1 / 9);
// The same second derivatives for every solve compared (left to the
// solve, the choice by cost follows timings).
sh_opts = struct("quiet", %t, "hessian", "differences");
[sh_u, sh_x, sh_J, sh_status] = mvt_solve_sc(bd_names(sh_T), sh_x0, sh_lo, sh_hi, sh_alpha, sh_u0, sh_opts);
assert_checkequal(sh_status, "converged");
sh_check = struct("xmin", sh_lo, "xmax", sh_hi, "c", 100, "quiet", %t);
sh_controls = -cos(%pi * (0:sh_T - 1) / (sh_T - 1));
sh_report = mvt_check_sc(bd_names(sh_T), sh_controls, sh_x0, sh_check);
// mvt_solve_sc and mvt_check_sc on the model of the eight functions
// sh_plain, with the step of bd_names(sh_T) handed as it hands it, give
// what they give on bd_names(sh_T) (the problem and the results above,
// read here).
function sh_check_as_bd(sh_plain)
  sh_names = bd_entries(sh_plain, sh_T);
  [sh_u2, sh_x2, sh_J2, sh_status2] = mvt_solve_sc(sh_names, sh_x0, sh_lo, sh_hi, sh_alpha, sh_u0, sh_opts);
  assert_checkequal(sh_status2, "converged");
  assert_checkequal([sh_J2; sh_u2(:); sh_x2(:)], [sh_J; sh_u(:); sh_x(:)]);
  sh_report2 = mvt_check_sc(sh_names, sh_controls, sh_x0, sh_check);
  assert_checktrue(sh_report2.ok);
  for sh_f = 1:5
    assert_checkequal(sh_report2.functions(sh_f).name, sh_plain([2, 3, 5, 6, 8](sh_f)));
    assert_checkequal(sh_report2.functions(sh_f).error, sh_report.functions(sh_f).error);
  end
  assert_checkequal(sh_report2.gradient.error, sh_report.gradient.error);
endfunction
for sh_i = 1:length(sh_sets)
  sh_check_as_bd(sh_sets(sh_i));
  sh_names = bd_entries(sh_sets(sh_i), sh_T);
  // Called straight, from a function whose own local variables have the
  // same names.
  function sh_FI = sh_with_locals(sh_names, sh_x0, sh_lo, sh_hi, sh_alpha)
    g = 1; x = 2; c = 3; p = 4; u = 5; a = 6; J = 7; T = 8; cost = 9; opts = 10; names = 11;
    model = 12; Jfun = 13; setf = 14; fun = 15; kind = 16; status = 17; message = 18;
    viol = 19; shift = 20; raised = 21; stalled = 22; previous = 23; started = 24;
    mvt_setf_sc(sh_names(1), sh_names(2), sh_names(3), sh_names(4), sh_names(5), sh_names(6), ..
                sh_names(7), sh_names(8));
    sh_FI = mvt_J_sc(zeros(1, 20), sh_x0, sh_lo, sh_hi, sh_alpha, 100, zeros(4, 1));
  endfunction
  assert_checkequal(sh_with_locals(sh_names, sh_x0, sh_lo, sh_hi, sh_alpha), ..
                    sh_with_locals(bd_names(sh_T), sh_x0, sh_lo, sh_hi, sh_alpha));
end

// A name that only a function of mvt_solve_sc's own holds (Tfun, a local
// of its augmented Lagrangian) is not run: the solve refuses it before
// anything runs, naming it, with either method.
clear Tfun
sh_names = bd_names(sh_T);
sh_names(4) = "Tfun";
for sh_method = ["al", "ipm"]
  assert_checkerror("mvt_solve_sc(sh_names, sh_x0, sh_lo, sh_hi, sh_alpha, sh_u0, struct(""method"", sh_method))", ..
                    "mvt_solve_sc: Wrong value for input argument #1: names(4) (dynamics f): ""Tfun"" is neither " + ..
                    "a Scilab function nor a linked routine.");
end

// The model that reads the variables named in sh_read, defined here: each
// holds 7.25, which no variable of the mvt_ functions does, and the model
// is the bd_ model times their sum over its exact value, 1 when every one
// is read right.
sh_value = 7.25;
for sh_name = sh_read'
  execstr(sh_name + " = sh_value;");
end
sh_scale = "((" + strcat(sh_read, " + ") + ") / " + string(size(sh_read, "*") * sh_value) + ")";
sh_reading = "sh_read_" + bd_function_names();
for sh_i = 1:8
  sh_args = sh_model_arguments(sh_i, "sh_");
  deff("sh_y = " + sh_reading(sh_i) + "(" + sh_args + ")", ..
       "sh_y = " + bd_function_names()(sh_i) + "(" + sh_args + ") * " + sh_scale);
end
sh_check_as_bd(sh_reading);
clear(sh_read);
