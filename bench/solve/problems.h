// The discrete problems of the solver benchmark, as a full-space solver
// sees them: sizes, data, first derivatives and the exact second
// derivatives of each step.  bench/solve/solve_models.sci and
// solve_models.c state the same problems for mvt_solve_sc, and
// demos/bryson_denham_model.sci the first one.  Any program of bench/solve
// can include this header (ipopt_bench.cpp does); check_problem() compares
// the second derivatives with differences of the first ones.
#ifndef MVT_BENCH_SOLVE_PROBLEMS_H
#define MVT_BENCH_SOLVE_PROBLEMS_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace mvt_bench {

// One model: sizes, data and the derivatives a full-space solver needs.
// Matrices are dense, row-major, one row per component of f.  The
// bounds of a control are umin, umax (the same at every step); a state
// bound of +-HUGE_VAL is none.
struct Model {
  std::string name;
  int N = 0, C = 0, T = 0;
  std::vector<double> x0, xlo, xhi;  // initial state; state bounds per step, N x (T+1) column-major
  std::vector<double> umin, umax;    // C values each
  std::vector<double> u_start;       // C x T column-major: the first control sequence
  bool feasible_start = false;       // u_start and its trajectory keep every bound
  virtual void f(const double *u, const double *x, int k, double *y) const = 0;
  virtual void f_u(const double *u, const double *x, int k, double *J) const = 0;  // N x C
  virtual void f_x(const double *u, const double *x, int k, double *J) const = 0;  // N x N
  virtual double L(const double *u, const double *x, int k) const = 0;
  virtual void L_grad(const double *u, const double *x, int k, double *gu, double *gx) const = 0;
  virtual double phi(const double *x) const = 0;
  virtual void phi_x(const double *x, double *g) const = 0;
  // Hessian of sigma L + sum lambda_i f_i at step k over (u, x), dense
  // (C+N) x (C+N), added to H.
  virtual void hess(const double *u, const double *x, int k, double sigma, const double *lambda,
                    double *H) const = 0;
  virtual void hess_phi(const double *x, double sigma, double *H) const = 0;  // N x N, added
  virtual ~Model() = default;
  Model() = default;
  Model(const Model &) = delete;
  Model &operator=(const Model &) = delete;
  Model(Model &&) = delete;
  Model &operator=(Model &&) = delete;
};

inline std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Sizes, the same bounds at every step, unbounded controls, a zero start.
inline void set_sizes(Model &m, int N, int C, int T, const std::vector<double> &lo,
                      const std::vector<double> &hi) {
  m.N = N;
  m.C = C;
  m.T = T;
  m.xlo.clear();
  m.xhi.clear();
  for (int k = 0; k <= T; ++k) {
    m.xlo.insert(m.xlo.end(), lo.begin(), lo.end());
    m.xhi.insert(m.xhi.end(), hi.begin(), hi.end());
  }
  m.umin.assign(at(C), -HUGE_VAL);
  m.umax.assign(at(C), HUGE_VAL);
  m.u_start.assign(at(C) * at(T), 0.0);
}

// ---------------------------------------------------------------------------
// The first three problems.

// Bryson-Denham, l = 1/9: x'' = u by explicit Euler, L = h u^2 / 2.
struct BrysonDenham : Model {
  double h;
  explicit BrysonDenham(int steps) : h(1.0 / steps) {
    name = "bryson-denham";
    set_sizes(*this, 2, 1, steps, {-1e3, -1e3}, {1e3, 1e3});
    x0 = {0, 1};
    for (int k = 0; k < T; ++k) {
      xhi[2 * at(k)] = 1.0 / 9;
    }
    xlo[2 * at(T)] = xhi[2 * at(T)] = 0;
    xlo[2 * at(T) + 1] = xhi[2 * at(T) + 1] = -1;
  }
  void f(const double *u, const double *x, int /*k*/, double *y) const override {
    y[0] = x[0] + h * x[1];
    y[1] = x[1] + h * u[0];
  }
  void f_u(const double * /*u*/, const double * /*x*/, int /*k*/, double *J) const override {
    J[0] = 0;
    J[1] = h;
  }
  void f_x(const double * /*u*/, const double * /*x*/, int /*k*/, double *J) const override {
    J[0] = 1;
    J[1] = h;
    J[2] = 0;
    J[3] = 1;
  }
  double L(const double *u, const double * /*x*/, int /*k*/) const override {
    return h * u[0] * u[0] / 2;
  }
  void L_grad(const double *u, const double * /*x*/, int /*k*/, double *gu,
              double *gx) const override {
    gu[0] = h * u[0];
    gx[0] = gx[1] = 0;
  }
  double phi(const double * /*x*/) const override { return 0; }
  void phi_x(const double * /*x*/, double *g) const override { g[0] = g[1] = 0; }
  void hess(const double * /*u*/, const double * /*x*/, int /*k*/, double sigma,
            const double * /*lambda*/, double *H) const override {
    H[0] += sigma * h;
  }
  void hess_phi(const double * /*x*/, double /*sigma*/, double * /*H*/) const override {}
};

