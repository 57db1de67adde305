// A pendulum brought from rest to a quarter turn in T = 40 steps of 0.1 s,
// its speed kept below 0.8 rad/s, with the least control effort.  Run it
// after loading the library: exec("<path>/loader.sce", -1).

// The model: state x = [angle; speed], control u = torque, step index k;
// its functions, written once for this example and the pendulum demo, in
// the toolbox's demos/pendulum_model.sci (pend_names() are their names,
// in the order of mvt_setf_sc).
exec(mvt_path() + "/demos/pendulum_model.sci", -1);
names = pend_names();
mvt_setf_sc(names(1), names(2), names(3), names(4), names(5), names(6), names(7), names(8));

// The problem: bounds for every state at every step, scales, penalty
// coefficient and multipliers.
T = 40;
x0 = [0; 0];
lo = [-10; -10] * ones(1, T + 1);
hi = [10; 0.8] * ones(1, T + 1);
alpha = [1; 1];
c = 100;
p = zeros(4, 1);

// One evaluation: the cost, its gradient with respect to every control
// (1 x T, like the controls) and the trajectory (2 x (T + 1)).
[FI, grd, etat] = mvt_J_sc(zeros(1, T), x0, lo, hi, alpha, c, p);
mprintf("cost of doing nothing: %g\n", FI);

// optim wants the cost and its gradient of a column of C*T unknowns: the
// controls are matrix(v, C, T) (one row per control, one column per step;
// v' is right only for C = 1) and the gradient grd(:).  The data comes
// after ind, through optim's list form.
C = 1;
function [f, g, ind] = pend_cost(v, ind, C, T, x0, lo, hi, alpha, c, p)
  [f, grd] = mvt_J_sc(matrix(v, C, T), x0, lo, hi, alpha, c, p);
  g = grd(:);
endfunction
[f_opt, v_opt, g_opt] = optim(list(pend_cost, C, T, x0, lo, hi, alpha, c, p), zeros(C * T, 1));

// The trajectory of the optimal controls and its scaled bound values.
[Th, etat_opt] = mvt_T_sc(matrix(v_opt, C, T), x0, lo, hi, alpha);
mprintf("optimal cost %g, gradient norm %.1e\n", f_opt, norm(g_opt));
mprintf("final state [%.3f; %.3f], top speed %.3f\n", etat_opt(1, $), etat_opt(2, $), ..
        max(etat_opt(2, :)));
mvt_washup_sc();
