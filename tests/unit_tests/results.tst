// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// mvt_J_sc and mvt_T_sc on a nonlinear model with bounds active at some
// steps: values against the definitions, the gradient against numerical
// differentiation of the cost, shapes, one output asked, T = 0 and T = 1.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
tm_register(tm_names);

// T = 20, N = 3, C = 2.
T = 20;
[u, x0, lo, hi, alpha, c, p] = tm_problem(T);
[FI_ref, etat_ref, Th_ref] = tm_reference(u, x0, lo, hi, alpha, c, p);
N = 3;
upper = Th_ref(modulo(0:size(Th_ref, "*") - 1, 2 * N) < N);
lower = Th_ref(modulo(0:size(Th_ref, "*") - 1, 2 * N) >= N);
// The data is as intended: some bounds active, most not.
assert_checktrue(or(upper > 0) & or(lower > 0) & or(upper < 0) & or(lower < 0));

[FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkequal(size(FI), [1, 1]);
assert_checkequal(size(grd), [2, T]);
assert_checkequal(size(etat), [3, T + 1]);
assert_checkalmostequal(FI, FI_ref, 1e-12);
assert_checkalmostequal(etat, etat_ref, 1e-14);

g_num = numderivative(list(tm_cost_of, 2, T, x0, lo, hi, alpha, c, p), u(:));
assert_checkalmostequal(grd(:), g_num(:), 1e-6, [], "matrix");
assert_checkfalse(or(abs(grd(:) - g_num(:)) > 1e-5 * norm(g_num)));

[Th, etat_T] = mvt_T_sc(u, x0, lo, hi, alpha);
assert_checkequal(size(Th), [6 * (T + 1), 1]);
assert_checkequal(size(etat_T), [3, T + 1]);
assert_checkalmostequal(Th, Th_ref, 1e-14);
assert_checkequal(etat_T, etat);

// One output asked: the first, from the same computation.
FI_only = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkequal(FI_only, FI);
[FI_two, grd_two] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkequal(list(FI_two, grd_two), list(FI, grd));
Th_only = mvt_T_sc(u, x0, lo, hi, alpha);
assert_checkequal(Th_only, Th);
// Called as a statement, the first output goes to ans.
mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkequal(ans, FI);

// A model function may keep the values it is given (here in a global):
// later calls leave them as they were.
function J = tm_f_x_keeping(u, x, k)
  global tm_kept
  tm_kept($ + 1) = x;
  J = tm_f_x(u, x, k);
endfunction
global tm_kept
tm_kept = list();
tm_register(tm_names_with(6, "tm_f_x_keeping"));
[FI_kept, grd_kept] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
assert_checkequal(list(FI_kept, grd_kept), list(FI, grd));
states = list();
for k = T-1:-1:1  // the state Jacobian is asked for at these steps
  states($ + 1) = etat(:, k + 1);
end
assert_checkequal(tm_kept, states);
tm_register(tm_names);

// Inputs with more values than needed: the extra ones are ignored.
[FI_wide, grd_wide] = mvt_J_sc(u, [x0, x0 + 1], [lo, lo], [hi, hi], [alpha; 7], [c, 3], [p; 9]);
assert_checkequal(list(FI_wide, grd_wide), list(FI, grd));

// T = 1: no backward step.
[u1, x01, lo1, hi1, alpha1, c1, p1] = tm_problem(1);
[FI1, grd1, etat1] = mvt_J_sc(u1, x01, lo1, hi1, alpha1, c1, p1);
[FI1_ref, etat1_ref, Th1_ref] = tm_reference(u1, x01, lo1, hi1, alpha1, c1, p1);
assert_checkequal(size(grd1), [2, 1]);
assert_checkequal(size(etat1), [3, 2]);
assert_checkalmostequal(FI1, FI1_ref, 1e-12);
assert_checkalmostequal(etat1, etat1_ref, 1e-14);
g1_num = numderivative(list(tm_cost_of, 2, 1, x01, lo1, hi1, alpha1, c1, p1), u1(:));
assert_checkalmostequal(grd1(:), g1_num(:), 1e-6, [], "matrix");
assert_checkalmostequal(mvt_T_sc(u1, x01, lo1, hi1, alpha1), Th1_ref, 1e-14);

// T = 0: no control at all; the final cost of x0 at step 0 only, in a
// state that violates its upper bound at step 0.
[u0, x00, lo0, hi0, alpha0, c0, p0] = tm_problem(0);
x00 = [1.5; 0.1; -1.2];
[FI0, grd0, etat0] = mvt_J_sc([], x00, lo0, hi0, alpha0, c0, p0);
[FI0_ref, etat0_ref, Th0_ref] = tm_reference(zeros(0, 0), x00, lo0, hi0, alpha0, c0, p0);
assert_checkalmostequal(FI0, FI0_ref, 1e-12);
assert_checktrue(FI0 > tm_phi(x00, 0));
assert_checkequal(grd0, []);
assert_checkequal(etat0, x00);
[Th0, etat0_T] = mvt_T_sc([], x00, lo0, hi0, alpha0);
assert_checkequal(size(Th0), [6, 1]);
assert_checkalmostequal(Th0, Th0_ref, 1e-14);
assert_checkequal(etat0_T, x00);

// Input 2 as a row: N is its row count, 1, and one state is simulated
// with the model's first component only.
function y = tm_scalar_f(u, x, k), y = x + u, endfunction
function y = tm_scalar_one(u, x, k), y = 1, endfunction
function y = tm_scalar_zero(u, x, k), y = 0, endfunction
function y = tm_scalar_phi(x, k), y = x^2, endfunction
function y = tm_scalar_phi_x(x, k), y = 2 * x, endfunction
tm_register(["tm_scalar_zero", "tm_scalar_zero", "tm_scalar_zero", "tm_scalar_f", ..
             "tm_scalar_one", "tm_scalar_one", "tm_scalar_phi", "tm_scalar_phi_x"]);
[FIs, grds, etats] = mvt_J_sc([1, 2, 3], [0.5, 9], -10 * ones(1, 4), 10 * ones(1, 4), 1, 1, [0; 0]);
assert_checkequal(etats, [0.5, 1.5, 3.5, 6.5]);
assert_checkequal(FIs, 6.5^2);
assert_checkequal(grds, 2 * 6.5 * ones(1, 3));

// A NaN state is never cheaper than a real one: on Bryson-Denham, whose
// running cost does not read the state, a NaN initial state, or dynamics
// that turn NaN at step 3, make FI and every gradient entry NaN (the bound
// penalty of a NaN state is NaN).
exec(tm_demos() + "bryson_denham_model.sci", -1);
function y = tm_nan_f(u, x, k, h)
  y = bd_f(u, x, k, h);
  if k == 3 then
    y = [%nan; y(2)];
  end
endfunction
[xb, lob, hib, alphab, ub] = bd_problem(10, 1 / 9);
ub = ones(ub);
nan_names = bd_names(10);
nan_names(4) = list("tm_nan_f", 1 / 10);
nan_cases = list(list(bd_names(10), [%nan; %nan]), list(nan_names, xb));
for i = 1:length(nan_cases)
  tm_register(nan_cases(i)(1));
  [FIb, grdb] = mvt_J_sc(ub, nan_cases(i)(2), lob, hib, alphab, 10, zeros(4, 1));
  assert_checktrue(isnan(FIb));
  assert_checktrue(and(isnan(grdb)));
end