// The README's pendulum: T = 40 steps of 0.1 s, speed <= 0.8.
struct Pendulum : Model {
  Pendulum() {
    name = "pendulum";
    set_sizes(*this, 2, 1, 40, {-10, -10}, {10, 0.8});
    x0 = {0, 0};
  }
  void f(const double *u, const double *x, int /*k*/, double *y) const override {
    y[0] = x[0] + 0.1 * x[1];
    y[1] = x[1] + 0.1 * (u[0] - std::sin(x[0]));
  }
  void f_u(const double * /*u*/, const double * /*x*/, int /*k*/, double *J) const override {
    J[0] = 0;
    J[1] = 0.1;
  }
  void f_x(const double * /*u*/, const double *x, int /*k*/, double *J) const override {
    J[0] = 1;
    J[1] = 0.1;
    J[2] = -0.1 * std::cos(x[0]);
    J[3] = 1;
  }
  double L(const double *u, const double * /*x*/, int /*k*/) const override {
    return 0.05 * u[0] * u[0];
  }
  void L_grad(const double *u, const double * /*x*/, int /*k*/, double *gu,
              double *gx) const override {
    gu[0] = 0.1 * u[0];
    gx[0] = gx[1] = 0;
  }
  double phi(const double *x) const override {
    const double a = x[0] - M_PI / 2;
    return 10 * (a * a + x[1] * x[1]);
  }
  void phi_x(const double *x, double *g) const override {
    g[0] = 20 * (x[0] - M_PI / 2);
    g[1] = 20 * x[1];
  }
  void hess(const double * /*u*/, const double *x, int /*k*/, double sigma, const double *lambda,
            double *H) const override {
    // (u, x1, x2): d2 L/du2 = 0.1; d2 f2/dx1^2 = 0.1 sin x1.
    H[0] += sigma * 0.1;
    H[1 * 3 + 1] += lambda[1] * 0.1 * std::sin(x[0]);
  }
  void hess_phi(const double * /*x*/, double sigma, double *H) const override {
    H[0] += 20 * sigma;
    H[3] += 20 * sigma;
  }
};

// Van der Pol: T = 100 steps of 0.05, speed >= -0.4, u in [-0.5, 1].
struct VanDerPol : Model {
  static constexpr double h = 0.05;
  VanDerPol() {
    name = "vanderpol";
    set_sizes(*this, 2, 1, 100, {-10, -0.4}, {10, 10});
    x0 = {1, 0};
    umin = {-0.5};
    umax = {1};
  }
  void f(const double *u, const double *x, int /*k*/, double *y) const override {
    y[0] = x[0] + h * x[1];
    y[1] = x[1] + h * ((1 - x[0] * x[0]) * x[1] - x[0] + u[0]);
  }
  void f_u(const double * /*u*/, const double * /*x*/, int /*k*/, double *J) const override {
    J[0] = 0;
    J[1] = h;
  }
  void f_x(const double * /*u*/, const double *x, int /*k*/, double *J) const override {
    J[0] = 1;
    J[1] = h;
    J[2] = h * (-2 * x[0] * x[1] - 1);
    J[3] = 1 + h * (1 - x[0] * x[0]);
  }
  double L(const double *u, const double *x, int /*k*/) const override {
    return h * (x[0] * x[0] + x[1] * x[1] + u[0] * u[0]) / 2;
  }
  void L_grad(const double *u, const double *x, int /*k*/, double *gu, double *gx) const override {
    gu[0] = h * u[0];
    gx[0] = h * x[0];
    gx[1] = h * x[1];
  }
  double phi(const double * /*x*/) const override { return 0; }
  void phi_x(const double * /*x*/, double *g) const override { g[0] = g[1] = 0; }
  void hess(const double * /*u*/, const double *x, int /*k*/, double sigma, const double *lambda,
            double *H) const override {
    // (u, x1, x2)
    H[0] += sigma * h;
    H[1 * 3 + 1] += sigma * h + lambda[1] * h * (-2 * x[1]);
    H[2 * 3 + 2] += sigma * h;
    H[2 * 3 + 1] += lambda[1] * h * (-2 * x[0]);
    H[1 * 3 + 2] += lambda[1] * h * (-2 * x[0]);
  }
  void hess_phi(const double * /*x*/, double /*sigma*/, double * /*H*/) const override {}
};

// ---------------------------------------------------------------------------
// Cart-pole swing-up with a bounded cart.  x = [p, theta, v, w] (cart
// position, pole angle from hanging down, their speeds), u = force on the
// cart; cart 1 kg, pole 0.3 kg at 0.5 m, g = 9.81.  The accelerations of
// the frictionless cart-pole,
//   a = (l m2 s w^2 + u + m2 g c s) / D,
//   b = -(l m2 c s w^2 + u c + (m1 + m2) g s) / (l D),   D = m1 + m2 s^2,
// (s = sin theta, c = cos theta), by T = 100 explicit Euler steps of
// 0.03 s: f = [p + h v, theta + h w, v + h a, w + h b].  |p| <= 0.15,
// |u| <= 20, L = h u^2 / 100, phi = 50 (p^2 + (theta - pi)^2 + v^2 + w^2).
// The start, u = 0, leaves it hanging.

