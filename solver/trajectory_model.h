// What the interior-point solver needs of a model: one call per role and
// step, on the control u_k (absent for the final cost), the state x_k and
// the step k, writing its values into the caller's storage, or one call
// per role on the steps of a whole pass.  A host implements it with the
// user's functions (Scilab functions, linked C or Fortran routines); the
// tests with C++ models.
#ifndef MVT_IPM_TRAJECTORY_MODEL_H
#define MVT_IPM_TRAJECTORY_MODEL_H

#include <cstddef>

#include "role_table.h"

namespace mvt::ipm {

// The roles of a model (role_table.h), in the order in which the user names
// them: the running cost and its gradients, the dynamics and its
// Jacobians, the final cost and its gradient.
using mvt::Role;
using mvt::role_count;
using mvt::role_name;

// Values a role writes: L and phi 1, L_u C, L_x, f and phi_x N, f_u N x C,
// f_x N x N (the role table's shape).
constexpr int result_size(Role role, int states, int controls) {
  const OutputShape shape = output_shape(role, controls, states);
  return shape.rows * shape.cols;
}

// The steps of one batch call: step k[j] on column j of u (C x count, null
// for phi and phi_x), of x (N x count) and of out (result_size(role, N, C)
// x count), all column-major.
struct Steps {
  int count = 0;
  int states = 0;    // N, the rows of x
  int controls = 0;  // C, the rows of u
  const double *u = nullptr;
  const double *x = nullptr;
  const int *k = nullptr;
  double *out = nullptr;
};

// Jacobians are column-major with one row per component of f: entry
// i + N j of f_u is the derivative of f_i with respect to u_j (of f_x,
// with respect to x_j).
class TrajectoryModel {
 public:
  virtual ~TrajectoryModel() = default;

  // Writes result_size(role, N, C) values into out and returns 0, or
  // returns a nonzero code of the host's own (its failure report says
  // what happened).  u is null for phi and phi_x, which run at k = T; the
  // others run at k = 0..T-1.
  virtual int evaluate(Role role, const double *u, const double *x, int k, double *out) = 0;

  // Every step of `steps` in one call: 0 with all columns of out written,
  // or a nonzero code of the host's own, with `failed` set to the column
  // of the step that failed, or left at -1 when the failure is the
  // call's as a whole.  The default runs evaluate on each column in turn
  // and stops at the first that fails, so that a model of one step per
  // call gives the same values, bit for bit, in the same calls.
  virtual int evaluate_steps(Role role, const Steps &steps, int &failed);

  // True when evaluate_steps costs about one call whatever the number of
  // steps (a host whose functions take a whole pass): the solver then also
  // perturbs every step at once in its difference Hessians.
  virtual bool vectorized() const { return false; }

  // Calls made between probing(true) and probing(false) are probes whose
  // failure the solver absorbs (it samples the model near the first point
  // and gives up the sampling when a call fails there): a host that keeps
  // a record of the solve's failures leaves those out of it.
  virtual void probing(bool /*on*/) {}
};

inline int TrajectoryModel::evaluate_steps(Role role, const Steps &steps, int &failed) {
  const auto column = [](int j, int rows) {
    return static_cast<std::ptrdiff_t>(j) * static_cast<std::ptrdiff_t>(rows);
  };
  const int size = result_size(role, steps.states, steps.controls);
  for (int j = 0; j < steps.count; ++j) {
    const double *u = steps.u == nullptr ? nullptr : steps.u + column(j, steps.controls);
    const int code = evaluate(role, u, steps.x + column(j, steps.states), steps.k[j],
                              steps.out + column(j, size));
    if (code != 0) {
      failed = j;
      return code;
    }
  }
  return 0;
}

// The steps that a call of evaluate_steps ran: all of them, except where a
// model of one step per call stopped at the one that failed.
inline int steps_run(const TrajectoryModel &model, const Steps &steps, int code, int failed) {
  return code != 0 && !model.vectorized() && failed >= 0 ? failed + 1 : steps.count;
}

}  // namespace mvt::ipm

#endif
