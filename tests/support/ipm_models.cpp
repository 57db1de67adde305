/*
 * Supplies trajectory models with hand-written derivatives, problems to run them on, and a
 * reference solution for the linear-quadratic ones. A model answers one role at a time by writing
 * into out, with Jacobians column-major, and returns 0 for success; BatchModel and FaultyModel
 * wrap an inner model to count calls or to spoil one. The problem builders start from
 * open_problem, which has no finite bound, and tighten what the case needs. dense_qp_solution then
 * solves a QpCase as a single linear system, given which bounds hold with equality.
 */
#include "support/ipm_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "support/dense_kkt.h"

namespace mvt::test {

namespace {

using ipm::Role;

// Stands for a missing bound, with a minus sign on the lower side.
constexpr double infinity = std::numeric_limits<double>::infinity();

std::size_t at(int row, int col, int ld) {
  // Column-major offset. Called with row 0 and the number of columns it is also the length of an
  // array, as in at(0, t, c) for c controls over t steps.
  return static_cast<std::size_t>(row) +
         static_cast<std::size_t>(col) * static_cast<std::size_t>(ld);
}

// y = M v (M rows x cols).
void apply(const std::vector<double> &m, int rows, int cols, const double *v, double *y) {
  // y is cleared and summed in place while v is still being read, so the two must not overlap.
  for (int i = 0; i < rows; ++i) {
    y[i] = 0.0;
    for (int j = 0; j < cols; ++j) {
      y[i] += m[at(i, j, rows)] * v[j];
    }
  }
}

// Gives v' M v without the factor 1/2; callers that want the usual cost halve it themselves.
double quadratic(const std::vector<double> &m, int size, const double *v) {
  double sum = 0.0;
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      sum += v[i] * m[at(i, j, size)] * v[j];
    }
  }
  return sum;
}

std::vector<double> diagonal(std::vector<double> values) {
  const int size = static_cast<int>(values.size());
  std::vector<double> m(at(0, size, size), 0.0);
  for (int i = 0; i < size; ++i) {
    m[at(i, i, size)] = values[static_cast<std::size_t>(i)];
  }
  return m;
}

}  // namespace

// The matrices are the same at each step, so k is ignored. The terminal roles read only x, so u
// may be null for them.
int LinearQuadratic::evaluate(Role role, const double *u, const double *x, int /*k*/, double *out) {
  std::vector<double> work(static_cast<std::size_t>(n + c));
  switch (role) {
    case Role::f:
      apply(a, n, n, x, out);
      // B u goes to a work array first because apply overwrites its target, which already holds A
      // x.
      apply(b, n, c, u, work.data());
      for (int i = 0; i < n; ++i) {
        out[i] += work[static_cast<std::size_t>(i)];
      }
      return 0;
    case Role::f_u:
      std::copy(b.begin(), b.end(), out);
      return 0;
    case Role::f_x:
      std::copy(a.begin(), a.end(), out);
      return 0;
    case Role::L:
      // R u and Q x below are the gradients of these halves only if R and Q are symmetric; the
      // same holds for P in the terminal cost.
      out[0] = (quadratic(r, c, u) + quadratic(q, n, x)) / 2.0;
      return 0;
    case Role::L_u:
      apply(r, c, c, u, out);
      return 0;
    case Role::L_x:
      apply(q, n, n, x, out);
      return 0;
    case Role::phi:
      out[0] = quadratic(p, n, x) / 2.0;
      for (int i = 0; i < n; ++i) {
        out[0] += p_linear[static_cast<std::size_t>(i)] * x[i];
      }
      return 0;
    case Role::phi_x:
      apply(p, n, n, x, out);
      for (int i = 0; i < n; ++i) {
        out[i] += p_linear[static_cast<std::size_t>(i)];
      }
      return 0;
  }
  return 0;
}

