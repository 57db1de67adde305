// The unknowns of the method with their bounds, the iterate (primal
// vector, multipliers, and the model's values and first derivatives
// there), and the quantities derived from them that every part of the
// method reads: the residual of the dynamics, the filter's infeasibility
// theta, the barrier function and its gradient, the gradient of the
// Lagrangian and the violation of the problem.  The first point is made
// here too.
#ifndef MVT_IPM_ITERATE_H
#define MVT_IPM_ITERATE_H

#include <cmath>
#include <cstddef>
#include <vector>

#include "evaluation.h"
#include "layout.h"
#include "types.h"

namespace mvt::ipm {

// The flat vector's unknowns: where they lie and their bounds.
struct Unknowns {
  Problem problem;
  Layout layout;
  int size = 0;
  // The bounds of the barrier: infinite where there is none, and for a
  // fixed variable.
  std::vector<double> lower;
  std::vector<double> upper;
  // The bounds as given.
  std::vector<double> original_lower;
  std::vector<double> original_upper;
  std::vector<double> scale;  // alpha of each state, 1 for controls
  // Variables whose bounds are equal: no barrier, an equality v_i = b_i
  // (b_i in original_lower) with its multiplier y_fixed, whose Newton row
  // is regularised by 1 / rho_i (the weight rho_i on the diagonal).
  std::vector<char> fixed;
  std::vector<double> rho;

  bool has_lower(std::size_t i) const { return std::isfinite(lower[i]); }
  bool has_upper(std::size_t i) const { return std::isfinite(upper[i]); }
  double slack_lower(const std::vector<double> &v, std::size_t i) const { return v[i] - lower[i]; }
  double slack_upper(const std::vector<double> &v, std::size_t i) const { return upper[i] - v[i]; }
};

// The unknowns of problem, whose equal bounds fix their variable with the
// regularisation fixed_regularisation (Options).  Sizes that disagree,
// crossed bounds or non-positive scales throw std::invalid_argument.
Unknowns unknowns_of(const Problem &problem, double fixed_regularisation);

struct Iterate {
  std::vector<double> v;
  std::vector<double> z_lower;
  std::vector<double> z_upper;
  std::vector<double> y_fixed;  // of the equalities v_i = b_i of fixed variables, 0 elsewhere
  std::vector<double> lambda;   // costates, N x T
  Values values;                // at v
  Derivatives derivatives;      // at v
};

double largest_magnitude(const std::vector<double> &v);

// c_k = f(u_k, x_k, k) - x_{k+1}, N x T.
std::vector<double> residual(const Unknowns &space, const std::vector<double> &v,
                             const Values &values);
// The infeasibility of the filter: |c|_1 of the dynamics and the distance
// of the fixed variables from their values.
double theta(const Unknowns &space, const std::vector<double> &v,
             const std::vector<double> &residual);
// The barrier function phi_mu.
double barrier(const Unknowns &space, const std::vector<double> &v, const Values &values,
               double mu);
// The gradient of the objective (L over the steps, phi at the end) in the
// layout of v.
std::vector<double> objective_gradient(const Unknowns &space, const Iterate &it);
// The gradient of phi_mu at the iterate.
std::vector<double> barrier_gradient(const Unknowns &space, const Iterate &it, double mu);
// The gradient of the objective + lambda' (f - x_next) - z_L' s_L - z_U' s_U
// + y' (v - b), the bound multipliers up to negligible taken as 0.
std::vector<double> lagrangian_gradient(const Unknowns &space, const Iterate &it,
                                        double negligible);
// Its parts: the gradient of the objective + lambda' (f - x_next), and the
// bound and fixed variables' multipliers added to it (the errors of
// termination.h add them for several thresholds to one first part).
std::vector<double> dynamics_gradient(const Unknowns &space, const Iterate &it);
void add_bound_multipliers(const Unknowns &space, const Iterate &it, double negligible,
                           std::vector<double> &gradient);
// The largest violation, in units of alpha, of the dynamics and of the
// bounds as given.
double primal_violation(const Unknowns &space, const std::vector<double> &v, const Values &values);
// The violation, in units of alpha, that the rounding of the variables of
// v alone can make.
double rounding_level(const Unknowns &space, const std::vector<double> &v);

// The first primal point: the initial controls, and the given states or,
// when states is null, the trajectory of the controls; every variable
// pushed inside its bounds.  The multipliers of the bounds are reset.
void first_point(const Unknowns &space, Evaluator &evaluator, const std::vector<double> *states,
                 Iterate &it);
// Bound multipliers 1 where there is a bound, 0 elsewhere; y_fixed 0.
void reset_multipliers(const Unknowns &space, Iterate &it);
// The costates that make the states' part of the Lagrangian's gradient
// vanish, by the adjoint recursion; 0 when they come out large.
void estimate_costates(const Unknowns &space, Iterate &it);

}  // namespace mvt::ipm

#endif