// Value, gradient and Hessian of a function of three variables.
struct Jet3 {
  double v = 0;
  double g[3] = {0, 0, 0};
  double H[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

// n / d, where d depends on the second variable only: d, d' and d''.
inline Jet3 quotient(const Jet3 &n, double d, double d1, double d2) {
  Jet3 q;
  q.v = n.v / d;
  const double dg[3] = {0, d1, 0};
  for (int i = 0; i < 3; ++i) {
    q.g[i] = n.g[i] / d - n.v * dg[i] / (d * d);
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double dh = (i == 1 && j == 1) ? d2 : 0;
      q.H[i][j] = n.H[i][j] / d - (n.g[i] * dg[j] + n.g[j] * dg[i]) / (d * d) - n.v * dh / (d * d) +
                  2 * n.v * dg[i] * dg[j] / (d * d * d);
    }
  }
  return q;
}

struct CartPole : Model {
  static constexpr double m1 = 1.0, m2 = 0.3, len = 0.5, grav = 9.81, h = 0.03;
  static constexpr double cart_limit = 0.15, force_limit = 20, weight_u = 0.01, weight_end = 50;
  CartPole() {
    name = "cart-pole";
    feasible_start = true;
    set_sizes(*this, 4, 1, 100, {-cart_limit, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL},
              {cart_limit, HUGE_VAL, HUGE_VAL, HUGE_VAL});
    x0 = {0, 0, 0, 0};
    umin = {-force_limit};
    umax = {force_limit};
  }
  // The accelerations a, b as functions of (u, theta, w).
  static void accelerations(double u, double theta, double w, Jet3 &a, Jet3 &b) {
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const double w2 = w * w;
    Jet3 na;  // l m2 s w^2 + u + m2 g c s
    na.v = len * m2 * s * w2 + u + m2 * grav * c * s;
    na.g[0] = 1;
    na.g[1] = len * m2 * c * w2 + m2 * grav * (c * c - s * s);
    na.g[2] = 2 * len * m2 * s * w;
    na.H[1][1] = -len * m2 * s * w2 - 4 * m2 * grav * c * s;
    na.H[1][2] = na.H[2][1] = 2 * len * m2 * c * w;
    na.H[2][2] = 2 * len * m2 * s;
    Jet3 nb;  // -(l m2 c s w^2 + u c + (m1 + m2) g s) / l
    nb.v = -(len * m2 * c * s * w2 + u * c + (m1 + m2) * grav * s) / len;
    nb.g[0] = -c / len;
    nb.g[1] = -(len * m2 * (c * c - s * s) * w2 - u * s + (m1 + m2) * grav * c) / len;
    nb.g[2] = -(2 * len * m2 * c * s * w) / len;
    nb.H[0][1] = nb.H[1][0] = s / len;
    nb.H[1][1] = -(-4 * len * m2 * c * s * w2 - u * c - (m1 + m2) * grav * s) / len;
    nb.H[1][2] = nb.H[2][1] = -(2 * len * m2 * (c * c - s * s) * w) / len;
    nb.H[2][2] = -(2 * len * m2 * c * s) / len;
    const double d = m1 + m2 * s * s;
    const double d1 = 2 * m2 * s * c;
    const double d2 = 2 * m2 * (c * c - s * s);
    a = quotient(na, d, d1, d2);
    b = quotient(nb, d, d1, d2);
  }
  void f(const double *u, const double *x, int /*k*/, double *y) const override {
    Jet3 a;
    Jet3 b;
    accelerations(u[0], x[1], x[3], a, b);
    y[0] = x[0] + h * x[2];
    y[1] = x[1] + h * x[3];
    y[2] = x[2] + h * a.v;
    y[3] = x[3] + h * b.v;
  }
  void f_u(const double *u, const double *x, int /*k*/, double *J) const override {
    Jet3 a;
    Jet3 b;
    accelerations(u[0], x[1], x[3], a, b);
    J[0] = J[1] = 0;
    J[2] = h * a.g[0];
    J[3] = h * b.g[0];
  }
  void f_x(const double *u, const double *x, int /*k*/, double *J) const override {
    Jet3 a;
    Jet3 b;
    accelerations(u[0], x[1], x[3], a, b);
    std::fill(J, J + 16, 0.0);
    for (int i = 0; i < 4; ++i) {
      J[i * 4 + i] = 1;
    }
    J[0 * 4 + 2] = h;
    J[1 * 4 + 3] = h;
    J[2 * 4 + 1] = h * a.g[1];
    J[2 * 4 + 3] = h * a.g[2];
    J[3 * 4 + 1] = h * b.g[1];
    J[3 * 4 + 3] = 1 + h * b.g[2];
  }
  double L(const double *u, const double * /*x*/, int /*k*/) const override {
    return h * weight_u * u[0] * u[0];
  }
  void L_grad(const double *u, const double * /*x*/, int /*k*/, double *gu,
              double *gx) const override {
    gu[0] = 2 * h * weight_u * u[0];
    std::fill(gx, gx + 4, 0.0);
  }
  double phi(const double *x) const override {
    const double e = x[1] - M_PI;
    return weight_end * (x[0] * x[0] + e * e + x[2] * x[2] + x[3] * x[3]);
  }
  void phi_x(const double *x, double *g) const override {
    g[0] = 2 * weight_end * x[0];
    g[1] = 2 * weight_end * (x[1] - M_PI);
    g[2] = 2 * weight_end * x[2];
    g[3] = 2 * weight_end * x[3];
  }
  void hess(const double *u, const double *x, int /*k*/, double sigma, const double *lambda,
            double *H) const override {
    Jet3 a;
    Jet3 b;
    accelerations(u[0], x[1], x[3], a, b);
    // (u, p, theta, v, w): the variables of a and b sit at 0, 2 and 4.
    const int place[3] = {0, 2, 4};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        H[place[i] * 5 + place[j]] += h * (lambda[2] * a.H[i][j] + lambda[3] * b.H[i][j]);
      }
    }
    H[0] += sigma * 2 * h * weight_u;
  }
  void hess_phi(const double * /*x*/, double sigma, double *H) const override {
    for (int i = 0; i < 4; ++i) {
      H[i * 4 + i] += sigma * 2 * weight_end;
    }
  }
};

