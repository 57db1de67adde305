// The interior-point solver of solver/ against IPOPT (exact Hessian) on
// the problems of ipopt_bench.cpp, in one run: optimal cost, gap to the
// reference (IPOPT, exact Hessian, tolerance 1e-12, bounds not relaxed),
// scaled violation, iterations, model sweeps and calls, median wall time
// of each, and the ratios.  A second table gives, per problem and Hessian
// mode, the model calls of the solve, the solver's own time per call
// saved, and the cost of a call above which the BFGS mode is the faster.
//
//   mvt_ipm_bench [repetitions]
//
// Both start from the trajectory of u = 0 and stop at tolerance 1e-8.
#define MVT_IPOPT_BENCH_NO_MAIN
#include "interior_point.h"
#include "ipopt_bench.cpp"  // NOLINT(bugprone-suspicious-include): the same problems and IPOPT solve

namespace {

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

Outcome run_ipopt(const Model &model, int repetitions) {
  std::vector<double> times;
  Outcome outcome;
  for (int r = 0; r < repetitions; ++r) {
    outcome = solve(model, true, 1e-8);
    times.push_back(outcome.seconds);
  }
  std::sort(times.begin(), times.end());
  outcome.seconds = times[times.size() / 2];
  return outcome;
}

long long total_calls(const mvt::ipm::Result &r) {
  long long sum = 0;
  for (const long long calls : r.calls) {
    sum += calls;
  }
  return sum;
}

}  // namespace

int main(int argc, char **argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const auto models = mvt_bench::all_problems();
  struct Modes {
    std::string name;
    int t;
    Run diff;
    Run bfgs;
  };
  std::vector<Modes> all;
  std::printf("%-14s %4s %-12s %16s %10s %9s %6s %7s %8s %10s %9s %9s\n", "problem", "T", "solver",
              "cost", "rel.gap", "viol", "iters", "sweeps", "calls", "seconds", "iter/ipo",
              "time/ipo");
  for (const auto &model : models) {
    const Outcome reference = solve(*model, true, 1e-12, true);
    const Outcome ipopt = run_ipopt(*model, repetitions);
    auto gap = [&](double cost) {
      return (cost - reference.cost) / std::fmax(1.0, std::fabs(reference.cost));
    };
    std::printf("%-14s %4d %-12s %16.10f %10.2e %9s %6d %7d %8s %10.5f %9s %9s\n",
                model->name.c_str(), model->T, "ipopt-exact", ipopt.cost, gap(ipopt.cost), "-",
                ipopt.iterations, ipopt.evaluations, "-", ipopt.seconds, "1", "1");
    Modes modes{model->name, model->T, {}, {}};
    for (const auto mode :
         {mvt::ipm::HessianMode::differences, mvt::ipm::HessianMode::stage_bfgs}) {
      const Run run = run_ipm(*model, mode, repetitions);
      const mvt::ipm::Result &r = run.result;
      std::printf("%-14s %4d %-12s %16.10f %10.2e %9.2e %6d %7lld %8lld %10.5f %9.2f %9.2f  %s\n",
                  model->name.c_str(), model->T,
                  mode == mvt::ipm::HessianMode::differences ? "ipm-diff" : "ipm-bfgs", r.objective,
                  gap(r.objective), r.primal, r.iterations, r.value_sweeps, total_calls(r),
                  run.seconds, static_cast<double>(r.iterations) / std::max(1, ipopt.iterations),
                  run.seconds / ipopt.seconds, mvt::ipm::status_name(r.status));
      (mode == mvt::ipm::HessianMode::differences ? modes.diff : modes.bfgs) = run;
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
  return 0;
}
