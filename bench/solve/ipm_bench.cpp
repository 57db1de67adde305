// The interior-point solver of solver/ against IPOPT (exact Hessian) on
// the problems of ipopt_bench.cpp, in one run: optimal cost, gap to the
// reference (IPOPT, exact Hessian, tolerance 1e-12, bounds not relaxed),
// scaled violation, iterations, model sweeps and calls, median wall time
// of each, and the ratios.  A second table gives, per problem and Hessian
// mode, the model calls of the solve, the solver's own time per call
// saved, and the cost of a call above which the BFGS mode is the faster.
// The automatic mode runs beside both, labelled with its choice.
//
// The first table also gives IPOPT at matched accuracy (the bounds as
// given, its tolerance lowered by tens from 1e-8, to 1e-12 at most, until
// its cost is as close to the reference as the interior point's with
// differences) and each solve's
// distance from its limit: the model calls at the cost of a plain C++ pass
// over the model (timed here) plus the flops of the Riccati factorisations
// (one per iteration at least) at the dgemm rate measured here at the
// problem's N.  Two growth tables follow, against IPOPT (exact Hessian,
// tolerance 1e-8): a heat equation with a tridiagonal explicit step (T = 50,
// C = 2) in N, and Bryson-Denham in T.
//
//   mvt_ipm_bench [repetitions [growth]]
//
// growth 0 leaves the growth tables out.  Both start from the trajectory of
// u = 0 and stop at tolerance 1e-8.  bench/solve/run-ipm-bench.sh runs it
// with OpenBLAS under the solver and IPOPT's MUMPS alike.
#define MVT_IPOPT_BENCH_NO_MAIN
#include "dense.h"
#include "interior_point.h"
#include "ipopt_bench.cpp"  // NOLINT(bugprone-suspicious-include): the same problems and IPOPT solve

namespace {

// z_t = z_zz at N interior nodes by explicit Euler (r = h / dz^2 = 0.4),
// the end temperatures as controls: x_{k+1} = x_k + r (K x_k + u_1 e_1 +
// u_2 e_N), K the tridiagonal second difference; tracks 1 with the cost and
// bounds of the heated rod of problems.h.
struct TridiagonalHeat : Model {
  static constexpr double r = 0.4, cap = 1.1, w_u = 1e-3, w_end = 5;
  double dz, h;
  explicit TridiagonalHeat(int nodes) : dz(1.0 / (nodes + 1)), h(r * dz * dz) {
    name = "heat-tri";
    feasible_start = true;
    mvt_bench::set_sizes(*this, nodes, 2, 50, std::vector<double>(at(nodes), -HUGE_VAL),
                         std::vector<double>(at(nodes), cap));
    x0.assign(at(nodes), 0.0);
    umin = {0, 0};
    umax = {4, 4};
  }
  void f(const double *u, const double *x, int /*k*/, double *y) const override {
    for (int i = 0; i < N; ++i) {
      const double left = i == 0 ? u[0] : x[i - 1];
      const double right = i == N - 1 ? u[1] : x[i + 1];
      y[i] = x[i] + r * (left - 2 * x[i] + right);
    }
  }
  void f_u(const double * /*u*/, const double * /*x*/, int /*k*/, double *J) const override {
    std::fill(J, J + static_cast<std::ptrdiff_t>(2) * N, 0.0);
    J[0] = r;
    J[2 * (N - 1) + 1] = r;
  }
  void f_x(const double * /*u*/, const double * /*x*/, int /*k*/, double *J) const override {
    std::fill(J, J + static_cast<std::ptrdiff_t>(N) * N, 0.0);
    for (int i = 0; i < N; ++i) {
      J[i * N + i] = 1 - 2 * r;
      if (i > 0) {
        J[i * N + i - 1] = r;
      }
      if (i < N - 1) {
        J[i * N + i + 1] = r;
      }
    }
  }
  double L(const double *u, const double *x, int /*k*/) const override {
    double sum = 0;
    for (int j = 0; j < N; ++j) {
      sum += (x[j] - 1) * (x[j] - 1);
    }
    return h * (dz * sum + w_u * (u[0] * u[0] + u[1] * u[1])) / 2;
  }
  void L_grad(const double *u, const double *x, int /*k*/, double *gu, double *gx) const override {
    gu[0] = h * w_u * u[0];
    gu[1] = h * w_u * u[1];
    for (int j = 0; j < N; ++j) {
      gx[j] = h * dz * (x[j] - 1);
    }
  }
  double phi(const double *x) const override {
    double sum = 0;
    for (int j = 0; j < N; ++j) {
      sum += (x[j] - 1) * (x[j] - 1);
    }
    return w_end * dz * sum;
  }
  void phi_x(const double *x, double *g) const override {
    for (int j = 0; j < N; ++j) {
      g[j] = 2 * w_end * dz * (x[j] - 1);
    }
  }
  void hess(const double * /*u*/, const double * /*x*/, int /*k*/, double sigma,
            const double * /*lambda*/, double *H) const override {
    const int size = 2 + N;
    H[0] += sigma * h * w_u;
    H[size + 1] += sigma * h * w_u;
    for (int j = 2; j < size; ++j) {
      H[j * size + j] += sigma * h * dz;
    }
  }
  void hess_phi(const double * /*x*/, double sigma, double *H) const override {
    for (int j = 0; j < N; ++j) {
      H[j * N + j] += sigma * 2 * w_end * dz;
    }
  }
};

// A Model of ipopt_bench.cpp through the solver's interface; its
// Jacobians are row-major, the interface's column-major.
class Adapter : public mvt::ipm::TrajectoryModel {
 public:
  explicit Adapter(const Model &model)
      : model_(model), work_(static_cast<std::size_t>(model.N) * (model.N + model.C)) {}