// An explicit Euler step of length h for a pendulum with angle x[0], speed x[1] and torque u[0].
// The terminal cost pulls it to rest at angle pi, the upright position, since the sine term
// vanishes there and at 0.
int Pendulum::evaluate(Role role, const double *u, const double *x, int /*k*/, double *out) {
  switch (role) {
    case Role::f:
      out[0] = x[0] + h * x[1];
      out[1] = x[1] + h * (u[0] - std::sin(x[0]));
      return 0;
    case Role::f_u:
      out[0] = 0.0;
      out[1] = h;
      return 0;
    case Role::f_x:
      // Column by column: entries 0 and 1 are the derivatives by the angle, 2 and 3 those by the
      // speed.
      out[0] = 1.0;
      out[1] = -h * std::cos(x[0]);
      out[2] = h;
      out[3] = 1.0;
      return 0;
    case Role::L:
      out[0] = h * u[0] * u[0] / 2.0;
      return 0;
    case Role::L_u:
      out[0] = h * u[0];
      return 0;
    case Role::L_x:
      out[0] = 0.0;
      out[1] = 0.0;
      return 0;
    case Role::phi:
      out[0] = 50.0 * ((x[0] - M_PI) * (x[0] - M_PI) + x[1] * x[1]);
      return 0;
    case Role::phi_x:
      out[0] = 100.0 * (x[0] - M_PI);
      out[1] = 100.0 * x[1];
      return 0;
  }
  return 0;
}

// An Euler step of a vehicle at (x[0], x[1]) with heading x[2], driven by forward speed u[0] and
// turning rate u[1]. The position uses the heading before the step, so the turning rate does not
// enter it until the next one.
int Unicycle::evaluate(Role role, const double *u, const double *x, int /*k*/, double *out) {
  switch (role) {
    case Role::f:
      out[0] = x[0] + h * u[0] * std::cos(x[2]);
      out[1] = x[1] + h * u[0] * std::sin(x[2]);
      out[2] = x[2] + h * u[1];
      return 0;
    case Role::f_u:
      // A 3 x 2 matrix by columns: the first three entries belong to the forward speed, the last
      // three to the turning rate.
      out[0] = h * std::cos(x[2]);
      out[1] = h * std::sin(x[2]);
      out[2] = 0.0;
      out[3] = 0.0;
      out[4] = 0.0;
      out[5] = h;
      return 0;
    case Role::f_x:
      for (int i = 0; i < 9; ++i) {
        out[i] = 0.0;
      }
      out[at(0, 0, 3)] = 1.0;
      out[at(1, 1, 3)] = 1.0;
      out[at(2, 2, 3)] = 1.0;
      // The heading is the only state that enters the position nonlinearly, so these two entries
      // are all that is added to the identity.
      out[at(0, 2, 3)] = -h * u[0] * std::sin(x[2]);
      out[at(1, 2, 3)] = h * u[0] * std::cos(x[2]);
      return 0;
    case Role::L:
      out[0] = h * (u[0] * u[0] + u[1] * u[1]) / 2.0;
      return 0;
    case Role::L_u:
      out[0] = h * u[0];
      out[1] = h * u[1];
      return 0;
    case Role::L_x:
      out[0] = 0.0;
      out[1] = 0.0;
      out[2] = 0.0;
      return 0;
    case Role::phi:
      out[0] =
          50.0 * ((x[0] - 1.0) * (x[0] - 1.0) + (x[1] - 1.0) * (x[1] - 1.0)) + 5.0 * x[2] * x[2];
      return 0;
    case Role::phi_x:
      out[0] = 100.0 * (x[0] - 1.0);
      out[1] = 100.0 * (x[1] - 1.0);
      out[2] = 10.0 * x[2];
      return 0;
  }
  return 0;
}

