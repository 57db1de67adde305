// The Newton step of the barrier problem: the primal-dual system with the
// bound multipliers eliminated into the diagonal Sigma and the fixed
// variables' equalities into regularised rows (Waechter and Biegler 2006,
// section 2.2, with lower and upper bounds), assembled per step and solved
// by the Riccati recursion; the inertia correction (their Algorithm IC)
// that makes every reduced Hessian positive definite; the steps of the
// multipliers.  The damped BFGS update of the stage Hessians is made here
// too, from the iterates that the line search accepts.
#ifndef MVT_IPM_NEWTON_STEP_H
#define MVT_IPM_NEWTON_STEP_H

#include <vector>

#include "evaluation.h"
#include "iterate.h"
#include "riccati.h"
#include "stage_bfgs.h"
#include "types.h"

namespace mvt::ipm {

// The search direction: primal, of the bound multipliers, of the fixed
// variables' multipliers and of the costates.
struct Direction {
  std::vector<double> dv;
  std::vector<double> dz_lower;
  std::vector<double> dz_upper;
  std::vector<double> dy_fixed;
  std::vector<double> dlambda;
};

class NewtonStep {
 public:
  // The system at the iterate for barrier parameter mu: the stage
  // Hessians (differences, grouped where their pattern allows it, counted
  // in hessian_sweeps, or the BFGS blocks)
  // with Sigma on the diagonal, the barrier gradient, the Jacobians and
  // the residuals of the dynamics.
  void assemble(const Unknowns &space, const Iterate &it, double mu, HessianMode hessian,
                Evaluator &evaluator, const StageBfgs &bfgs, long long &hessian_sweeps);
  // Factorises with the least regularisation delta_w, of IPOPT's sequence,
  // that makes every reduced Hessian positive definite; false when none
  // up to delta_w_most does.
  bool factorise();
  // Whether the reduced Hessian of the assembled system, without
  // regularisation, is not positive definite.
  bool indefinite();
  // The direction of the factorised system.
  void directions(const Unknowns &space, const Iterate &it, double mu, Direction &direction);
  // The primal direction of the same matrices for another residual of the
  // dynamics (a second-order correction).
  void correction(const Unknowns &space, const std::vector<double> &residual,
                  std::vector<double> &dv);

  // The residual of the dynamics at the iterate assembled.
  const std::vector<double> &residual() const { return system_.residual; }
  double regularisation() const { return delta_w_; }
  bool factorised() const { return factorised_; }

 private:
  void fixed_multiplier_steps(const Unknowns &space, const Iterate &it, double mu,
                              Direction &direction) const;

  StageSystem system_;
  Riccati riccati_;
  StageStep step_;
  double delta_w_ = 0.0;
  double last_delta_w_ = 0.0;
  bool factorised_ = false;  // a factorisation was made
};

// Each step's change of gradient of L + lambda' f between v_old (where
// the derivatives were old) and the iterate, with the iterate's costates
// at both points, as the curvature pair of its block.
void update_stage_bfgs(StageBfgs &bfgs, const Unknowns &space, const Iterate &it,
                       const std::vector<double> &v_old, const Derivatives &old);

}  // namespace mvt::ipm

#endif