  int evaluate(mvt::ipm::Role role, const double *u, const double *x, int k, double *out) override {
    const int n = model_.N;
    const int c = model_.C;
    switch (role) {
      case mvt::ipm::Role::f:
        model_.f(u, x, k, out);
        break;
      case mvt::ipm::Role::f_u:
        model_.f_u(u, x, k, work_.data());
        transpose(work_.data(), n, c, out);
        break;
      case mvt::ipm::Role::f_x:
        model_.f_x(u, x, k, work_.data());
        transpose(work_.data(), n, n, out);
        break;
      case mvt::ipm::Role::L:
        out[0] = model_.L(u, x, k);
        break;
      case mvt::ipm::Role::L_u:
        model_.L_grad(u, x, k, out, work_.data());
        break;
      case mvt::ipm::Role::L_x:
        model_.L_grad(u, x, k, work_.data(), out);
        break;
      case mvt::ipm::Role::phi:
        out[0] = model_.phi(x);
        break;
      case mvt::ipm::Role::phi_x:
        model_.phi_x(x, out);
        break;
    }
    return 0;
  }

 private:
  // Row-major rows x cols into column-major.
  static void transpose(const double *row_major, int rows, int cols, double *out) {
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < cols; ++j) {
        out[i + rows * j] = row_major[i * cols + j];
      }
    }
  }

  const Model &model_;
  std::vector<double> work_;
};

mvt::ipm::Problem problem_of(const Model &model) {
  mvt::ipm::Problem p;
  p.n = model.N;
  p.c = model.C;
  p.t = model.T;
  p.initial_state = model.x0;
  p.state_lower = model.xlo;
  p.state_upper = model.xhi;
  p.alpha.assign(static_cast<std::size_t>(model.N), 1.0);
  p.control_lower = mvt::ipm::expand_control_bound(model.umin, model.C, model.T);
  p.control_upper = mvt::ipm::expand_control_bound(model.umax, model.C, model.T);
  p.initial_controls = model.u_start;
  return p;
}

struct Run {
  mvt::ipm::Result result;
  double seconds = 0.0;
};

