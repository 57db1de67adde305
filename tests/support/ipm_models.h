// Models and problems for the tests of the interior-point solver: linear
// dynamics with quadratic costs (whose optimum a dense solve gives), a
// pendulum swung up (non-convex), a unicycle, a cart-pole (on which BFGS
// updates stall), a wrapper that makes one
// role fail or return NaN at one step, and one that takes a model's calls
// on all the steps of a pass.
#ifndef MVT_TEST_IPM_MODELS_H
#define MVT_TEST_IPM_MODELS_H

#include <array>
#include <string>
#include <vector>

#include "interior_point.h"
#include "trajectory_model.h"

namespace mvt::test {

// f = A x + B u, L = 1/2 (u' R u + x' Q x), phi = 1/2 x' P x + p' x, with
// constant matrices (column-major).
struct LinearQuadratic : ipm::TrajectoryModel {
  int n = 0;
  int c = 0;
  std::vector<double> a, b, r, q, p, p_linear;
  int evaluate(ipm::Role role, const double *u, const double *x, int k, double *out) override;
};

// x = (angle, speed), f = (x1 + h x2, x2 + h (u - sin x1)), L = h u^2 / 2,
// phi = 50 ((x1 - pi)^2 + x2^2): from hanging down to upright.
struct Pendulum : ipm::TrajectoryModel {
  double h = 0.1;
  int evaluate(ipm::Role role, const double *u, const double *x, int k, double *out) override;
};

// x = (px, py, heading), u = (speed, turn rate): f = (px + h v cos th,
// py + h v sin th, th + h w), L = h (v^2 + w^2) / 2, phi = 50 |(px, py) -
// (1, 1)|^2 + 5 th^2.  Non-linear in (v, th): its Hessians have cross
// terms.
struct Unicycle : ipm::TrajectoryModel {
  double h = 0.1;
  int evaluate(ipm::Role role, const double *u, const double *x, int k, double *out) override;
};

// The unicycle's problem: T = 20 from the origin, 0 <= v <= 0.6 (too slow
// to reach (1, 1): the speed bound holds along the way) and py <= 0.5.
ipm::Problem unicycle_problem();

// A pole on a cart, swung up from hanging: x = (position, angle, speed,
// angular speed), u the force; explicit Euler steps of h = 0.03 of
//   a = (l m2 s w^2 + u + m2 g c s) / (m1 + m2 s^2),
//   b = -(l m2 c s w^2 + u c + (m1 + m2) g s) / (l (m1 + m2 s^2)),
// s, c the sine and cosine of the angle, m1 = 1, m2 = 0.3, l = 0.5,
// g = 9.81; L = h u^2 / 100, phi = 50 |x - (0, pi, 0, 0)|^2.  The damped
// BFGS updates of its stage Hessians do not follow its curvature: they
// make no progress after some 30 iterations, where differences converge.
struct CartPole : ipm::TrajectoryModel {
  double h = 0.03;
  int evaluate(ipm::Role role, const double *u, const double *x, int k, double *out) override;
};

// The cart-pole's problem: T = 100 from rest, the cart within 0.15 of its
// start, the force within 20.
ipm::Problem cart_pole_problem();

// inner behind the batch call, counting per role the calls of
// evaluate_steps it receives and the steps it evaluates.  Per step (the
// default), evaluate_steps is TrajectoryModel's, evaluate on each column
// in turn; vectorized, it is its own: every column evaluated, the first
// failure's code returned with its column (or, with names_column false,
// as the call's as a whole).
struct BatchModel : ipm::TrajectoryModel {
  BatchModel(ipm::TrajectoryModel &model, bool vectorized) : inner(model), batched(vectorized) {}
  ipm::TrajectoryModel &inner;
  bool batched;
  bool names_column = true;
  std::array<long long, ipm::role_count> batches{};
  std::array<long long, ipm::role_count> steps{};
  int evaluate(ipm::Role role, const double *u, const double *x, int k, double *out) override;
  int evaluate_steps(ipm::Role role, const ipm::Steps &s, int &failed) override;
  bool vectorized() const override { return batched; }
};

// inner, except that role at step returns code (or, with code 0, writes
// NaN into its first value).
struct FaultyModel : ipm::TrajectoryModel {
  FaultyModel(ipm::TrajectoryModel &model, ipm::Role role, int step, int code)
      : inner(model), role(role), step(step), code(code) {}
  ipm::TrajectoryModel &inner;
  ipm::Role role;
  int step;
  int code;
  int evaluate(ipm::Role r, const double *u, const double *x, int k, double *out) override;
};

// A problem with every bound infinite, zero first controls and unit scales.
ipm::Problem open_problem(int n, int c, int t, std::vector<double> x0);

struct QpCase {
  std::string name;
  LinearQuadratic model;
  ipm::Problem problem;
};

// Bryson-Denham by explicit Euler: x'' = u, x(0) = (0, 1), x(1) = (0, -1)
// fixed, position <= l, L = h u^2 / 2.  With l = 1/9 the position follows
// its bound along an arc, inside which the multipliers vanish (a
// degenerate optimum, which an interior-point method reaches only to about
// the square root of its tolerance); with 1/6 < l < 1/4 it touches it at
// a step or two, with positive multipliers.
QpCase bryson_denham(int t, double l);
// N = 1, C = 2: x+ = x + h (u1 + 2 u2), a path bound and control bounds.
QpCase scalar_two_controls();
// N = 4, C = 2: a point in the plane driven by its acceleration, with a
// bound on one coordinate and on the accelerations.
QpCase planar_point();

// The optimum of the convex quadratic programme of qp when the bounds
// marked active (flat, over u then x_1..x_T as the solver orders them;
// -1 lower, +1 upper, 2 fixed, 0 inactive) hold with equality: primal
// u (C x T), x (N x (T+1)), the multiplier of each bound row (z_U - z_L)
// and the costates (N x T).
struct DenseQpSolution {
  std::vector<double> u;
  std::vector<double> x;
  std::vector<double> bound_multiplier;  // flat, as the solver orders the unknowns
  std::vector<double> costates;
};
DenseQpSolution dense_qp_solution(const QpCase &qp, const std::vector<int> &active);

}  // namespace mvt::test

#endif
