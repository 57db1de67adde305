// What the interior-point solver's status claims of the point it returns:
// a tolerance below the arithmetic ends at the precision limit at the
// optimum (never "infeasible" or "failed" at a feasible point), a cost
// without lower bound ends "unbounded", a stationary point whose reduced
// Hessian is not positive definite is marked, and the monitor sees the
// status of each iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "interior_point.h"
#include "support/ipm_models.h"

namespace {

using mvt::ipm::HessianMode;
using mvt::ipm::Options;
using mvt::ipm::Result;
using mvt::ipm::Role;
using mvt::ipm::Status;

std::string name_of(Status status) { return mvt::ipm::status_name(status); }

// Bryson-Denham as the demo states it: loose finite bounds of 1e3 on the
// states away from the path bound, unit scales.
mvt::test::QpCase demo_bryson_denham() {
  const int t = 50;
  mvt::test::QpCase qp = mvt::test::bryson_denham(t, 1.0 / 9.0);
  mvt::ipm::Problem &p = qp.problem;
  for (std::size_t k = 1; k < static_cast<std::size_t>(t); ++k) {
    p.state_lower[2 * k] = -1e3;
    p.state_lower[2 * k + 1] = -1e3;
    p.state_upper[2 * k + 1] = 1e3;
  }
  p.alpha = {1.0, 1.0};
  return qp;
}

// Tolerances at and below the rounding of Bryson-Denham's optimum: the
// point returned is that of a solve at 1e-10, and feasible.
struct PrecisionCase {
  double tol;
  HessianMode hessian;
};

class PrecisionTest : public testing::TestWithParam<PrecisionCase> {};

TEST_P(PrecisionTest, TightToleranceEndsAtTheOptimum) {
  mvt::test::QpCase reference = demo_bryson_denham();
  Options loose;
  loose.tol = 1e-10;
  const Result expected = mvt::ipm::solve(reference.model, reference.problem, loose);
  ASSERT_EQ(expected.status, Status::converged) << expected.message;

  mvt::test::QpCase qp = demo_bryson_denham();
  Options options;
  options.tol = GetParam().tol;
  options.hessian = GetParam().hessian;
  const Result r = mvt::ipm::solve(qp.model, qp.problem, options);
  EXPECT_TRUE(r.status == Status::converged || r.status == Status::precision_limit)
      << name_of(r.status) << ": " << r.message;
  EXPECT_LE(r.primal, 1e-12);
  EXPECT_NEAR(r.objective, expected.objective, 1e-9 * expected.objective);
  EXPECT_FALSE(r.indefinite);
}

INSTANTIATE_TEST_SUITE_P(Tolerances, PrecisionTest,
                         testing::Values(PrecisionCase{5e-14, HessianMode::stage_bfgs},
                                         PrecisionCase{5e-15, HessianMode::differences},
                                         PrecisionCase{1e-300, HessianMode::differences},
                                         PrecisionCase{1e-300, HessianMode::stage_bfgs}));

// x+ = x + u with a running cost that is linear (L = -u, no lower bound)
// or concave (L = -u^2, stationary at u = 0), phi = 0.
struct Downhill : mvt::ipm::TrajectoryModel {
  bool concave = false;
  int evaluate(Role role, const double *u, const double *x, int /*k*/, double *out) override {
    switch (role) {
      case Role::f:
        out[0] = x[0] + u[0];
        break;
      case Role::f_u:
      case Role::f_x:
        out[0] = 1.0;
        break;
      case Role::L:
        out[0] = concave ? -u[0] * u[0] : -u[0];
        break;
      case Role::L_u:
        out[0] = concave ? -2.0 * u[0] : -1.0;
        break;
      case Role::L_x:
      case Role::phi:
      case Role::phi_x:
        out[0] = 0.0;
        break;
    }
    return 0;
  }
};

// With difference Hessians the steps double the cost each iteration until
// it passes the threshold.  (A BFGS Hessian, which the linear cost never
// corrects, takes steps that stall below it: that solve ends at the
// iteration limit.)
TEST(UnboundedTest, LinearCostWithoutBoundIsUnbounded) {
  Downhill model;
  const mvt::ipm::Problem problem = mvt::test::open_problem(1, 1, 10, {0.0});
  const Result r = mvt::ipm::solve(model, problem, Options());
  ASSERT_EQ(r.status, Status::unbounded) << name_of(r.status) << ": " << r.message;
  EXPECT_EQ(name_of(r.status), "unbounded");
  // Feasible to the rounding of its variables.
  EXPECT_LE(r.primal, 1e-12 * std::fabs(r.objective));
  EXPECT_TRUE(r.objective < -mvt::ipm::objective_unbounded ||
              std::fabs(r.x[10]) > mvt::ipm::diverging_iterates)
      << r.objective;
  EXPECT_NE(r.message.find("without bound"), std::string::npos) << r.message;
}

class DownhillTest : public testing::TestWithParam<HessianMode> {};

TEST_P(DownhillTest, MaximumIsMarkedIndefinite) {
  Downhill model;
  model.concave = true;
  const mvt::ipm::Problem problem = mvt::test::open_problem(1, 1, 10, {0.0});
  Options options;
  options.hessian = GetParam();
  const Result r = mvt::ipm::solve(model, problem, options);
  ASSERT_EQ(r.status, Status::converged) << r.message;
  EXPECT_EQ(r.u, std::vector<double>(10, 0.0));
  EXPECT_TRUE(r.indefinite);
  // The final test's difference Hessian is one pass, counted once: phi_x
  // runs once per derivative pass and N times per Hessian pass.
  const long long phi_x_calls = r.calls[static_cast<std::size_t>(mvt::ipm::Role::phi_x)];
  EXPECT_EQ(phi_x_calls, r.derivative_sweeps + problem.n * r.hessian_sweeps);
}

INSTANTIATE_TEST_SUITE_P(Hessians, DownhillTest,
                         testing::Values(HessianMode::differences, HessianMode::stage_bfgs),
                         [](const testing::TestParamInfo<HessianMode> &info) {
                           return std::string(mvt::ipm::hessian_mode_name(info.param));
                         });

// The monitor sees "running" until the iteration that ends the solve,
// which has the solve's status.
TEST(MonitorStatusTest, LastIterationHasTheFinalStatus) {
  for (const int limit : {3, 3000}) {
    mvt::test::QpCase qp = mvt::test::bryson_denham(20, 1.0 / 9.0);
    std::vector<Status> seen;
    Options options;
    options.max_iterations = limit;
    options.monitor = [&](const mvt::ipm::Iteration &row, const std::vector<double> &,
                          const std::vector<double> &) {
      seen.push_back(row.status);
      return false;
    };
    const Result r = mvt::ipm::solve(qp.model, qp.problem, options);
    ASSERT_EQ(r.status, limit == 3 ? Status::iteration_limit : Status::converged) << r.message;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(name_of(seen.back()), name_of(r.status));
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
      EXPECT_EQ(name_of(seen[i]), "running") << "iteration " << i + 1;
    }
  }
}

}  // namespace
