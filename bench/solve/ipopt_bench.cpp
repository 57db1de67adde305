// IPOPT on the discrete problems of the solver benchmark, in full space:
// the unknowns are the controls u_0..u_{T-1} and the states x_1..x_T, the
// dynamics x_{k+1} = f(u_k, x_k) are equality constraints, the state and
// control bounds are bounds of the unknowns.  The problems are those of
// bench/solve/solve_models.sci and demos/bryson_denham_model.sci.
//
//   mvt_ipopt_bench [repetitions]
//
// prints one line per problem and Hessian mode:
//   problem T mode cost evaluations iterations seconds status
// where evaluations counts IPOPT's evaluations of the objective (each one a
// pass along the trajectory, like one mvt_J_sc), seconds is the median wall
// time of the repetitions, and mode is "exact" or "limited-memory".
#include <IpStdCInterface.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One model: sizes, data and the derivatives IPOPT needs.  Matrices are
// dense, row-major, one row per component of f.
struct Model {
  const char *name;
  int N, C, T;
  std::vector<double> x0, xlo, xhi;  // initial state; state bounds per step, N x (T+1) column-major
  double umin, umax;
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
};

void bounds_everywhere(Model &m, const std::vector<double> &lo, const std::vector<double> &hi) {
  m.xlo.clear();
  m.xhi.clear();
  for (int k = 0; k <= m.T; ++k) {
    m.xlo.insert(m.xlo.end(), lo.begin(), lo.end());
    m.xhi.insert(m.xhi.end(), hi.begin(), hi.end());
  }
}