// The terminal cost draws x[1] toward 1 while its bound stops at 0.5, so the bound works against
// the cost. The turning rate stays unbounded.
ipm::Problem unicycle_problem() {
  const int t = 20;
  ipm::Problem p = open_problem(3, 2, t, {0.0, 0.0, 0.0});
  for (int k = 0; k < t; ++k) {
    p.control_lower[at(0, k, 2)] = 0.0;
    p.control_upper[at(0, k, 2)] = 0.6;
    // Starts the speed in the middle of its range; the zero that open_problem sets would lie on
    // the lower bound.
    p.initial_controls[at(0, k, 2)] = 0.3;
  }
  // Step 0 is left open because its state is given.
  for (int k = 1; k <= t; ++k) {
    p.state_upper[at(1, k, 3)] = 0.5;
  }
  return p;
}

namespace {

// A value with its derivatives along (u, angle, angular speed).
struct Jet {
  // Carrying the derivatives with the value through the operators below gives exact first
  // derivatives of a formula written once, with no second, hand-derived expression to keep in
  // step.
  double v = 0.0;
  std::array<double, 3> d{};
};

Jet operator+(const Jet &a, const Jet &b) {
  Jet r{a.v + b.v, {}};
  for (std::size_t i = 0; i < 3; ++i) {
    r.d[i] = a.d[i] + b.d[i];
  }
  return r;
}

Jet operator*(const Jet &a, const Jet &b) {
  Jet r{a.v * b.v, {}};
  for (std::size_t i = 0; i < 3; ++i) {
    r.d[i] = a.d[i] * b.v + a.v * b.d[i];
  }
  return r;
}

// The constant is a Jet with zero derivatives, so the product rule reduces to scaling.
Jet operator*(double a, const Jet &b) { return Jet{a, {}} * b; }

// Differentiating r b = a gives r' = (a' - r b') / b, which reuses the quotient already computed.
// With a = 6, b = 2 and both derivatives 1, r = 3 and r' = (1 - 3) / 2 = -1. b.v must not be zero.
Jet operator/(const Jet &a, const Jet &b) {
  Jet r{a.v / b.v, {}};
  for (std::size_t i = 0; i < 3; ++i) {
    r.d[i] = (a.d[i] - r.v * b.d[i]) / b.v;
  }
  return r;
}

// The cart's and the pole's accelerations a, b at (u, angle, angular speed).
void cart_pole_accelerations(double force, double angle, double speed, Jet &a, Jet &b) {
  constexpr double m1 = 1.0;
  constexpr double m2 = 0.3;
  constexpr double len = 0.5;
  constexpr double grav = 9.81;
  // The inputs are seeded here: u and w have derivative 1 in their own slot, while sine and cosine
  // carry their chain-rule factor in the angle's slot.
  const Jet u{force, {1.0, 0.0, 0.0}};
  const Jet w{speed, {0.0, 0.0, 1.0}};
  const Jet s{std::sin(angle), {0.0, std::cos(angle), 0.0}};
  const Jet c{std::cos(angle), {0.0, -std::sin(angle), 0.0}};
  // At least m1 for any angle, so the divisions below cannot meet a zero.
  const Jet d = Jet{m1, {}} + m2 * (s * s);
  // At angle 0 and speed 0 with force 1, s = 0, c = 1 and d = 1, so a = 1 and b = -1 / 0.5 = -2.
  a = ((len * m2) * (s * (w * w)) + u + (m2 * grav) * (c * s)) / d;
  b = (-1.0 / len) * (((len * m2) * (c * (s * (w * w))) + u * c + ((m1 + m2) * grav) * s) / d);
}

}  // namespace

