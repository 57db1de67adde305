// The model along a trajectory: its values, first derivatives and
// difference Hessians, every call counted and checked.  A pass over the
// trajectory makes one batch call per role (TrajectoryModel::evaluate_steps)
// on all the steps it needs.  A call that fails, or gives a value that is
// not a finite number, throws EvaluationFailure naming the step.
#ifndef MVT_IPM_EVALUATION_H
#define MVT_IPM_EVALUATION_H

#include <array>
#include <vector>

#include "layout.h"
#include "trajectory_model.h"
#include "types.h"

namespace mvt::ipm {

struct EvaluationFailure {
  Failure failure;
};

// The values at a point: f_k (N x T, column k for step k), the running
// costs and the objective.
struct Values {
  std::vector<double> next;
  std::vector<double> running;
  double final_cost = 0.0;
  double objective = 0.0;
};

// The first derivatives at a point, per step: L_u (C x T), L_x (N x T),
// f_u (N x C per step), f_x (N x N per step), phi_x (N).  The state
// derivatives of step 0 are not evaluated (x_0 is given) and stay 0.
struct Derivatives {
  std::vector<double> l_u;
  std::vector<double> l_x;
  std::vector<double> f_u;
  std::vector<double> f_x;
  std::vector<double> phi_x;
};

// What a solve counts of its passes along the trajectory, and the last
// trial point rejected for a value that is not a number (which call gave
// it, code 0).
struct Sweeps {
  long long values = 0;
  long long derivatives = 0;
  long long hessians = 0;
  bool has_rejected = false;
  Failure rejected;
};

class Evaluator {
 public:
  Evaluator(TrajectoryModel &model, const Layout &layout, const std::vector<double> &x0);

  // f, L at every step and phi at T, at the primal vector v: one call
  // of each.
  void values(const double *v, Values &out);
  // L_u and f_u at every step, L_x and f_x at steps 1..T-1, phi_x at T:
  // one call of each.
  void derivatives(const double *v, Derivatives &out);
  // Step k's Hessian of L + lambda' f ((C+N) x (C+N), controls first; for
  // k = 0 the control block only, the rest 0) by forward differences of
  // the gradients, symmetrised; lambda has N entries.  Each direction
  // costs one call of L_u and f_u (and of L_x and f_x for k > 0) on step k.
  void stage_hessian(const double *v, int k, const Derivatives &at, const double *lambda,
                     double *hessian);
  // The same Hessians of all steps at once, equal bit for bit: along each
  // direction every step is perturbed by its own increment, and the
  // gradients come from one call per role on the steps that the direction
  // concerns (4 (N + C) calls, whatever T).  lambda is N x T; hessians
  // holds T pointers.  For a vectorized model.
  void stage_hessians(const double *v, const Derivatives &at, const double *lambda,
                      const std::vector<double *> &hessians);
  // phi's Hessian (N x N) by differences of phi_x.
  void final_hessian(const double *v, const Derivatives &at, double *hessian);

  // One counted, checked call on one step.
  void call(Role role, const double *u, const double *x, int k, double *out);

  bool vectorized() const { return model_.vectorized(); }

  // Per role: the steps evaluated (for a model of one step per call, its
  // calls), and the calls of evaluate_steps that evaluated them.
  const std::array<long long, role_count> &calls() const { return calls_; }
  const std::array<long long, role_count> &batches() const { return batches_; }

 private:
  const double *state(const double *v, int k) const;
  // One counted, checked call on the steps k[0..count): u C x count (null
  // for phi and phi_x), x N x count, out result_size x count.
  void call_steps(Role role, int count, const double *u, const double *x, const int *k,
                  double *out);
  // The states x_0..x_{T-1} of v (N x T) into states_, and the steps
  // 0..T-1 into steps_.
  const double *pass_states(const double *v);
  // The gradient of L + lambda' f at (u, x) of step k: C + N values (the
  // controls' alone at step 0).
  void stage_gradient(const double *u, const double *x, int k, const double *lambda,
                      double *gradient);
  // That gradient at the point itself, from the derivatives at hand.
  void stage_base(int k, const Derivatives &at, const double *lambda, double *base) const;

  TrajectoryModel &model_;
  Layout layout_;
  std::vector<double> x0_;
  std::array<long long, role_count> calls_{};
  std::array<long long, role_count> batches_{};
  std::vector<double> buffer_;
  std::vector<double> work_;
  std::vector<int> steps_;
  std::vector<double> states_;
  Derivatives perturbed_;
};

}  // namespace mvt::ipm

#endif