// ---------------------------------------------------------------------------
// A car held in a lane that opens.  x = [s, y, psi, v] (distance along
// the road, lateral position, heading, speed), u = [a, omega]
// (acceleration, yaw rate), T = 100 explicit Euler steps of 0.1 s:
//   f = [s + h v cos psi, y + h v sin psi, psi + h omega, v + h a].
// The car wants the left lane (y = 3.5) at 10 m/s; the right lane's left
// edge, 1.75, opens to 5.25 from step 20 to step 60 (a smooth step), and
// y >= -1.75 throughout: the upper edge holds it while it opens.
//   L = h ((y - 3.5)^2 + 0.5 (v - 10)^2 + 2 psi^2 + 0.5 a^2 + 5 omega^2) / 2,
// phi = 0, a in [-4, 2], omega in [-0.4, 0.4], x0 = [0, 0, 0, 10]; the
// start, u = 0, drives straight on in the lane.
struct LaneCar : Model {
  static constexpr double h = 0.1, y_goal = 3.5, v_goal = 10;
  static constexpr double w_y = 1, w_v = 0.5, w_psi = 2, w_a = 0.5, w_omega = 5;
  // The lane's left edge at step k.
  static double left_edge(int k) {
    const double t = std::min(1.0, std::max(0.0, (k - 20) / 40.0));
    return 1.75 + 3.5 * t * t * (3 - 2 * t);
  }
  LaneCar() {
    name = "lane-car";
    feasible_start = true;
    set_sizes(*this, 4, 2, 100, {-HUGE_VAL, -1.75, -HUGE_VAL, -HUGE_VAL},
              {HUGE_VAL, 1.75, HUGE_VAL, HUGE_VAL});
    for (int k = 0; k <= T; ++k) {
      xhi[4 * at(k) + 1] = left_edge(k);
    }
    x0 = {0, 0, 0, v_goal};
    umin = {-4, -0.4};
    umax = {2, 0.4};
  }
  void f(const double *u, const double *x, int /*k*/, double *y) const override {
    y[0] = x[0] + h * x[3] * std::cos(x[2]);
    y[1] = x[1] + h * x[3] * std::sin(x[2]);
    y[2] = x[2] + h * u[1];
    y[3] = x[3] + h * u[0];
  }
  void f_u(const double * /*u*/, const double * /*x*/, int /*k*/, double *J) const override {
    std::fill(J, J + 8, 0.0);
    J[2 * 2 + 1] = h;
    J[3 * 2 + 0] = h;
  }
  void f_x(const double * /*u*/, const double *x, int /*k*/, double *J) const override {
    std::fill(J, J + 16, 0.0);
    for (int i = 0; i < 4; ++i) {
      J[i * 4 + i] = 1;
    }
    J[0 * 4 + 2] = -h * x[3] * std::sin(x[2]);
    J[0 * 4 + 3] = h * std::cos(x[2]);
    J[1 * 4 + 2] = h * x[3] * std::cos(x[2]);
    J[1 * 4 + 3] = h * std::sin(x[2]);
  }
  double L(const double *u, const double *x, int /*k*/) const override {
    const double ey = x[1] - y_goal;
    const double ev = x[3] - v_goal;
    return h *
           (w_y * ey * ey + w_v * ev * ev + w_psi * x[2] * x[2] + w_a * u[0] * u[0] +
            w_omega * u[1] * u[1]) /
           2;
  }
  void L_grad(const double *u, const double *x, int /*k*/, double *gu, double *gx) const override {
    gu[0] = h * w_a * u[0];
    gu[1] = h * w_omega * u[1];
    gx[0] = 0;
    gx[1] = h * w_y * (x[1] - y_goal);
    gx[2] = h * w_psi * x[2];
    gx[3] = h * w_v * (x[3] - v_goal);
  }
  double phi(const double * /*x*/) const override { return 0; }
  void phi_x(const double * /*x*/, double *g) const override { std::fill(g, g + 4, 0.0); }
  void hess(const double * /*u*/, const double *x, int /*k*/, double sigma, const double *lambda,
            double *H) const override {
    // (a, omega, s, y, psi, v): psi at 4, v at 5.
    const double s = std::sin(x[2]);
    const double c = std::cos(x[2]);
    H[0 * 6 + 0] += sigma * h * w_a;
    H[1 * 6 + 1] += sigma * h * w_omega;
    H[3 * 6 + 3] += sigma * h * w_y;
    H[4 * 6 + 4] += sigma * h * w_psi + h * x[3] * (-lambda[0] * c - lambda[1] * s);
    H[5 * 6 + 5] += sigma * h * w_v;
    const double cross = h * (-lambda[0] * s + lambda[1] * c);
    H[4 * 6 + 5] += cross;
    H[5 * 6 + 4] += cross;
  }
  void hess_phi(const double * /*x*/, double /*sigma*/, double * /*H*/) const override {}
};