Run run_ipm(const Model &model, mvt::ipm::HessianMode mode, int repetitions) {
  std::vector<double> times;
  Run run;
  for (int r = 0; r < repetitions; ++r) {
    Adapter adapter(model);
    mvt::ipm::Options options;
    options.tol = 1e-8;
    options.hessian = mode;
    const auto start = std::chrono::steady_clock::now();
    run.result = mvt::ipm::solve(adapter, problem_of(model), options);
    const auto stop = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double>(stop - start).count());
  }
  std::sort(times.begin(), times.end());
  run.seconds = times[times.size() / 2];
  return run;
}

// exact_bounds: the bounds as given (IPOPT relaxes them by 1e-8 relative by
// default, which moves some optima by 1e-7: no tolerance would then reach
// the reference).
Outcome run_ipopt(const Model &model, int repetitions, double tol = 1e-8,
                  bool exact_bounds = false) {
  std::vector<double> times;
  Outcome outcome;
  for (int r = 0; r < repetitions; ++r) {
    outcome = solve(model, true, tol, exact_bounds);
    times.push_back(outcome.seconds);
  }
  std::sort(times.begin(), times.end());
  outcome.seconds = times[times.size() / 2];
  return outcome;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time of one model call in a plain pass over the model along the
// first trajectory (every role at every step), in seconds.
double call_seconds(const Model &model) {
  Adapter adapter(model);
  const int n = model.N;
  const int c = model.C;
  const std::vector<double> x = mvt_bench::trajectory(model, model.u_start);
  std::vector<double> out(static_cast<std::size_t>(n) * static_cast<std::size_t>(n + c) + 1);
  long long calls = 0;
  const auto start = std::chrono::steady_clock::now();
  do {
    for (int k = 0; k < model.T; ++k) {
      const double *u = model.u_start.data() + static_cast<std::ptrdiff_t>(k) * c;
      const double *xk = x.data() + static_cast<std::ptrdiff_t>(k) * n;
      for (const auto role : {mvt::ipm::Role::f, mvt::ipm::Role::f_u, mvt::ipm::Role::f_x,
                              mvt::ipm::Role::L, mvt::ipm::Role::L_u, mvt::ipm::Role::L_x}) {
        adapter.evaluate(role, u, xk, k, out.data());
        ++calls;
      }
    }
  } while (seconds_since(start) < 0.02);
  return seconds_since(start) / static_cast<double>(calls);
}

// The rate of dense::multiply at N x N by N x N (what the recursion's
// largest products run at), flops per second.
double product_rate(int n) {
  const std::size_t size = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  std::vector<double> a(size, 0.5);
  std::vector<double> b(size, 0.25);
  std::vector<double> c(size, 0.0);
  long long products = 0;
  const auto start = std::chrono::steady_clock::now();
  do {
    mvt::ipm::dense::multiply(false, false, n, n, n, 1.0, a.data(), n, b.data(), n, 0.0, c.data(),
                              n);
    ++products;
  } while (seconds_since(start) < 0.02);
  return 2.0 * n * n * static_cast<double>(n) * static_cast<double>(products) /
         seconds_since(start);
}

// The flops of one Riccati factorisation: per step P A and A' (P A) (2 N^3
// each), P B, B' (P A) and Hux' K (2 N^2 C each), B' (P B) (2 N C^2).
double factorisation_flops(const Model &model) {
  const double n = model.N;
  const double c = model.C;
  return model.T * (4 * n * n * n + 6 * n * n * c + 2 * n * c * c);
}

// The solver's column: ipm-diff, ipm-bfgs, or for the automatic mode
// its choice (auto-diff, or auto-bfgs with the first iteration of
// differences after the BFGS updates).
std::string solver_label(mvt::ipm::HessianMode mode, const mvt::ipm::Result &r) {
  if (mode != mvt::ipm::HessianMode::automatic) {
    return mode == mvt::ipm::HessianMode::differences ? "ipm-diff" : "ipm-bfgs";
  }
  if (r.hessian == mvt::ipm::HessianMode::differences) {
    return "auto-diff";
  }
  return r.hessian_switch > 0 ? "auto-bfgs@" + std::to_string(r.hessian_switch) : "auto-bfgs";
}

long long total_calls(const mvt::ipm::Result &r) {
  long long sum = 0;
  for (const long long calls : r.calls) {
    sum += calls;
  }
  return sum;
}

}  // namespace