// The state is cart position, pole angle and their two rates, advanced by an explicit Euler step.
// The cost asks for the pole at angle pi, with position and rates at zero.
int CartPole::evaluate(Role role, const double *u, const double *x, int /*k*/, double *out) {
  constexpr double weight_u = 0.01;
  constexpr double weight_end = 50.0;
  Jet a;
  Jet b;
  // The accelerations are computed only for the roles that use them. This also keeps u[0] from
  // being read for the terminal roles, where u may be null.
  if (role == Role::f || role == Role::f_u || role == Role::f_x) {
    cart_pole_accelerations(u[0], x[1], x[3], a, b);
  }
  switch (role) {
    case Role::f:
      out[0] = x[0] + h * x[2];
      out[1] = x[1] + h * x[3];
      out[2] = x[2] + h * a.v;
      out[3] = x[3] + h * b.v;
      return 0;
    case Role::f_u:
      out[0] = 0.0;
      out[1] = 0.0;
      out[2] = h * a.d[0];
      out[3] = h * b.d[0];
      return 0;
    case Role::f_x:
      for (int i = 0; i < 16; ++i) {
        // In a 4 x 4 column-major array the diagonal lies at 0, 5, 10 and 15, the multiples of 5.
        out[i] = i % 5 == 0 ? 1.0 : 0.0;
      }
      out[at(0, 2, 4)] = h;
      out[at(1, 3, 4)] = h;
      // The accelerations depend on the angle and its rate alone, so columns 0 and 2 get no entry
      // from them.
      out[at(2, 1, 4)] = h * a.d[1];
      out[at(2, 3, 4)] = h * a.d[2];
      out[at(3, 1, 4)] = h * b.d[1];
      // Assigned over the diagonal entry set above, so the 1 must be written again.
      out[at(3, 3, 4)] = 1.0 + h * b.d[2];
      return 0;
    case Role::L:
      // No factor 1/2 here or in the terminal cost, hence the 2 in both gradients.
      out[0] = h * weight_u * u[0] * u[0];
      return 0;
    case Role::L_u:
      out[0] = 2.0 * h * weight_u * u[0];
      return 0;
    case Role::L_x:
      std::fill(out, out + 4, 0.0);
      return 0;
    case Role::phi:
      out[0] =
          weight_end * (x[0] * x[0] + (x[1] - M_PI) * (x[1] - M_PI) + x[2] * x[2] + x[3] * x[3]);
      return 0;
    case Role::phi_x:
      out[0] = 2.0 * weight_end * x[0];
      out[1] = 2.0 * weight_end * (x[1] - M_PI);
      out[2] = 2.0 * weight_end * x[2];
      out[3] = 2.0 * weight_end * x[3];
      return 0;
  }
  return 0;
}

// The start state and the zero initial controls lie strictly inside the bounds, and the cart must
// swing the pole up within 0.15 of its origin.
ipm::Problem cart_pole_problem() {
  const int t = 100;
  ipm::Problem p = open_problem(4, 1, t, {0.0, 0.0, 0.0, 0.0});
  for (int k = 1; k <= t; ++k) {
    p.state_lower[at(0, k, 4)] = -0.15;
    p.state_upper[at(0, k, 4)] = 0.15;
  }
  p.control_lower.assign(t, -20.0);
  p.control_upper.assign(t, 20.0);
  return p;
}

// Counts single evaluations per role. The loop in evaluate_steps goes through this method, so a
// batch of 5 columns adds 5 here and 1 to batches.
int BatchModel::evaluate(Role role, const double *u, const double *x, int k, double *out) {
  ++steps[static_cast<std::size_t>(role)];
  return inner.evaluate(role, u, x, k, out);
}

int BatchModel::evaluate_steps(Role role, const ipm::Steps &s, int &failed) {
  // Counted before the branch, so a request handed on to the base class is included.
  ++batches[static_cast<std::size_t>(role)];
  if (!batched) {
    return TrajectoryModel::evaluate_steps(role, s, failed);
  }
  const int size = ipm::result_size(role, s.states, s.controls);
  int first_code = 0;
  // Goes on after a failure and reports the first one: codes 0, 7, 0, 3 return 7 with failed = 1,
  // or -1 when names_column is off. Without a failure, failed is left as the caller set it.
  for (int j = 0; j < s.count; ++j) {
    // A null u is passed on as null instead of being offset.
    const double *u = s.u == nullptr ? nullptr : s.u + at(0, j, s.controls);
    const int code = evaluate(role, u, s.x + at(0, j, s.states), s.k[j], s.out + at(0, j, size));
    if (code != 0 && first_code == 0) {
      first_code = code;
      failed = names_column ? j : -1;
    }
  }
  return first_code;
}

