// The support of the Scilab tests (the .tst files and the scripts that
// cannot be .tst files), loaded after the toolbox: a nonlinear model with a non-symmetric
// state Jacobian (N = 3 states, C = 2 controls), problem data whose bounds
// are active at some steps, the cost, trajectory and scaled bound values
// computed here from their definitions, and checking helpers.

// ---------------------------------------------------------------------------
// The model.  The step index k enters the dynamics, the running cost and the
// final cost, so a wrong k shows in every result.

function y = tm_f(u, x, k)
  h = 0.1;
  y = [x(1) + h * (x(2) * x(3) + u(1));
       x(2) + h * (sin(x(1)) - x(2) + u(2) * x(3));
       x(3) + h * (x(1) * u(1) - x(3)^2 + 0.05 * k)];
endfunction

// One row per component of f.
function J = tm_f_x(u, x, k)
  h = 0.1;
  J = [1, h * x(3), h * x(2);
       h * cos(x(1)), 1 - h, h * u(2);
       h * u(1), 0, 1 - 2 * h * x(3)];
endfunction

function J = tm_f_u(u, x, k)
  h = 0.1;
  J = [h, 0;
       0, h * x(3);
       h * x(1), 0];
endfunction

function y = tm_L(u, x, k)
  y = 0.5 * (u' * u) + 0.25 * (x' * x) + 0.02 * k * x(1);
endfunction

// Returns its own argument: the host must cope with an output that is one
// of the values it handed in.
function g = tm_L_u(u, x, k)
  g = u;
endfunction

function g = tm_L_x(u, x, k)
  g = 0.5 * x + [0.02 * k; 0; 0];
endfunction

function y = tm_phi(x, k)
  y = sum(x.^3) / 3 + 0.1 * k * x(2);
endfunction

function g = tm_phi_x(x, k)
  g = x.^2 + [0; 0.1 * k; 0];
endfunction

// The names in the order mvt_setf_sc takes them.
tm_names = ["tm_L", "tm_L_u", "tm_L_x", "tm_f", "tm_f_u", "tm_f_x", "tm_phi", "tm_phi_x"];

function tm_register(names)
  mvt_setf_sc(names(1), names(2), names(3), names(4), names(5), names(6), names(7), names(8));
endfunction

// The names with the entry of one role replaced.
function names = tm_names_with(role, name)
  names = tm_names;
  names(role) = name;
endfunction

// ---------------------------------------------------------------------------
// Problem data for T steps.  With T = 20 the upper bound of state 1 is
// crossed from step 15 on, the upper bound of state 3 from step 18 on, and
// the lower bound of state 2 at steps 5 to 8.

function [u, x0, lo, hi, alpha, c, p] = tm_problem(T)
  u = [];
  if T > 0 then
    k = 0:T-1;
    u = [0.5 + 0.3 * sin(0.4 * k); 0.2 * cos(0.3 * k)];
  end
  x0 = [0.3; -0.2; 0.5];
  lo = -ones(3, T + 1);
  lo(2, 6:min(13, T + 1)) = 0.25;
  hi = 2 * ones(3, T + 1);
  hi(1, :) = 1.2;
  hi(3, min(15, T + 1):T + 1) = 0.9;
  alpha = [1; 2; 0.5];
  c = 10;
  p = [0.1; 0; 0.2; 0.05; 0.1; 0];
endfunction

// ---------------------------------------------------------------------------
// The same quantities from their definitions.

// The augmented-Lagrangian penalty of state x against the bounds of step k.
function P = tm_penalty(x, k, lo, hi, alpha, c, p)
  N = size(x, 1);
  d = (x - hi(:, k + 1)) ./ alpha + p(1:N) / c;
  e = (lo(:, k + 1) - x) ./ alpha + p(N + 1:2 * N) / c;
  P = (c / 2) * (sum(max(d, 0).^2) + sum(max(e, 0).^2));
endfunction

