/*
 * Compares measured costs to pick the second derivatives, then judges BFGS row by row from state
 * kept between calls.
 */
#include "hessian_choice.h"

#include <cmath>
#include <string>

namespace mvt::ipm {

HessianMode choose_hessian(const HessianCosts &costs) {
  const double hessian = costs.directions * costs.derivatives;
  const double rest = costs.values + costs.derivatives + costs.factorisation;
  // Ties go to differences: 6 directions at 1 s equal a rest of 1 + 1 + 4 s.
  return hessian <= (bfgs_iteration_ratio - 1.0) * rest ? HessianMode::differences
                                                        : HessianMode::bfgs_then_differences;
}

std::string BfgsWatch::stalls(const Iteration &row) {
  const double error = std::fmax(row.primal, row.dual);
  // least_error_ stays put between resets, so slow gains add up: 1.0, 0.7, 0.49 counts as progress
  // at 0.49.
  if (row.mu < mu_ || error < 0.5 * least_error_) {
    mu_ = row.mu;
    least_error_ = error;
    since_progress_ = 0;
  } else {
    ++since_progress_;
  }
  if (since_progress_ >= bfgs_stall_iterations) {
    return "no progress in " + std::to_string(bfgs_stall_iterations) + " iterations";
  }
  if (row.iteration >= bfgs_iteration_limit) {
    return "not converged in " + std::to_string(bfgs_iteration_limit) + " iterations";
  }
  return "";
}

}  // namespace mvt::ipm