// The growth tables: the interior point with differences against IPOPT.
void growth(const char *title, const std::vector<std::unique_ptr<Model>> &models) {
  std::printf("\n%s\n%-14s %4s %7s %6s %10s %6s %10s %9s %10s %9s\n", title, "problem", "N", "T",
              "iters", "seconds", "ipo-it", "ipo-s", "time/ipo", "limit-s", "x-limit");
  for (const auto &model : models) {
    if (!mvt_bench::check_problem(*model)) {
      std::printf("%-14s %4d %7d: its derivatives disagree with differences\n", model->name.c_str(),
                  model->N, model->T);
      continue;
    }
    const Outcome ipopt = run_ipopt(*model, 1);
    const Run run = run_ipm(*model, mvt::ipm::HessianMode::differences, 1);
    const double limit =
        static_cast<double>(total_calls(run.result)) * call_seconds(*model) +
        (run.result.iterations + 1) * factorisation_flops(*model) / product_rate(model->N);
    std::printf("%-14s %4d %7d %6d %10.5f %6d %10.5f %9.2f %10.5f %9.1f  %s\n", model->name.c_str(),
                model->N, model->T, run.result.iterations, run.seconds, ipopt.iterations,
                ipopt.seconds, run.seconds / ipopt.seconds, limit, run.seconds / limit,
                mvt::ipm::status_name(run.result.status));
  }
}

