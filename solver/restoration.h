// The problem of the restoration phase, as a model of its own: the
// controls of each step carry elastic variables p_k, n_k >= 0 (N each)
// with x_{k+1} = f(u_k, x_k, k) - p_k + n_k, and the cost is
// rho sum (p + n) plus (zeta/2) |D (v - v_R)|^2, the weighted distance to
// the point v_R where the restoration starts (Waechter and Biegler 2006,
// section 3.3).  The method solving it is the interior-point method
// itself; the dynamics' Jacobians are the model's own.
#ifndef MVT_IPM_RESTORATION_H
#define MVT_IPM_RESTORATION_H

#include <array>
#include <vector>

#include "layout.h"
#include "trajectory_model.h"
#include "types.h"

namespace mvt::ipm {

class RestorationModel : public TrajectoryModel {
 public:
  // reference is the original problem's flat primal vector v_R; mu the
  // barrier parameter the restoration starts with.
  RestorationModel(TrajectoryModel &model, const Problem &problem,
                   const std::vector<double> &reference, double mu);

  // The elastic problem from v_R, its p and n chosen, for the residuals
  // c_k = f - x_{k+1} at v_R (N x T), as IPOPT chooses them.
  Problem problem(const std::vector<double> &residual) const;

  // The original flat vector (controls and states) of an elastic one.
  void original_point(const std::vector<double> &elastic, std::vector<double> &original) const;
  // The same for bound multipliers.
  void original_multipliers(const std::vector<double> &elastic,
                            std::vector<double> &original) const {
    original_point(elastic, original);
  }

  int evaluate(Role role, const double *u, const double *x, int k, double *out) override;
  // The model's own roles (f, f_u, f_x) in one call of the model on all
  // the steps; the elastic costs step by step.
  int evaluate_steps(Role role, const Steps &steps, int &failed) override;
  bool vectorized() const override { return model_.vectorized(); }
  void probing(bool on) override { model_.probing(on); }

  // Per role of the model's own: the steps it evaluated, and its calls of
  // evaluate_steps (as Evaluator counts them).
  const std::array<long long, role_count> &calls() const { return calls_; }
  const std::array<long long, role_count> &batches() const { return batches_; }

 private:
  static double weight(double reference);
  const double *reference_state(int k) const;

  TrajectoryModel &model_;
  const Problem &original_;
  Layout layout_;
  std::vector<double> reference_;
  double mu_;
  double zeta_;
  std::array<long long, role_count> calls_{};
  std::array<long long, role_count> batches_{};
  std::vector<double> work_;
  std::vector<double> controls_;
};

}  // namespace mvt::ipm

#endif
