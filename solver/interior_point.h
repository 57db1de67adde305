// A primal-dual interior-point solver of the discrete-time optimal-control
// problem on the whole trajectory:
//
//   minimise   sum_{k=0}^{T-1} L(u_k, x_k, k) + phi(x_T, T)
//   over       u_0..u_{T-1} (C each) and x_1..x_T (N each), x_0 given,
//   subject to x_{k+1} = f(u_k, x_k, k),  k = 0..T-1,
//              state bounds of steps 1..T and control bounds of steps 0..T-1
//              (infinite bounds are none; equal bounds fix a value).
//
// The algorithm is that of Waechter and Biegler (2006): a barrier problem
// per barrier parameter, Newton steps on its primal-dual equations with the
// bound multipliers eliminated into diagonal terms, a filter line search
// with second-order corrections, the fraction-to-the-boundary rule and
// inertia correction by regularisation.  The Newton step is found by a
// Riccati recursion over the steps (riccati.h), whose factorisation is also
// the inertia test.  Second derivatives come from differences of the
// model's first derivatives, or from a damped BFGS update per step.
#ifndef MVT_IPM_INTERIOR_POINT_H
#define MVT_IPM_INTERIOR_POINT_H

#include "trajectory_model.h"
#include "types.h"

namespace mvt::ipm {

// Sizes that disagree with problem.n, c and t, crossed bounds or
// non-positive scales throw std::invalid_argument; everything the model
// does is reported in the result.
Result solve(TrajectoryModel &model, const Problem &problem, const Options &options);

}  // namespace mvt::ipm

#endif