int main(int argc, char **argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const bool growth_tables = argc > 2 ? std::atoi(argv[2]) != 0 : true;
  std::printf("dense products through BLAS: %s\n",
              mvt::ipm::dense::uses_blas() ? "yes (libblas.so.3)" : "no");
  const auto models = mvt_bench::all_problems();
  struct Modes {
    std::string name;
    int t;
    Run diff;
    Run bfgs;
  };
  std::vector<Modes> all;
  std::printf("%-14s %4s %-12s %16s %10s %9s %6s %7s %8s %10s %9s %9s %10s %8s\n", "problem", "T",
              "solver", "cost", "rel.gap", "viol", "iters", "sweeps", "calls", "seconds",
              "iter/ipo", "time/ipo", "limit-s", "x-limit");
  for (const auto &model : models) {
    const Outcome reference = solve(*model, true, 1e-12, true);
    const Outcome ipopt = run_ipopt(*model, repetitions);
    auto gap = [&](double cost) {
      return (cost - reference.cost) / std::fmax(1.0, std::fabs(reference.cost));
    };
    std::printf("%-14s %4d %-12s %16.10f %10.2e %9s %6d %7d %8s %10.5f %9s %9s\n",
                model->name.c_str(), model->T, "ipopt-exact", ipopt.cost, gap(ipopt.cost), "-",
                ipopt.iterations, ipopt.evaluations, "-", ipopt.seconds, "1", "1");
    // IPOPT as close to the reference as the interior point with
    // differences (its run is made first for its gap).
    const Run first = run_ipm(*model, mvt::ipm::HessianMode::differences, 1);
    const double target = std::fabs(gap(first.result.objective));
    double tol = 1e-8;
    Outcome matched = run_ipopt(*model, repetitions, tol, true);
    while (std::fabs(gap(matched.cost)) > target && tol > 2e-12) {
      tol /= 10;
      matched = run_ipopt(*model, repetitions, tol, true);
    }
    char label[32];
    std::snprintf(label, sizeof label, "ipopt@%.0e", tol);
    std::printf("%-14s %4d %-12s %16.10f %10.2e %9s %6d %7d %8s %10.5f %9.2f %9.2f\n",
                model->name.c_str(), model->T, label, matched.cost, gap(matched.cost), "-",
                matched.iterations, matched.evaluations, "-", matched.seconds,
                static_cast<double>(matched.iterations) / std::max(1, ipopt.iterations),
                matched.seconds / ipopt.seconds);
    const double per_call = call_seconds(*model);
    const double flops = factorisation_flops(*model) / product_rate(model->N);
    Modes modes{model->name, model->T, {}, {}};
    for (const auto mode : {mvt::ipm::HessianMode::differences, mvt::ipm::HessianMode::stage_bfgs,
                            mvt::ipm::HessianMode::automatic}) {
      const Run run = run_ipm(*model, mode, repetitions);
      const mvt::ipm::Result &r = run.result;
      const double limit =
          static_cast<double>(total_calls(r)) * per_call + (r.iterations + 1) * flops;
      std::printf(
          "%-14s %4d %-12s %16.10f %10.2e %9.2e %6d %7lld %8lld %10.5f %9.2f %9.2f %10.5f %8.1f  "
          "%s\n",
          model->name.c_str(), model->T, solver_label(mode, r).c_str(), r.objective,
          gap(r.objective), r.primal, r.iterations, r.value_sweeps, total_calls(r), run.seconds,
          static_cast<double>(r.iterations) / std::max(1, ipopt.iterations),
          run.seconds / ipopt.seconds, limit, run.seconds / limit, mvt::ipm::status_name(r.status));
      if (mode != mvt::ipm::HessianMode::automatic) {
        (mode == mvt::ipm::HessianMode::differences ? modes.diff : modes.bfgs) = run;
      }
    }
    all.push_back(modes);
  }
  // What a host needs to choose the Hessian mode: the model calls of each
  // mode, the time of each with C++ models (nearly all of it the solver's
  // own), the same with every call costing 20 or 50 microseconds (a Scilab
  // function), and the cost of a call above which BFGS is the faster.
  std::printf("\n%-14s %4s %6s %6s %9s %9s %9s %9s %9s %9s %9s %9s %9s %11s\n", "problem", "T",
              "it-dif", "it-bfg", "calls-dif", "calls-bfg", "hess-swp", "s-dif", "s-bfg",
              "s-dif@20u", "s-bfg@20u", "s-dif@50u", "s-bfg@50u", "bfgs-above");
  for (const Modes &m : all) {
    const mvt::ipm::Result &d = m.diff.result;
    const mvt::ipm::Result &b = m.bfgs.result;
    const double calls_d = static_cast<double>(total_calls(d));
    const double calls_b = static_cast<double>(total_calls(b));
    char above[32];
    if (calls_d > calls_b) {
      std::snprintf(above, sizeof above, "%.2e s",
                    std::fmax(0.0, (m.bfgs.seconds - m.diff.seconds) / (calls_d - calls_b)));
    } else {
      std::snprintf(above, sizeof above, "never");
    }
    std::printf("%-14s %4d %6d %6d %9.0f %9.0f %9lld %9.5f %9.5f %9.5f %9.5f %9.5f %9.5f %11s\n",
                m.name.c_str(), m.t, d.iterations, b.iterations, calls_d, calls_b, d.hessian_sweeps,
                m.diff.seconds, m.bfgs.seconds, m.diff.seconds + 20e-6 * calls_d,
                m.bfgs.seconds + 20e-6 * calls_b, m.diff.seconds + 50e-6 * calls_d,
                m.bfgs.seconds + 50e-6 * calls_b, above);
  }
  if (growth_tables) {
    std::vector<std::unique_ptr<Model>> in_n;
    for (const int n : {25, 50, 100, 200}) {
      in_n.push_back(std::make_unique<TridiagonalHeat>(n));
    }
    growth("Growth in N: the tridiagonal heat equation, C = 2, T = 50", in_n);
    std::vector<std::unique_ptr<Model>> in_t;
    for (const int t : {1000, 10000, 100000}) {
      in_t.push_back(std::make_unique<mvt_bench::BrysonDenham>(t));
    }
    growth("Growth in T: Bryson-Denham, N = 2, C = 1", in_t);
  }
  return 0;
}
