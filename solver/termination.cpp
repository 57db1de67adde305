#include "termination.h"

#include <cstddef>

namespace mvt::ipm {

namespace {

// The scaling of the dual infeasibility and the complementarity
// (Waechter and Biegler 2006, s_d and s_c of the optimality error (5)):
// IPOPT's s_max.
constexpr double s_max = 100.0;

}  // namespace

// A certificate of optimality may choose its multipliers; the dual
// infeasibility is that of the ones chosen.  The optimality error E_mu of
// Waechter and Biegler 2006, equation (5), with the bounds on both sides
// and the fixed variables' equalities counted among the constraints.
Errors Measured::errors(double mu, double negligible) const {
  const Unknowns &space = *space_;
  const Iterate &it = *it_;
  double sum_z = 0.0;
  int bounds = 0;
  double complementarity = 0.0;
  double gap = 0.0;
  int counted = 0;
  auto side = [&](double s, double z) {
    ++bounds;
    if (z <= negligible) {
      complementarity = std::fmax(complementarity, mu);
      return;
    }
    sum_z += z;
    gap += s * z;
    ++counted;
    complementarity = std::fmax(complementarity, std::fabs(s * z - mu));
  };
  for (std::size_t i = 0; i < index(space.size); ++i) {
    if (space.has_lower(i)) {
      side(space.slack_lower(it.v, i), it.z_lower[i]);
    }
    if (space.has_upper(i)) {
      side(space.slack_upper(it.v, i), it.z_upper[i]);
    }
  }
  const double s_d =
      std::fmax(s_max, (sum_lambda_ + sum_z) / std::fmax(1.0, constraints_ + bounds)) / s_max;
  const double s_c = std::fmax(s_max, sum_z / std::fmax(1.0, bounds)) / s_max;
  std::vector<double> gradient = dynamics_gradient_;
  add_bound_multipliers(space, it, negligible, gradient);
  Errors e;
  e.primal = primal_;
  e.dual = largest_magnitude(gradient) / s_d;
  e.complementarity = complementarity / s_c;
  e.gap = gap / std::fmax(1.0, std::fabs(it.values.objective));
  e.counted = counted;
  return e;
}

Measured StopTest::measure(const Iterate &it) const {
  Measured at;
  at.space_ = &space_;
  at.it_ = &it;
  at.primal_ = primal_violation(space_, it.v, it.values);
  at.dynamics_gradient_ = dynamics_gradient(space_, it);
  for (double value : it.lambda) {
    at.sum_lambda_ += std::fabs(value);
  }
  at.constraints_ = static_cast<double>(it.lambda.size());
  for (std::size_t i = 0; i < index(space_.size); ++i) {
    if (space_.fixed[i] != 0) {
      at.sum_lambda_ += std::fabs(it.y_fixed[i]);
      at.constraints_ += 1.0;
    }
  }
  at.final_ = at.errors(0.0, 0.1 * options_.tol);
  return at;
}

Errors StopTest::errors(const Iterate &it, double mu, double negligible) const {
  return measure(it).errors(mu, negligible);
}

// Bound multipliers below a tenth of the tolerance (those of bounds far
// from the point) count as 0, so that they do not swell the duality gap
// with mu each.
Errors StopTest::final_errors(const Iterate &it) const { return measure(it).final_errors(); }

// Converged when the violation, the dual infeasibility and the
// complementarity are at most tol (IPOPT's test of E_0, with the
// violation in units of alpha), and the duality gap too, relative to the
// objective: on a convex problem the objective is then within tol
// max(1, |J|) of the optimum (up to the first-order effect of the
// violation and of the dual infeasibility).
bool StopTest::converged(const Measured &at) const {
  const Errors &e = at.final_errors();
  return e.overall() <= options_.tol && e.gap <= options_.tol;
}

// At a point that meets the dynamics and the bounds (to tol, or to the
// rounding of its largest variable), the objective far below that of the
// first point or a variable beyond diverging_iterates: the cost decreases
// without bound.  Never in the restoration phase, whose cost is bounded.
bool StopTest::unbounded(const Iterate &it, const Measured &at) const {
  if (restoration_) {
    return false;
  }
  const double largest = largest_magnitude(it.v);
  const bool beyond =
      it.values.objective < -objective_unbounded * std::fmax(1.0, std::fabs(first_objective_)) ||
      largest > diverging_iterates;
  return beyond &&
         at.final_errors().primal <= std::fmax(options_.tol, rounding_level(space_, it.v));
}

Status StopTest::status(const Iterate &it, const Measured &at, int iteration) const {
  if (converged(at)) {
    return Status::converged;
  }
  if (unbounded(it, at)) {
    return Status::unbounded;
  }
  return iteration >= options_.max_iterations ? Status::iteration_limit : Status::running;
}

// The precision limit when the point is acceptable (its violation at most
// max(tol, acceptable_violation), its other errors at most max(tol,
// acceptable_tolerance)), infeasible when the restoration phase converged
// to a point that violates the dynamics or the bounds by more than tol
// and this one does too, failed otherwise.
Status StopTest::stalled(const Iterate &it, const Measured &at, bool infeasible) const {
  if (unbounded(it, at)) {
    return Status::unbounded;
  }
  const Errors &e = at.final_errors();
  const double loose = std::fmax(options_.tol, acceptable_tolerance);
  if (e.primal <= std::fmax(options_.tol, acceptable_violation) && e.dual <= loose &&
      e.complementarity <= loose && e.gap <= loose) {
    return Status::precision_limit;
  }
  return infeasible && e.primal > options_.tol ? Status::infeasible : Status::failed;
}

bool StallWatch::stalls(const Iteration &row, double step) {
  const double error = std::fmax(row.primal, row.dual);
  if (error < 0.5 * least_error_) {
    least_error_ = error;
    since_progress_ = 0;
  } else {
    ++since_progress_;
  }
  short_steps_ = step > 0.0 && step < stall_step ? short_steps_ + 1 : 0;
  return short_steps_ >= stall_short_steps || since_progress_ >= stall_iterations;
}

}  // namespace mvt::ipm