// Trajectory, penalised cost and scaled bound values of the tm_ model.
function [FI, etat, Th] = tm_reference(u, x0, lo, hi, alpha, c, p)
  T = size(u, 2);
  N = size(x0, 1);
  etat = zeros(N, T + 1);
  etat(:, 1) = x0;
  for k = 0:T-1
    etat(:, k + 2) = tm_f(u(:, k + 1), etat(:, k + 1), k);
  end
  FI = 0;
  for k = 0:T-1
    x = etat(:, k + 1);
    FI = FI + tm_L(u(:, k + 1), x, k) + tm_penalty(x, k, lo, hi, alpha, c, p);
  end
  x = etat(:, T + 1);
  FI = FI + tm_phi(x, T) + tm_penalty(x, T, lo, hi, alpha, c, p);
  Th = zeros(2 * N, T + 1);
  for k = 0:T
    x = etat(:, k + 1);
    Th(:, k + 1) = [(x - hi(:, k + 1)) ./ alpha; (lo(:, k + 1) - x) ./ alpha];
  end
  Th = Th(:);
endfunction

// The cost alone as a function of the control sequence stacked in one
// column, for numderivative.
function FI = tm_cost_of(v, C, T, x0, lo, hi, alpha, c, p)
  FI = mvt_J_sc(matrix(v, C, T), x0, lo, hi, alpha, c, p);
endfunction

// ---------------------------------------------------------------------------
// Checking helpers.  Their local names start with tm_ so that they do not
// hide the caller's variables from the instructions that they run.

// What the console showed while instruction ran (errors caught).
function tm_text = tm_console_of(tm_instruction)
  tm_file = TMPDIR + "/tm_console.txt";
  deletefile(tm_file);
  tm_diary = diary(tm_file);
  execstr(tm_instruction, "errcatch");
  diary(tm_diary, "close");
  tm_text = strcat(mgetl(tm_file), ascii(10));
endfunction

// assert_checkerror of instruction, message and number, with the console
// watched: it must also show tm_shown unless that is empty.
function tm_check_error(tm_instruction, tm_message, tm_number, tm_shown)
  tm_file = TMPDIR + "/tm_console.txt";
  deletefile(tm_file);
  tm_diary = diary(tm_file);
  assert_checkerror(tm_instruction, tm_message, tm_number);
  diary(tm_diary, "close");
  if tm_shown <> "" then
    assert_checktrue(strindex(strcat(mgetl(tm_file), ascii(10)), tm_shown) <> []);
  end
endfunction

// Each row: instruction, message raised (error 999), text shown or "".
function tm_check_errors(tm_cases)
  for tm_row = 1:size(tm_cases, 1)
    tm_check_error(tm_cases(tm_row, 1), tm_cases(tm_row, 2), 999, tm_cases(tm_row, 3));
  end
endfunction

// The folder of the toolbox's demos, whose models the tests use too.
function folder = tm_demos()
  folder = fullpath(string(mirvastlib)(1) + "/../demos") + filesep();
endfunction

// The library's message when a model function cannot be run.
function m = tm_internal_error(fname)
  m = fname + ": Internal error " + ascii(13);
endfunction

// ---------------------------------------------------------------------------
// The work storage seen from outside the library: the resident size of the
// process.  A model of 2500 states has a 2500 x 2500 state Jacobian, which
// mvt_J_sc keeps in one work array of 48,828 kB; the allocator maps a
// block that large on its own and gives it back to the system when it is
// freed, so the resident size drops by that much when the storage is
// released, and stays when it is not.

// Resident size of this process, in kB.
function kb = tm_resident_kb()
  tm_status = mgetl("/proc/self/status");
  kb = strtod(tokens(tm_status(grep(tm_status, "VmRSS:")))(2));
endfunction

function y = tm_wide_f(u, x, k), y = x + u; endfunction
function J = tm_wide_f_u(u, x, k), J = ones(x); endfunction
function J = tm_wide_f_x(u, x, k), J = eye(size(x, 1), size(x, 1)); endfunction
function y = tm_wide_L(u, x, k), y = u^2; endfunction
function g = tm_wide_L_u(u, x, k), g = 2 * u; endfunction
function g = tm_wide_L_x(u, x, k), g = zeros(x); endfunction
function y = tm_wide_phi(x, k), y = 0; endfunction
function g = tm_wide_phi_x(x, k), g = zeros(x); endfunction

// Registers the wide model and evaluates it once, so that the library
// holds its storage; returns the resident size then and the size of the
// Jacobian's array, in kB.
function [resident, array_kb] = tm_hold_work_storage()
  N = 2500;
  T = 2;
  mvt_setf_sc("tm_wide_L", "tm_wide_L_u", "tm_wide_L_x", "tm_wide_f", "tm_wide_f_u", ..
              "tm_wide_f_x", "tm_wide_phi", "tm_wide_phi_x");
  mvt_J_sc(zeros(1, T), zeros(N, 1), -ones(N, T + 1), ones(N, T + 1), ones(N, 1), 1, zeros(2 * N, 1));
  resident = tm_resident_kb();
  array_kb = N * N * 8 / 1024;
