// The errors of the optimality conditions and the tests that end a solve:
// convergence, a cost that decreases without bound, the status of a solve
// that can make no further step, and the stall that Options::stall
// watches for.
#ifndef MVT_IPM_TERMINATION_H
#define MVT_IPM_TERMINATION_H

#include <cmath>
#include <limits>
#include <vector>

#include "iterate.h"
#include "types.h"

namespace mvt::ipm {

// The errors of the optimality conditions at an iterate, for a barrier
// parameter mu (0 for the problem itself).
struct Errors {
  double primal = 0.0;
  double dual = 0.0;
  double complementarity = 0.0;
  // The duality gap sum s z relative to max(1, |J|), and the number of
  // bound multipliers it counts.
  double gap = 0.0;
  int counted = 0;
  double overall() const { return std::fmax(primal, std::fmax(dual, complementarity)); }
};

class StopTest;

// What the errors at one iterate share whatever mu and the negligible
// multipliers: the violation and the Lagrangian's gradient without the
// bound multipliers, computed once per iterate (StopTest::measure); the
// errors of the stop test with them.  Valid while the iterate it was
// measured at is unchanged.
class Measured {
 public:
  // The errors of StopTest::errors(it, mu, negligible) at the iterate.
  Errors errors(double mu, double negligible = 0.0) const;
  // Those of StopTest::final_errors.
  const Errors &final_errors() const { return final_; }

 private:
  friend class StopTest;
  const Unknowns *space_ = nullptr;
  const Iterate *it_ = nullptr;
  double primal_ = 0.0;
  std::vector<double> dynamics_gradient_;
  double sum_lambda_ = 0.0;  // with those of the fixed variables
  double constraints_ = 0.0;
  Errors final_;
};

class StopTest {
 public:
  // restoration: the solve is a restoration phase, whose cost is bounded.
  StopTest(const Unknowns &space, const Options &options, bool restoration)
      : space_(space), options_(options), restoration_(restoration) {}

  // The objective of the first point, the scale of Status::unbounded.
  void set_first_objective(double objective) { first_objective_ = objective; }

  // The errors with the multipliers of the iterate, except that bound
  // multipliers up to negligible count as 0.
  Errors errors(const Iterate &it, double mu, double negligible = 0.0) const;
  // Those of the stopping test: multipliers below tol / 10 count as 0.
  Errors final_errors(const Iterate &it) const;
  // The parts of the errors at the iterate, for the tests below and the
  // barrier update of the same iterate.
  Measured measure(const Iterate &it) const;
  bool converged(const Measured &at) const;
  bool unbounded(const Iterate &it, const Measured &at) const;
  // The status the solve ends with at the iterate after `iteration`
  // iterations, or running.
  Status status(const Iterate &it, const Measured &at, int iteration) const;
  // The status of a solve that can make no further step from the iterate;
  // infeasible: the restoration phase converged to a point that violates
  // the dynamics or the bounds.
  Status stalled(const Iterate &it, const Measured &at, bool infeasible) const;

 private:
  const Unknowns &space_;
  const Options &options_;
  bool restoration_;
  double first_objective_ = 0.0;
};

// What Options::stall watches: short steps in a row, and iterations since
// the least error so far was halved.
class StallWatch {
 public:
  // After an iteration whose row is `row` and whose primal step was step
  // (0 after a restoration phase, which is no short step): whether the
  // iterations stall there (stall_short_steps short steps in a row, or
  // stall_iterations without progress).
  bool stalls(const Iteration &row, double step);

 private:
  int short_steps_ = 0;
  int since_progress_ = 0;
  double least_error_ = std::numeric_limits<double>::infinity();
};

}  // namespace mvt::ipm

#endif
