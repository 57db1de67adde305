// The choice of the second derivatives: for HessianMode::automatic,
// differences or BFGS updates, once, from the costs measured at the first
// point; under HessianMode::bfgs_then_differences, when the BFGS updates
// make no progress and differences take over from the iterate reached.
#ifndef MVT_IPM_HESSIAN_CHOICE_H
#define MVT_IPM_HESSIAN_CHOICE_H

#include <chrono>
#include <limits>
#include <string>

#include "types.h"

namespace mvt::ipm {

// Where they converge, BFGS updates take 1.0 to 1.9 times the iterations
// of differences on the problems of bench/solve: a difference Hessian
// pays for itself while it costs less than (bfgs_iteration_ratio - 1)
// iterations made without it.  The larger ratio leans to differences,
// whose Newton steps also converge where BFGS updates do not.
constexpr double bfgs_iteration_ratio = 2.0;

// differences when a difference Hessian (costs.directions passes of the
// first derivatives) costs at most (bfgs_iteration_ratio - 1) times the
// rest of an iteration (a pass of the values, one of the first
// derivatives and the factorisation); bfgs_then_differences otherwise.
// Timings differ from one machine and one run to the next: the solve
// chooses once, and Result::hessian keeps the choice.
HessianMode choose_hessian(const HessianCosts &costs);

// BFGS updates make no progress after bfgs_stall_iterations iterations in
// a row in which the barrier parameter did not fall and the larger of the
// primal and the dual infeasibility did not fall below half its least
// value since mu last fell (on the problems of bench/solve at most 5
// where they converge; on the cart-pole they never do), or after
// bfgs_iteration_limit iterations.
constexpr int bfgs_stall_iterations = 20;
constexpr int bfgs_iteration_limit = 200;

class BfgsWatch {
 public:
  // After the iteration of the history row `row`, made with BFGS
  // updates: why they make no progress there, or "".
  std::string stalls(const Iteration &row);

 private:
  double mu_ = std::numeric_limits<double>::infinity();
  double least_error_ = std::numeric_limits<double>::infinity();
  int since_progress_ = 0;
};

// Seconds of a steady clock since the watch was made.
class Stopwatch {
 public:
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  // The seconds since the last lap (or the start), and a new lap.
  double lap() {
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    start_ = now;
    return elapsed;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace mvt::ipm

#endif