endfunction

// ---------------------------------------------------------------------------
// The model as routines linked into Scilab: C (tm_model.c) and Fortran
// (tm_model.f90).  gfortran emits a subroutine's name in lower case with a
// trailing underscore; linked with the "f" flag it is named without the
// underscore, so the Fortran names are in lower case.

tmc_routines = ["tmc_L", "tmc_L_u", "tmc_L_x", "tmc_f", "tmc_f_u", "tmc_f_x", "tmc_phi", ..
                "tmc_phi_x", "tmc_f_ierr", "tmc_L_x_unwritten", "tmc_f_x_transposed", ..
                "tmc_L_u_scribbles"];
tmc_names = tmc_routines(1:8);
tmf_routines = ["tmf_l", "tmf_l_u", "tmf_l_x", "tmf_f", "tmf_f_u", "tmf_f_x", "tmf_phi", ..
                "tmf_phi_x", "tmf_f_ierr"];
tmf_names = tmf_routines(1:8);

// Builds the routines of source (in this folder; flag "c" or "f" as for
// ilib_for_link) into the shared library `library` with ilib_for_link in
// TMPDIR, and links them; needs make and the language's compiler.
function tm_link_model(routines, source, flag, library)
  folder = TMPDIR + "/" + library;
  mkdir(folder);
  copyfile(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests") + "/" + source, folder);
  here = pwd();
  cd(folder);
  verbosity = ilib_verbose();
  ilib_verbose(0);
  ilib_for_link(routines, source, [], flag, "", "loader.sce", library);
  exec(folder + "/loader.sce", -1);
  ilib_verbose(verbosity);
  cd(here);
endfunction

// The model as the routines `names` (in the order of mvt_setf_sc) against
// the Scilab model on tm_problem(20): the same FI, grd and etat of mvt_J_sc,
// Th and etat of mvt_T_sc, to 1e-13 relative.  f_ierr, the dynamics as a
// routine that sets ierr = 7 at step 3, abandons both requests with the
// host's message; the next request works.  Returns the Scilab model's
// results of mvt_J_sc.
function [FI_s, grd_s, etat_s] = tm_check_routines(names, f_ierr)
  [u, x0, lo, hi, alpha, c, p] = tm_problem(20);
  tm_register(tm_names);
  [FI_s, grd_s, etat_s] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  [Th_s, etat_Ts] = mvt_T_sc(u, x0, lo, hi, alpha);
  assert_checktrue(or(Th_s > 0));  // bounds crossed at some steps
  for i = 1:8
    assert_checkequal(mvt_model_sc(names(i)), "routine");
  end
  tm_register(names);
  [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  [Th, etat_T] = mvt_T_sc(u, x0, lo, hi, alpha);
  assert_checkalmostequal(FI, FI_s, 1e-13);
  assert_checkalmostequal(grd, grd_s, 1e-13);
  assert_checkalmostequal(etat, etat_s, 1e-13);
  assert_checkalmostequal(Th, Th_s, 1e-13);
  assert_checkalmostequal(etat_T, etat_Ts, 1e-13);

  // After a line naming the routine, the step and ierr.
  tm_register(tm_names_with(4, f_ierr));
  J_call = "[FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p)";
  line = msprintf("The routine ""%s"" set ierr = 7 at step 3.", f_ierr);
  tm_check_error(J_call, tm_internal_error("mvt_J_sc"), 999, "mvt_J_sc: " + line);
  // mvt_failure_sc keeps that line, the routine and the step.
  [message, name, step] = mvt_failure_sc();
  assert_checkequal([message, name], ["mvt_J_sc: " + line, f_ierr]);
  assert_checkequal(step, 3);
  tm_check_error("mvt_T_sc(u, x0, lo, hi, alpha)", tm_internal_error("mvt_T_sc"), 999, ..
                  "mvt_T_sc: " + line);
  tm_register(names);
  [FI, grd] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
  assert_checkalmostequal([FI; grd(:)], [FI_s; grd_s(:)], 1e-13);
endfunction