// ---------------------------------------------------------------------------
// A heated rod: the heat equation z_t = z_zz on [0, 1], N = 50 interior
// nodes (dz = 1/51), the two end temperatures as controls u = [left,
// right], T = 50 backward Euler steps of h = 0.01 (r = h / dz^2 = 26.01):
//   (I + r K) x_{k+1} = x_k + r (u_1 e_1 + u_2 e_N),  K = tridiag(-1, 2, -1),
// that is f = M x + r M (u_1 e_1 + u_2 e_N) with M = (I + r K)^-1, dense.
// From x0 = 0 the rod is to reach 1 everywhere:
//   L = h (dz sum (x_j - 1)^2 + 1e-3 (u_1^2 + u_2^2)) / 2,
//   phi = 5 dz sum (x_j - 1)^2,
// with x_j <= 1.1 at every node and step and u in [0, 4]; the start,
// u = 0, keeps the rod at 0.
struct HeatRod : Model {
  static constexpr int nodes = 50;
  static constexpr double h = 0.01, dz = 1.0 / (nodes + 1), cap = 1.1, w_u = 1e-3, w_end = 5;
  std::vector<double> M;  // N x N, row-major
  double r = h / (dz * dz);
  HeatRod() {
    name = "heat";
    feasible_start = true;
    set_sizes(*this, nodes, 2, 50, std::vector<double>(at(nodes), -HUGE_VAL),
              std::vector<double>(at(nodes), cap));
    x0.assign(at(nodes), 0.0);
    umin = {0, 0};
    umax = {4, 4};
    M = inverse_of_step();
  }
  // (I + r K)^-1, column by column by the tridiagonal (Thomas) algorithm.
  std::vector<double> inverse_of_step() const {
    std::vector<double> inv(at(nodes) * at(nodes));
    std::vector<double> c(at(nodes));
    std::vector<double> d(at(nodes));
    for (int col = 0; col < nodes; ++col) {
      const double diag = 1 + 2 * r;
      const double off = -r;
      c[0] = off / diag;
      d[0] = (col == 0 ? 1.0 : 0.0) / diag;
      for (int i = 1; i < nodes; ++i) {
        const double denom = diag - off * c[at(i - 1)];
        c[at(i)] = off / denom;
        d[at(i)] = ((col == i ? 1.0 : 0.0) - off * d[at(i - 1)]) / denom;
      }
      inv[at(nodes - 1) * at(nodes) + at(col)] = d[at(nodes - 1)];
      for (int i = nodes - 2; i >= 0; --i) {
        const double next = inv[at(i + 1) * at(nodes) + at(col)];
        inv[at(i) * at(nodes) + at(col)] = d[at(i)] - c[at(i)] * next;
      }
    }
    return inv;
  }
  void f(const double *u, const double *x, int /*k*/, double *y) const override {
    for (int i = 0; i < nodes; ++i) {
      const double *row = &M[at(i) * at(nodes)];
      double sum = r * (row[0] * u[0] + row[nodes - 1] * u[1]);
      for (int j = 0; j < nodes; ++j) {
        sum += row[j] * x[j];
      }
      y[i] = sum;
    }
  }
  void f_u(const double * /*u*/, const double * /*x*/, int /*k*/, double *J) const override {
    for (int i = 0; i < nodes; ++i) {
      J[2 * at(i)] = r * M[at(i) * at(nodes)];
      J[2 * at(i) + 1] = r * M[at(i) * at(nodes) + at(nodes - 1)];
    }
  }
  void f_x(const double * /*u*/, const double * /*x*/, int /*k*/, double *J) const override {
    std::copy(M.begin(), M.end(), J);
  }
  double L(const double *u, const double *x, int /*k*/) const override {
    double sum = 0;
    for (int j = 0; j < nodes; ++j) {
      sum += (x[j] - 1) * (x[j] - 1);
    }
    return h * (dz * sum + w_u * (u[0] * u[0] + u[1] * u[1])) / 2;
  }
  void L_grad(const double *u, const double *x, int /*k*/, double *gu, double *gx) const override {
    gu[0] = h * w_u * u[0];
    gu[1] = h * w_u * u[1];
    for (int j = 0; j < nodes; ++j) {
      gx[j] = h * dz * (x[j] - 1);
    }
  }
  double phi(const double *x) const override {
    double sum = 0;
    for (int j = 0; j < nodes; ++j) {
      sum += (x[j] - 1) * (x[j] - 1);
    }
    return w_end * dz * sum;
  }
  void phi_x(const double *x, double *g) const override {
    for (int j = 0; j < nodes; ++j) {
      g[j] = 2 * w_end * dz * (x[j] - 1);
    }
  }
  void hess(const double * /*u*/, const double * /*x*/, int /*k*/, double sigma,
            const double * /*lambda*/, double *H) const override {
    const int size = 2 + nodes;
    H[0] += sigma * h * w_u;
    H[size + 1] += sigma * h * w_u;
    for (int j = 2; j < size; ++j) {
      H[j * size + j] += sigma * h * dz;
    }
  }
  void hess_phi(const double * /*x*/, double sigma, double *H) const override {
    for (int j = 0; j < nodes; ++j) {
      H[j * nodes + j] += sigma * 2 * w_end * dz;
    }
  }
};

