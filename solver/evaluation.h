// The model along a trajectory: its values, first derivatives and
// difference Hessians, every call counted and checked.  A pass over the
// trajectory makes one batch call per role (TrajectoryModel::evaluate_steps)
// on all the steps it needs.  A call that fails, or gives a value that is
// not a finite number, throws EvaluationFailure naming the step.
//
// The difference Hessians of a large stage (at least grouped_least_size
// unknowns) are made with grouped directions when the stage Hessians'
// pattern (stage_pattern.h) allows it: at the first Hessian pass, the
// Jacobians' pattern is taken from the derivatives at the point and at
// sample_points points perturbed at random around it (not at a structural
// coincidence, such as a zero state), and L's Hessian from differences of
// its gradient at those points; when the colouring needs at most half the
// N + C directions, each group of columns is one perturbation.  Every
// later pass checks the derivatives of the iterate, and the values that
// the pattern says a group's perturbation leaves as they are; a value
// outside the pattern makes the Hessians dense for the rest of the solve
// (said once in the log), that pass included.  Otherwise the Hessians are
// made as stage_hessian and stage_hessians make them, bit for bit.
#ifndef MVT_IPM_EVALUATION_H
#define MVT_IPM_EVALUATION_H

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "layout.h"
#include "stage_pattern.h"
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
  // The stage Hessians of all steps (hessians holds T pointers), with
  // grouped directions where the pattern allows it (above), otherwise by
  // stage_hessians for a vectorized model and stage_hessian on each step
  // for another.
  void hessians(const double *v, const Derivatives &at, const double *lambda,
                const std::vector<double *> &hessians);
  // phi's Hessian (N x N) by differences of phi_x.
  void final_hessian(const double *v, const Derivatives &at, double *hessian);

  // One counted, checked call on one step.
  void call(Role role, const double *u, const double *x, int k, double *out);

  bool vectorized() const { return model_.vectorized(); }

  // How `hessians` makes the stage Hessians: not chosen before its first
  // call, with grouped directions, or one direction per unknown.
  enum class Sparsity { unchosen, grouped, dense };
  Sparsity sparsity() const { return sparsity_; }
  // The directions of a stage Hessian: the groups, or N + C.
  int hessian_directions() const;
  // Where the line that says the Hessians turned dense goes.
  void set_log(std::function<void(const std::string &)> log) { log_ = std::move(log); }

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
  // The controls (C x T) and states (N x T, x_0..x_{T-1}) of v, which the
  // difference Hessians move along their directions, and perturbed_ sized
  // for the gradients there.
  void points_to_move(const double *v, std::vector<double> &controls, std::vector<double> &states);
  void moved_gradients(const std::vector<double> &controls, const std::vector<double> &states,
                       int first, Derivatives &d);
  // L_u and f_u at every step, L_x and f_x at steps 1..T-1.
  void stage_derivatives(const double *v, Derivatives &out);
  // The states x_0..x_{T-1} of v (N x T) into states_, and the steps
  // 0..T-1 into steps_.
  const double *pass_states(const double *v);
  // The gradient of L + lambda' f at (u, x) of step k: C + N values (the
  // controls' alone at step 0).
  void stage_gradient(const double *u, const double *x, int k, const double *lambda,
                      double *gradient);
  // That gradient at the point itself, from the derivatives at hand.
  void stage_base(int k, const Derivatives &at, const double *lambda, double *base) const;
  std::vector<double> stage_bases(const Derivatives &at, const double *lambda,
                                  const std::vector<double *> &hessians) const;

  // The grouped directions: the pattern sampled (false when a call at a
  // sample point failed), chosen when the colouring saves.
  void choose_sparsity(const double *v, const Derivatives &at);
  bool sample(const double *v);
  // The Hessians by grouped directions, in the form of stage_hessians
  // (batched) or stage_hessian (per step); false when a value changed
  // that the pattern says cannot.
  bool grouped_hessians(const double *v, const Derivatives &at, const double *lambda,
                        const std::vector<double *> &hessians, bool batched);
  // Step k's columns of group g, from the first derivatives at the point
  // perturbed along g by steps (m, per column), the state parts null at
  // step 0; false as grouped_hessians.
  bool take_group(int k, int g, const double *l_u, const double *f_u, const double *l_x,
                  const double *f_x, const Derivatives &at, const double *lambda,
                  const double *base, const double *steps, double *hessian);
  void turn_dense(const std::string &why);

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
  Sparsity sparsity_ = Sparsity::unchosen;
  StagePattern pattern_;
  Colouring colouring_;
  std::vector<double> gradient_;
  // The first value that a group's perturbation changed against the
  // pattern: its role and step.
  Role unexpected_role_ = Role::L_u;
  int unexpected_step_ = 0;
  std::function<void(const std::string &)> log_;
};

// The least stage (N + C unknowns) whose difference Hessians may be
// grouped: below it a pass costs at most 4 grouped_least_size calls per
// step, and the sampling of the pattern is not worth making.
constexpr int grouped_least_size = 16;
// The points perturbed around the first one where the pattern is sampled,
// and their relative distance from it.
constexpr int sample_points = 2;
constexpr double sample_distance = 1e-3;

}  // namespace mvt::ipm

#endif