int FaultyModel::evaluate(Role r, const double *u, const double *x, int k, double *out) {
  // The inner model runs first, so out is filled even when the call is then reported as failed.
  const int result = inner.evaluate(r, u, x, k, out);
  if (r == role && k == step) {
    if (code != 0) {
      return code;
    }
    // With code 0 the fault is silent: one NaN in the output beside the inner model's own return
    // value.
    out[0] = std::numeric_limits<double>::quiet_NaN();
  }
  return result;
}

// States have t + 1 columns, step 0 included, and controls t: with n = 2, c = 1, t = 50 that is
// 102 state bounds and 50 control bounds a side. x0 must hold n values, since its length is not
// checked.
ipm::Problem open_problem(int n, int c, int t, std::vector<double> x0) {
  ipm::Problem p;
  p.n = n;
  p.c = c;
  p.t = t;
  p.initial_state = std::move(x0);
  p.state_lower.assign(at(0, t + 1, n), -infinity);
  p.state_upper.assign(at(0, t + 1, n), infinity);
  p.alpha.assign(static_cast<std::size_t>(n), 1.0);
  p.control_lower.assign(at(0, t, c), -infinity);
  p.control_upper.assign(at(0, t, c), infinity);
  p.initial_controls.assign(at(0, t, c), 0.0);
  return p;
}

// A double integrator over unit time, starting at position 0 with speed 1 and paying only for
// control effort. The position may not exceed l on steps 1 to t - 1; t = 50 gives h = 0.02.
QpCase bryson_denham(int t, double l) {
  const double h = 1.0 / t;
  QpCase qp;
  qp.name = "bryson_denham";
  LinearQuadratic &m = qp.model;
  m.n = 2;
  m.c = 1;
  // Read by columns: position gains h times speed, and speed carries over.
  m.a = {1.0, 0.0, h, 1.0};
  m.b = {0.0, h};
  m.r = {h};
  m.q = diagonal({0.0, 0.0});
  m.p = diagonal({0.0, 0.0});
  m.p_linear = {0.0, 0.0};
  qp.problem = open_problem(2, 1, t, {0.0, 1.0});
  for (int k = 1; k < t; ++k) {
    qp.problem.state_upper[at(0, k, 2)] = l;
  }
  // Equal lower and upper bounds fix the final state at position 0 and speed -1.
  qp.problem.state_lower[at(0, t, 2)] = qp.problem.state_upper[at(0, t, 2)] = 0.0;
  qp.problem.state_lower[at(1, t, 2)] = qp.problem.state_upper[at(1, t, 2)] = -1.0;
  qp.problem.alpha = {0.5, 2.0};  // scaled multipliers differ from the plain ones
  return qp;
}

// Two controls drive one state, the second with twice the effect at the same price. The state's
// cap of 0.6 lies below the target 1, and each control is bounded on one side only, so one-sided
// bounds are covered too.
QpCase scalar_two_controls() {
  const int t = 20;
  const double h = 0.1;
  QpCase qp;
  qp.name = "scalar_two_controls";
  LinearQuadratic &m = qp.model;
  m.n = 1;
  m.c = 2;
  m.a = {1.0};
  m.b = {h, 2.0 * h};
  m.r = diagonal({h, h});
  m.q = {h};
  m.p = {20.0};
  m.p_linear = {-20.0};  // phi = 10 (x - 1)^2 up to a constant
  qp.problem = open_problem(1, 2, t, {0.0});
  for (int k = 1; k <= t; ++k) {
    // With a single state the step number is the index itself.
    qp.problem.state_upper[static_cast<std::size_t>(k)] = 0.6;
  }
  for (int k = 0; k < t; ++k) {
    qp.problem.control_upper[at(1, k, 2)] = 0.8;
    qp.problem.control_lower[at(0, k, 2)] = -0.2;
  }
  qp.problem.alpha = {3.0};
  return qp;
}