// ---------------------------------------------------------------------------
// Lotka-Volterra fishing with a cap on the predators, T = 2000 explicit
// Euler steps of h = 0.006 (t in [0, 12]): x = [prey, predators], u =
// fishing effort in [0, 1],
//   f = [x1 + h (x1 - x1 x2 - 0.4 x1 u), x2 + h (-x2 + x1 x2 - 0.2 x2 u)],
//   L = h ((x1 - 1)^2 + (x2 - 1)^2 + 0.1 u^2),  phi = 0,
// x0 = [1.2, 0.6], the equilibrium of full effort, predators x2 <= 0.9
// at every step: steered to (1, 1) the predators run into the cap and stay
// on it.  The start fishes at full effort and stays at x0.
struct Fishing : Model {
  static constexpr double h = 0.006, c1 = 0.4, c2 = 0.2, w_u = 0.1, cap = 0.9;
  Fishing() {
    name = "fishing";
    feasible_start = true;
    set_sizes(*this, 2, 1, 2000, {-HUGE_VAL, -HUGE_VAL}, {HUGE_VAL, cap});
    x0 = {1.2, 0.6};
    umin = {0};
    umax = {1};
    u_start.assign(at(T), 1.0);
  }
  void f(const double *u, const double *x, int /*k*/, double *y) const override {
    y[0] = x[0] + h * (x[0] - x[0] * x[1] - c1 * x[0] * u[0]);
    y[1] = x[1] + h * (-x[1] + x[0] * x[1] - c2 * x[1] * u[0]);
  }
  void f_u(const double * /*u*/, const double *x, int /*k*/, double *J) const override {
    J[0] = -h * c1 * x[0];
    J[1] = -h * c2 * x[1];
  }
  void f_x(const double *u, const double *x, int /*k*/, double *J) const override {
    J[0] = 1 + h * (1 - x[1] - c1 * u[0]);
    J[1] = -h * x[0];
    J[2] = h * x[1];
    J[3] = 1 + h * (-1 + x[0] - c2 * u[0]);
  }
  double L(const double *u, const double *x, int /*k*/) const override {
    const double e1 = x[0] - 1;
    const double e2 = x[1] - 1;
    return h * (e1 * e1 + e2 * e2 + w_u * u[0] * u[0]);
  }
  void L_grad(const double *u, const double *x, int /*k*/, double *gu, double *gx) const override {
    gu[0] = 2 * h * w_u * u[0];
    gx[0] = 2 * h * (x[0] - 1);
    gx[1] = 2 * h * (x[1] - 1);
  }
  double phi(const double * /*x*/) const override { return 0; }
  void phi_x(const double * /*x*/, double *g) const override { g[0] = g[1] = 0; }
  void hess(const double * /*u*/, const double * /*x*/, int /*k*/, double sigma,
            const double *lambda, double *H) const override {
    // (u, x1, x2)
    H[0] += sigma * 2 * h * w_u;
    H[1 * 3 + 1] += sigma * 2 * h;
    H[2 * 3 + 2] += sigma * 2 * h;
    const double ux1 = -h * c1 * lambda[0];
    const double ux2 = -h * c2 * lambda[1];
    const double x1x2 = h * (-lambda[0] + lambda[1]);
    H[0 * 3 + 1] += ux1;
    H[1 * 3 + 0] += ux1;
    H[0 * 3 + 2] += ux2;
    H[2 * 3 + 0] += ux2;
    H[1 * 3 + 2] += x1x2;
    H[2 * 3 + 1] += x1x2;
  }
  void hess_phi(const double * /*x*/, double /*sigma*/, double * /*H*/) const override {}
};

