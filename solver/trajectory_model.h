// What the interior-point solver needs of a model: one call per role and
// step, on the control u_k (absent for the final cost), the state x_k and
// the step k, writing its values into the caller's storage.  A host
// implements it with the user's functions (Scilab functions, linked C or
// Fortran routines); the tests with C++ models.
#ifndef MVT_IPM_TRAJECTORY_MODEL_H
#define MVT_IPM_TRAJECTORY_MODEL_H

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
};

}  // namespace mvt::ipm

#endif