// Two independent double integrators: states 0 and 1 are the position, 2 and 3 the velocity. Only
// position 1 is capped, at 0.7, short of its target 1, so the two axes behave differently.
QpCase planar_point() {
  const int t = 30;
  const double h = 0.1;
  QpCase qp;
  qp.name = "planar_point";
  LinearQuadratic &m = qp.model;
  m.n = 4;
  m.c = 2;
  m.a = diagonal({1.0, 1.0, 1.0, 1.0});
  m.a[at(0, 2, 4)] = h;
  m.a[at(1, 3, 4)] = h;
  m.b.assign(8, 0.0);
  m.b[at(2, 0, 4)] = h;
  m.b[at(3, 1, 4)] = h;
  m.r = diagonal({h, h});
  m.q = diagonal({0.0, 0.0, h, h});
  m.p = diagonal({100.0, 100.0, 100.0, 100.0});
  m.p_linear = {-100.0, -100.0, 0.0, 0.0};  // toward (1, 1) at rest
  qp.problem = open_problem(4, 2, t, {0.0, 0.0, 0.0, 0.0});
  for (int k = 1; k <= t; ++k) {
    qp.problem.state_upper[at(1, k, 4)] = 0.7;
  }
  qp.problem.control_lower.assign(at(0, t, 2), -1.5);
  qp.problem.control_upper.assign(at(0, t, 2), 1.5);
  qp.problem.alpha = {1.0, 0.1, 1.0, 1.0};
  return qp;
}