// The problems in the benchmark's order.
inline std::vector<std::unique_ptr<Model>> all_problems() {
  std::vector<std::unique_ptr<Model>> models;
  models.push_back(std::make_unique<BrysonDenham>(50));
  models.push_back(std::make_unique<BrysonDenham>(100));
  models.push_back(std::make_unique<BrysonDenham>(200));
  models.push_back(std::make_unique<Pendulum>());
  models.push_back(std::make_unique<VanDerPol>());
  models.push_back(std::make_unique<CartPole>());
  models.push_back(std::make_unique<LaneCar>());
  models.push_back(std::make_unique<HeatRod>());
  models.push_back(std::make_unique<Fishing>());
  return models;
}

// ---------------------------------------------------------------------------
// The self-check: second derivatives against central differences of the
// first ones, at a few steps of the start trajectory moved off it a
// little; and the start within the bounds.

// The trajectory of the controls u (C x T) from x0, N x (T+1).
inline std::vector<double> trajectory(const Model &m, const std::vector<double> &u) {
  std::vector<double> x(at(m.N) * at(m.T + 1));
  std::copy(m.x0.begin(), m.x0.end(), x.begin());
  for (int k = 0; k < m.T; ++k) {
    m.f(&u[at(k) * at(m.C)], &x[at(k) * at(m.N)], k, &x[at(k + 1) * at(m.N)]);
  }
  return x;
}

// The gradient over (u, x) of sigma L + lambda . f at step k.
inline std::vector<double> lagrangian_gradient(const Model &m, const double *u, const double *x,
                                               int k, double sigma, const double *lambda) {
  const int n = m.C + m.N;
  std::vector<double> g(at(n), 0.0);
  std::vector<double> Ju(at(m.N) * at(m.C));
  std::vector<double> Jx(at(m.N) * at(m.N));
  std::vector<double> gu(at(m.C));
  std::vector<double> gx(at(m.N));
  m.L_grad(u, x, k, gu.data(), gx.data());
  m.f_u(u, x, k, Ju.data());
  m.f_x(u, x, k, Jx.data());
  for (int j = 0; j < m.C; ++j) {
    g[at(j)] = sigma * gu[at(j)];
    for (int i = 0; i < m.N; ++i) {
      g[at(j)] += lambda[i] * Ju[at(i) * at(m.C) + at(j)];
    }
  }
  for (int j = 0; j < m.N; ++j) {
    g[at(m.C + j)] = sigma * gx[at(j)];
    for (int i = 0; i < m.N; ++i) {
      g[at(m.C + j)] += lambda[i] * Jx[at(i) * at(m.N) + at(j)];
    }
  }
  return g;
}

// z moved by -step and by +step in its component j, step = 1e-6 max(1, |z_j|):
// the two points of a central difference.
struct CentralPoints {
  std::vector<double> minus, plus;
  double step;
};
inline CentralPoints central_points(const std::vector<double> &z, int j) {
  CentralPoints c{z, z, 1e-6 * std::max(1.0, std::fabs(z[at(j)]))};
  c.plus[at(j)] += c.step;
  c.minus[at(j)] -= c.step;
  return c;
}

// |exact - difference| / max(1, |difference|).
inline double relative_error(double exact, double difference) {
  return std::fabs(exact - difference) / std::max(1.0, std::fabs(difference));
}

// Largest relative error of the step Hessians at a few steps.
inline double step_hessian_error(const Model &m, const std::vector<double> &u,
                                 const std::vector<double> &x) {
  const int n = m.C + m.N;
  double worst = 0;
  std::vector<double> lambda(at(m.N));
  for (int i = 0; i < m.N; ++i) {
    lambda[at(i)] = 0.3 + 0.7 * std::sin(1.0 + i);
  }
  const double sigma = 1.3;
  for (int k : {0, m.T / 3, m.T - 1}) {
    std::vector<double> z(at(n));
    for (int j = 0; j < m.C; ++j) {
      z[at(j)] = u[at(k) * at(m.C) + at(j)] + 0.1 * std::cos(2.0 + j + k);
    }
    for (int j = 0; j < m.N; ++j) {
      z[at(m.C + j)] = x[at(k) * at(m.N) + at(j)] + 0.1 * std::cos(3.0 + j + k);
    }
    std::vector<double> H(at(n) * at(n), 0.0);
    m.hess(z.data(), z.data() + m.C, k, sigma, lambda.data(), H.data());
    for (int j = 0; j < n; ++j) {
      const CentralPoints c = central_points(z, j);
      const auto gp =
          lagrangian_gradient(m, c.plus.data(), c.plus.data() + m.C, k, sigma, lambda.data());
      const auto gm =
          lagrangian_gradient(m, c.minus.data(), c.minus.data() + m.C, k, sigma, lambda.data());
      for (int i = 0; i < n; ++i) {
        const double diff = (gp[at(i)] - gm[at(i)]) / (2 * c.step);
        worst = std::max(worst, relative_error(H[at(i) * at(n) + at(j)], diff));
      }
    }
  }
  return worst;
}

