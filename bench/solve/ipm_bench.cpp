// The interior-point solver of solver/ against IPOPT (exact Hessian) on
// the problems of ipopt_bench.cpp, in one run: iterations, model sweeps,
// optimal cost and median wall time of each, and the ratios.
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
  p.control_lower.assign(static_cast<std::size_t>(model.C) * model.T, model.umin);
  p.control_upper.assign(static_cast<std::size_t>(model.C) * model.T, model.umax);
  p.initial_controls.assign(static_cast<std::size_t>(model.C) * model.T, 0.0);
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

}  // namespace

int main(int argc, char **argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<const Model *> models = {new BrysonDenham(50), new BrysonDenham(100),
                                       new BrysonDenham(200), new Pendulum(), new VanDerPol()};
  std::printf("%-14s %4s %-12s %16s %10s %6s %7s %10s %9s %9s\n", "problem", "T", "solver", "cost",
              "rel.gap", "iters", "sweeps", "seconds", "iter/ipo", "time/ipo");
  for (const Model *model : models) {
    const Outcome reference = solve(*model, true, 1e-12);
    const Outcome ipopt = run_ipopt(*model, repetitions);
    auto gap = [&](double cost) {
      return (cost - reference.cost) / std::fmax(1.0, std::fabs(reference.cost));
    };
    std::printf("%-14s %4d %-12s %16.10f %10.2e %6d %7d %10.5f %9s %9s\n", model->name, model->T,
                "ipopt-exact", ipopt.cost, gap(ipopt.cost), ipopt.iterations, ipopt.evaluations,
                ipopt.seconds, "1", "1");
    for (const auto mode :
         {mvt::ipm::HessianMode::differences, mvt::ipm::HessianMode::stage_bfgs}) {
      const Run run = run_ipm(*model, mode, repetitions);
      const mvt::ipm::Result &r = run.result;
      std::printf("%-14s %4d %-12s %16.10f %10.2e %6d %7lld %10.5f %9.2f %9.2f  %s\n", model->name,
                  model->T, mode == mvt::ipm::HessianMode::differences ? "ipm-diff" : "ipm-bfgs",
                  r.objective, gap(r.objective), r.iterations, r.value_sweeps, run.seconds,
                  static_cast<double>(r.iterations) / std::max(1, ipopt.iterations),
                  run.seconds / ipopt.seconds, mvt::ipm::status_name(r.status));
    }
    delete model;
  }
  return 0;
}