// Treats the marked bounds as equations and solves the optimality conditions in one go. active has
// one entry per variable, controls first and then the states from step 1: negative for the lower
// bound, positive for the upper, 0 for none. The set is taken as given; whether it is the optimal
// one shows only in the signs of the multipliers and in the other bounds.
DenseQpSolution dense_qp_solution(const QpCase &qp, const std::vector<int> &active) {
  const LinearQuadratic &m = qp.model;
  const int n = m.n;
  const int c = m.c;
  const int t = qp.problem.t;
  const int nv = t * (n + c);
  auto u_index = [&](int k, int i) { return k * c + i; };
  auto x_index = [&](int k, int i) { return t * c + (k - 1) * n + i; };  // k >= 1
  std::vector<int> rows;                                                 // the active bounds
  for (int i = 0; i < nv; ++i) {
    if (active[static_cast<std::size_t>(i)] != 0) {
      rows.push_back(i);
    }
  }
  const int dynamics = t * n;
  const int bounds = static_cast<int>(rows.size());
  const int size = nv + dynamics + bounds;
  std::vector<double> kkt(at(0, size, size), 0.0);
  std::vector<double> rhs(static_cast<std::size_t>(size), 0.0);
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < c; ++i) {
      for (int j = 0; j < c; ++j) {
        // Weights enter unhalved, because differentiating the halved quadratic cost leaves R u, Q
        // x and P x.
        kkt[at(u_index(k, i), u_index(k, j), size)] = m.r[at(i, j, c)];
      }
    }
  }
  for (int k = 1; k <= t; ++k) {
    const std::vector<double> &h = k == t ? m.p : m.q;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        kkt[at(x_index(k, i), x_index(k, j), size)] = h[at(i, j, n)];
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    // The linear terminal term is the only constant part of the gradient, so the other
    // stationarity rows have a zero right-hand side.
    rhs[static_cast<std::size_t>(x_index(t, i))] = -m.p_linear[static_cast<std::size_t>(i)];
  }
  auto couple = [&](int constraint, int unknown, double value) {
    kkt[at(constraint, unknown, size)] = value;
    kkt[at(unknown, constraint, size)] = value;
  };
  // Rows x_{k+1} - A x_k - B u_k = (A x_0 for k = 0).
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < n; ++i) {
      const int row = nv + k * n + i;
      couple(row, x_index(k + 1, i), 1.0);
      for (int j = 0; j < c; ++j) {
        couple(row, u_index(k, j), -m.b[at(i, j, n)]);
      }
      for (int j = 0; j < n; ++j) {
        if (k > 0) {
          couple(row, x_index(k, j), -m.a[at(i, j, n)]);
        } else {
          // x_0 is known, so A x_0 moves to the right-hand side, summed over j.
          rhs[static_cast<std::size_t>(row)] +=
              m.a[at(i, j, n)] * qp.problem.initial_state[static_cast<std::size_t>(j)];
        }
      }
    }
  }
  // Bound rows v_i = b_i.
  auto bound_value = [&](int i, int side) {
    // Undoes u_index and x_index. With n = 2, c = 1, t = 50, variable 53 is a state with offset 3,
    // hence step 3 / 2 + 1 = 2 and component 1, and x_index(2, 1) = 53 again.
    const bool control = i < t * c;
    const int k = control ? i / c : (i - t * c) / n + 1;
    const int j = control ? i % c : (i - t * c) % n;
    const std::vector<double> &lower = control ? qp.problem.control_lower : qp.problem.state_lower;
    const std::vector<double> &upper = control ? qp.problem.control_upper : qp.problem.state_upper;
    const std::size_t where = at(j, k, control ? c : n);
    // The chosen side must be finite, as the value goes straight into the right-hand side.
    return side < 0 ? lower[where] : upper[where];
  };
  for (int b = 0; b < bounds; ++b) {
    const int i = rows[static_cast<std::size_t>(b)];
    const int row = nv + dynamics + b;
    couple(row, i, 1.0);
    rhs[static_cast<std::size_t>(row)] = bound_value(i, active[static_cast<std::size_t>(i)]);
  }
  const std::vector<double> s = dense_solve(kkt, rhs, size);
  DenseQpSolution out;
  // Marked bounds that depend on each other through the dynamics make the system singular; when
  // the solver reports that, the vectors stay unassigned.
  if (s.empty()) {
    return out;
  }
  out.u.assign(at(0, t, c), 0.0);
  out.x.assign(at(0, t + 1, n), 0.0);
  out.costates.assign(at(0, t, n), 0.0);
  out.bound_multiplier.assign(static_cast<std::size_t>(nv), 0.0);
  for (int i = 0; i < n; ++i) {
    out.x[static_cast<std::size_t>(i)] = qp.problem.initial_state[static_cast<std::size_t>(i)];
  }
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < c; ++i) {
      out.u[at(i, k, c)] = s[static_cast<std::size_t>(u_index(k, i))];
    }
    for (int i = 0; i < n; ++i) {
      out.x[at(i, k + 1, n)] = s[static_cast<std::size_t>(x_index(k + 1, i))];
      // The solver's costate multiplies f - x_{k+1}, the opposite row.
      out.costates[at(i, k, n)] = -s[static_cast<std::size_t>(nv) + at(i, k, n)];
    }
  }
  for (int b = 0; b < bounds; ++b) {
    // Scattered back to the variable's index, with zero left for unmarked ones. In this sign
    // convention a bound that holds the cost back has a positive multiplier on the upper side and
    // a negative one on the lower.
    out.bound_multiplier[static_cast<std::size_t>(rows[static_cast<std::size_t>(b)])] =
        s[static_cast<std::size_t>(nv) + static_cast<std::size_t>(dynamics) +
          static_cast<std::size_t>(b)];
  }
  return out;
}

}  // namespace mvt::test