// The same for phi at the final state, moved a little, and phi_x against
// differences of phi.
inline double final_hessian_error(const Model &m, const std::vector<double> &x) {
  const int n = m.N;
  std::vector<double> z(x.end() - n, x.end());
  for (int j = 0; j < n; ++j) {
    z[at(j)] += 0.1 * std::cos(5.0 + j);
  }
  const double sigma = 0.7;
  std::vector<double> H(at(n) * at(n), 0.0);
  m.hess_phi(z.data(), sigma, H.data());
  double worst = 0;
  std::vector<double> gp(at(n));
  std::vector<double> gm(at(n));
  std::vector<double> g(at(n));
  m.phi_x(z.data(), g.data());
  for (int j = 0; j < n; ++j) {
    const CentralPoints c = central_points(z, j);
    const double slope = (m.phi(c.plus.data()) - m.phi(c.minus.data())) / (2 * c.step);
    worst = std::max(worst, relative_error(g[at(j)], slope));
    m.phi_x(c.plus.data(), gp.data());
    m.phi_x(c.minus.data(), gm.data());
    for (int i = 0; i < n; ++i) {
      const double diff = sigma * (gp[at(i)] - gm[at(i)]) / (2 * c.step);
      worst = std::max(worst, relative_error(H[at(i) * at(n) + at(j)], diff));
    }
  }
  return worst;
}

// sigma L + lambda . f at step k.
inline double lagrangian(const Model &m, const double *u, const double *x, int k, double sigma,
                         const double *lambda) {
  std::vector<double> y(at(m.N));
  m.f(u, x, k, y.data());
  double sum = sigma * m.L(u, x, k);
  for (int i = 0; i < m.N; ++i) {
    sum += lambda[i] * y[at(i)];
  }
  return sum;
}

// Largest error of the first derivatives (f_u, f_x row by row, then L_u,
// L_x) against central differences of f and L at a few steps.
inline double first_derivative_error(const Model &m, const std::vector<double> &u,
                                     const std::vector<double> &x) {
  const int n = m.C + m.N;
  double worst = 0;
  for (int k : {0, m.T / 2, m.T - 1}) {
    std::vector<double> z(at(n));
    std::copy_n(&u[at(k) * at(m.C)], m.C, z.begin());
    std::copy_n(&x[at(k) * at(m.N)], m.N, z.begin() + m.C);
    for (int role = 0; role <= m.N; ++role) {  // lambda = e_role, or L alone for role N
      std::vector<double> lambda(at(m.N), 0.0);
      double sigma = 1;
      if (role < m.N) {
        lambda[at(role)] = 1;
        sigma = 0;
      }
      const auto g = lagrangian_gradient(m, z.data(), z.data() + m.C, k, sigma, lambda.data());
      for (int j = 0; j < n; ++j) {
        const CentralPoints c = central_points(z, j);
        const double diff =
            (lagrangian(m, c.plus.data(), c.plus.data() + m.C, k, sigma, lambda.data()) -
             lagrangian(m, c.minus.data(), c.minus.data() + m.C, k, sigma, lambda.data())) /
            (2 * c.step);
        worst = std::max(worst, relative_error(g[at(j)], diff));
      }
    }
  }
  return worst;
}

// Largest amount by which the start trajectory leaves the state bounds of
// steps 1..T or the start controls leave theirs.
inline double start_violation(const Model &m, const std::vector<double> &x) {
  double worst = 0;
  for (int k = 1; k <= m.T; ++k) {
    for (int i = 0; i < m.N; ++i) {
      const std::size_t e = at(k) * at(m.N) + at(i);
      worst = std::max({worst, m.xlo[e] - x[e], x[e] - m.xhi[e]});
    }
  }
  for (int k = 0; k < m.T; ++k) {
    for (int j = 0; j < m.C; ++j) {
      const double v = m.u_start[at(k) * at(m.C) + at(j)];
      worst = std::max({worst, m.umin[at(j)] - v, v - m.umax[at(j)]});
    }
  }
  return worst;
}

// Checks the model; on a disagreement prints it to stderr and returns false.
inline bool check_problem(const Model &m) {
  const auto x = trajectory(m, m.u_start);
  const double first_error = first_derivative_error(m, m.u_start, x);
  const double step_error = std::max(first_error, step_hessian_error(m, m.u_start, x));
  const double final_error = final_hessian_error(m, x);
  const double outside = m.feasible_start ? start_violation(m, x) : 0.0;
  const double tol = 1e-6;
  if (step_error > tol || final_error > tol || outside > 0) {
    std::fprintf(stderr,
                 "%s (T = %d): step derivative error %.3g, final %.3g (at most %.0e expected); the "
                 "start leaves the bounds by %.3g\n",
                 m.name.c_str(), m.T, step_error, final_error, tol, outside);
    return false;
  }
  return true;
}

}  // namespace mvt_bench

#endif  // MVT_BENCH_SOLVE_PROBLEMS_H