// Bryson-Denham, l = 1/9: x'' = u by explicit Euler, L = h u^2 / 2.
struct BrysonDenham : Model {
  double h;
  explicit BrysonDenham(int steps) : h(1.0 / steps) {
    name = "bryson-denham";
    N = 2;
    C = 1;
    T = steps;
    x0 = {0, 1};
    bounds_everywhere(*this, {-1e3, -1e3}, {1e3, 1e3});
    for (int k = 0; k < T; ++k) {
      xhi[2 * static_cast<std::size_t>(k)] = 1.0 / 9;
    }
    xlo[2 * static_cast<std::size_t>(T)] = xhi[2 * static_cast<std::size_t>(T)] = 0;
    xlo[2 * T + 1] = xhi[2 * T + 1] = -1;
    umin = -HUGE_VAL;
    umax = HUGE_VAL;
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
    N = 2;
    C = 1;
    T = 40;
    x0 = {0, 0};
    bounds_everywhere(*this, {-10, -10}, {10, 0.8});
    umin = -HUGE_VAL;
    umax = HUGE_VAL;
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
    N = 2;
    C = 1;
    T = 100;
    x0 = {1, 0};
    bounds_everywhere(*this, {-10, -0.4}, {10, 10});
    umin = -0.5;
    umax = 1;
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
// The full-space problem.

struct Counts {
  int f = 0;
};

struct Problem {
  const Model *model;
  Counts counts;
  int n() const { return model->T * (model->C + model->N); }
  int m() const { return model->T * model->N; }
  const double *u(const double *z, int k) const {
    return z + static_cast<std::ptrdiff_t>(k) * model->C;
  }
  // x_k: x0 for k = 0, else from the unknowns.
  const double *x(const double *z, int k) const {
    return k == 0 ? model->x0.data()
                  : z + static_cast<std::ptrdiff_t>(model->T) * model->C +
                        static_cast<std::ptrdiff_t>(k - 1) * model->N;
  }
  int x_index(int k) const { return model->T * model->C + (k - 1) * model->N; }
  // Hessian block of step k: u_k then x_k (x_k only for k >= 1).
  int block(int k) const { return model->C + (k >= 1 ? model->N : 0); }
  int block_index(int k, int j) const {
    return j < model->C ? k * model->C + j : x_index(k) + (j - model->C);
  }
};

Problem *as_problem(UserDataPtr data) { return static_cast<Problem *>(data); }

Bool eval_f(Index /*n*/, Number *z, Bool /*new_x*/, Number *obj, UserDataPtr data) {
  Problem &p = *as_problem(data);
  ++p.counts.f;
  double sum = 0;
  for (int k = 0; k < p.model->T; ++k) {
    sum += p.model->L(p.u(z, k), p.x(z, k), k);
  }
  *obj = sum + p.model->phi(p.x(z, p.model->T));
  return TRUE;
}

Bool eval_grad_f(Index n, Number *z, Bool /*new_x*/, Number *grad, UserDataPtr data) {
  Problem &p = *as_problem(data);
  const Model &m = *p.model;
  std::fill(grad, grad + n, 0.0);
  std::vector<double> gx(m.N);
  for (int k = 0; k < m.T; ++k) {
    m.L_grad(p.u(z, k), p.x(z, k), k, grad + static_cast<std::ptrdiff_t>(k) * m.C, gx.data());
    if (k >= 1) {
      for (int i = 0; i < m.N; ++i) {
        grad[p.x_index(k) + i] += gx[i];
      }
    }
  }
  m.phi_x(p.x(z, m.T), gx.data());
  for (int i = 0; i < m.N; ++i) {
    grad[p.x_index(m.T) + i] += gx[i];
  }
  return TRUE;
}

Bool eval_g(Index /*n*/, Number *z, Bool /*new_x*/, Index /*m*/, Number *g, UserDataPtr data) {
  Problem &p = *as_problem(data);
  const Model &m = *p.model;
  std::vector<double> y(m.N);
  for (int k = 0; k < m.T; ++k) {
    m.f(p.u(z, k), p.x(z, k), k, y.data());
    const double *next = p.x(z, k + 1);
    for (int i = 0; i < m.N; ++i) {
      g[k * m.N + i] = next[i] - y[i];
    }
  }
  return TRUE;
}

// Rows k N + i: x_{k+1,i} (1), u_k (-f_u row i), x_k (-f_x row i, k >= 1).
Bool eval_jac_g(Index /*n*/, Number *z, Bool /*new_x*/, Index /*m*/, Index /*nele_jac*/,
                Index *rows, Index *cols, Number *values, UserDataPtr data) {
  Problem &p = *as_problem(data);
  const Model &m = *p.model;
  std::vector<double> Ju(static_cast<std::size_t>(m.N) * m.C);
  std::vector<double> Jx(static_cast<std::size_t>(m.N) * m.N);
  int at = 0;
  for (int k = 0; k < m.T; ++k) {
    if (values != nullptr) {
      m.f_u(p.u(z, k), p.x(z, k), k, Ju.data());
      m.f_x(p.u(z, k), p.x(z, k), k, Jx.data());
    }
    for (int i = 0; i < m.N; ++i) {
      const int row = k * m.N + i;
      auto put = [&](int col, double value) {
        if (values == nullptr) {
          rows[at] = row;
          cols[at] = col;
        } else {
          values[at] = value;
        }
        ++at;
      };
      put(p.x_index(k + 1) + i, 1.0);
      for (int j = 0; j < m.C; ++j) {
        put(k * m.C + j, -Ju[i * m.C + j]);
      }
      if (k >= 1) {
        for (int j = 0; j < m.N; ++j) {
          put(p.x_index(k) + j, -Jx[i * m.N + j]);
        }
      }
    }
  }
  return TRUE;
}

int jacobian_size(const Problem &p) {
  const Model &m = *p.model;
  return m.T * m.N * (1 + m.C) + (m.T - 1) * m.N * m.N;
}

// Lower triangles of the step blocks, then of x_T's block for phi.
int hessian_size(const Problem &p) {
  int size = 0;
  for (int k = 0; k < p.model->T; ++k) {
    size += p.block(k) * (p.block(k) + 1) / 2;
  }
  return size + p.model->N * (p.model->N + 1) / 2;
}

Bool eval_h(Index /*n*/, Number *z, Bool /*new_x*/, Number sigma, Index /*m*/, Number *lambda,
            Bool /*new_lambda*/, Index /*nele_hess*/, Index *rows, Index *cols, Number *values,
            UserDataPtr data) {
  Problem &p = *as_problem(data);
  const Model &m = *p.model;
  int at = 0;
  std::vector<double> H;
  std::vector<double> lam(m.N);
  auto emit = [&](int size, auto index_of) {
    for (int a = 0; a < size; ++a) {
      for (int b = 0; b <= a; ++b) {
        if (values == nullptr) {
          const int ia = index_of(a);
          const int ib = index_of(b);
          rows[at] = std::max(ia, ib);
          cols[at] = std::min(ia, ib);
        } else {
          values[at] = H[a * size + b];
        }
        ++at;
      }
    }
  };
  for (int k = 0; k < m.T; ++k) {
    const int size = m.C + m.N;
    H.assign(static_cast<std::size_t>(size) * size, 0.0);
    if (values != nullptr) {
      // The constraint is x_{k+1} - f: its multiplier enters with -f.
      for (int i = 0; i < m.N; ++i) {
        lam[i] = -lambda[k * m.N + i];
      }
      m.hess(p.u(z, k), p.x(z, k), k, sigma, lam.data(), H.data());
    }
    const int block = p.block(k);
    if (block < size) {  // step 0: the u part alone
      std::vector<double> Hu(static_cast<std::size_t>(block) * block);
      for (int a = 0; a < block; ++a) {
        for (int b = 0; b < block; ++b) {
          Hu[a * block + b] = H[a * size + b];
        }
      }
      H = Hu;
    }
    emit(block, [&](int j) { return p.block_index(k, j); });
  }
  H.assign(static_cast<std::size_t>(m.N) * m.N, 0.0);
  if (values != nullptr) {
    m.hess_phi(p.x(z, m.T), sigma, H.data());
  }
  emit(m.N, [&](int j) { return p.x_index(m.T) + j; });
  return TRUE;
}

struct Outcome {
  double cost = NAN;
  int evaluations = 0;
  int iterations = 0;
  double seconds = 0;
  int status = 0;
};

int iteration_count = 0;
Bool count_iterations(Index /*alg_mod*/, Index iter, Number /*obj*/, Number /*inf_pr*/,
                      Number /*inf_du*/, Number /*mu*/, Number /*d_norm*/, Number /*reg*/,
                      Number /*alpha_du*/, Number /*alpha_pr*/, Index /*ls_trials*/,
                      UserDataPtr /*data*/) {
  iteration_count = iter;
  return TRUE;
}

// IPOPT's solve from the trajectory of u = 0.  IPOPT relaxes every bound
// by 1e-8 relative by default (bound_relax_factor), which lowers the
// optimum of Bryson-Denham by about 1e-7 relative; the reference
// (exact_bounds) holds the bounds as given.
Outcome solve(const Model &model, bool exact, double tol, bool exact_bounds = false) {
  Problem p{&model, {}};
  const int n = p.n();
  const int m = p.m();
  std::vector<double> zlo(n);
  std::vector<double> zhi(n);
  std::vector<double> glo(m, 0.0);
  std::vector<double> ghi(m, 0.0);
  std::vector<double> z(n, 0.0);
  for (int k = 0; k < model.T; ++k) {
    for (int j = 0; j < model.C; ++j) {
      zlo[k * model.C + j] = model.umin > -HUGE_VAL ? model.umin : -1e20;
      zhi[k * model.C + j] = model.umax < HUGE_VAL ? model.umax : 1e20;
    }
  }
  // The states start on the trajectory of u = 0, as mvt_solve_sc does.
  std::vector<double> x(model.x0);
  std::vector<double> y(model.N);
  std::vector<double> zero(model.C, 0.0);
  for (int k = 1; k <= model.T; ++k) {
    model.f(zero.data(), x.data(), k - 1, y.data());
    x = y;
    for (int i = 0; i < model.N; ++i) {
      zlo[p.x_index(k) + i] = model.xlo[k * model.N + i];
      zhi[p.x_index(k) + i] = model.xhi[k * model.N + i];
      z[p.x_index(k) + i] = x[i];
    }
  }
  IpoptProblem problem =
      CreateIpoptProblem(n, zlo.data(), zhi.data(), m, glo.data(), ghi.data(), jacobian_size(p),
                         hessian_size(p), 0, eval_f, eval_g, eval_grad_f, eval_jac_g, eval_h);
  AddIpoptIntOption(problem, const_cast<char *>("print_level"), 0);
  AddIpoptStrOption(problem, const_cast<char *>("sb"), const_cast<char *>("yes"));
  AddIpoptNumOption(problem, const_cast<char *>("tol"), tol);
  if (exact_bounds) {
    AddIpoptNumOption(problem, const_cast<char *>("bound_relax_factor"), 0.0);
  }
  AddIpoptIntOption(problem, const_cast<char *>("max_iter"), 3000);
  AddIpoptStrOption(problem, const_cast<char *>("hessian_approximation"),
                    const_cast<char *>(exact ? "exact" : "limited-memory"));
  SetIntermediateCallback(problem, count_iterations);
  std::vector<double> mult_g(m);
  std::vector<double> mult_lo(n);
  std::vector<double> mult_hi(n);
  double cost = 0;
  iteration_count = 0;
  const auto start = std::chrono::steady_clock::now();
  const int status = IpoptSolve(problem, z.data(), nullptr, &cost, mult_g.data(), mult_lo.data(),
                                mult_hi.data(), &p);
  const auto stop = std::chrono::steady_clock::now();
  FreeIpoptProblem(problem);
  Outcome outcome;
  outcome.cost = cost;
  outcome.evaluations = p.counts.f;
  outcome.iterations = iteration_count;
  outcome.seconds = std::chrono::duration<double>(stop - start).count();
  outcome.status = status;
  return outcome;
}

}  // namespace

// bench/solve/ipm_bench.cpp reuses the problems and the IPOPT solve.
#ifndef MVT_IPOPT_BENCH_NO_MAIN
int main(int argc, char **argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<const Model *> models = {new BrysonDenham(50), new BrysonDenham(100),
                                       new BrysonDenham(200), new Pendulum(), new VanDerPol()};
  std::printf("%-14s %4s %-15s %18s %6s %6s %10s %6s\n", "problem", "T", "mode", "cost", "evals",
              "iters", "seconds", "status");
  for (const Model *model : models) {
    // The reference optimum: exact Hessian, tight tolerance.
    const Outcome reference = solve(*model, true, 1e-12, true);
    std::printf("%-14s %4d %-15s %18.12f %6d %6d %10.5f %6d\n", model->name, model->T, "reference",
                reference.cost, reference.evaluations, reference.iterations, reference.seconds,
                reference.status);
    for (bool exact : {true, false}) {
      std::vector<double> times;
      Outcome outcome;
      for (int r = 0; r < repetitions; ++r) {
        outcome = solve(*model, exact, 1e-8);
        times.push_back(outcome.seconds);
      }
      std::sort(times.begin(), times.end());
      std::printf("%-14s %4d %-15s %18.12f %6d %6d %10.5f %6d\n", model->name, model->T,
                  exact ? "exact" : "limited-memory", outcome.cost, outcome.evaluations,
                  outcome.iterations, times[times.size() / 2], outcome.status);
    }
    delete model;
  }
  return 0;
}
#endif
