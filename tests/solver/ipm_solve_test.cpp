// The interior-point solver on problems whose answers are known
// independently: convex quadratic programmes against a dense solve of
// their optimality conditions (primal, bound multipliers and costates), a
// non-convex swing-up that needs the inertia correction, and the statuses
// of infeasible bounds, the iteration limit and a model that fails or
// gives NaN.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "interior_point.h"
#include "roles.h"
#include "support/ipm_models.h"

namespace {

using mvt::ipm::HessianMode;
using mvt::ipm::Options;
using mvt::ipm::Result;
using mvt::ipm::Role;
using mvt::ipm::Status;
using mvt::test::QpCase;

double largest(const std::vector<double> &v) {
  double m = 0.0;
  for (double value : v) {
    m = std::fmax(m, std::fabs(value));
  }
  return m;
}

double largest_difference(const std::vector<double> &a, const std::vector<double> &b) {
  EXPECT_EQ(a.size(), b.size());
  double m = 0.0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    m = std::fmax(m, std::fabs(a[i] - b[i]));
  }
  return m;
}

// The unknowns in the solver's flat order (u_0..u_{T-1}, x_1..x_T), with
// their bounds and the net multipliers z_U - z_L in the model's units.
struct Flat {
  std::vector<double> v, lower, upper, multiplier;
};

Flat flatten(const QpCase &qp, const Result &r) {
  const mvt::ipm::Problem &p = qp.problem;
  Flat f;
  for (int k = 0; k < p.t; ++k) {
    for (int i = 0; i < p.c; ++i) {
      const std::size_t at = static_cast<std::size_t>(k) * p.c + i;
      f.v.push_back(r.u[at]);
      f.lower.push_back(p.control_lower[at]);
      f.upper.push_back(p.control_upper[at]);
      f.multiplier.push_back(r.control_mu_sup[at] - r.control_mu_inf[at]);
    }
  }
  for (int k = 1; k <= p.t; ++k) {
    for (int i = 0; i < p.n; ++i) {
      const std::size_t at = static_cast<std::size_t>(k) * p.n + i;
      f.v.push_back(r.x[at]);
      f.lower.push_back(p.state_lower[at]);
      f.upper.push_back(p.state_upper[at]);
      f.multiplier.push_back((r.mu_sup[at] - r.mu_inf[at]) / p.alpha[static_cast<std::size_t>(i)]);
    }
  }
  return f;
}

// -1, +1 or 2 where the solution lies on its lower, upper or fixed bound.
std::vector<int> active_set(const Flat &f) {
  std::vector<int> active(f.v.size(), 0);
  for (std::size_t i = 0; i < f.v.size(); ++i) {
    auto near = [&](double b) {
      return std::isfinite(b) && std::fabs(f.v[i] - b) <= 1e-6 * std::fmax(1.0, std::fabs(b));
    };
    if (f.lower[i] == f.upper[i]) {
      active[i] = 2;
    } else if (near(f.lower[i])) {
      active[i] = -1;
    } else if (near(f.upper[i])) {
      active[i] = 1;
    }
  }
  return active;
}

struct QpParam {
  const char *name;
  QpCase (*make)();
  HessianMode hessian;
};

class QuadraticProgrammeTest : public testing::TestWithParam<QpParam> {};

TEST_P(QuadraticProgrammeTest, OptimumAndMultipliersAreThoseOfTheDenseSolve) {
  const QpCase qp = GetParam().make();
  Options options;
  options.tol = 1e-10;
  options.hessian = GetParam().hessian;
  QpCase copy = qp;
  const Result r = mvt::ipm::solve(copy.model, qp.problem, options);
  ASSERT_EQ(r.status, Status::converged) << r.message;
  const Flat flat = flatten(qp, r);
  const std::vector<int> active = active_set(flat);
  int strictly = 0;
  for (int side : active) {
    strictly += side == 1 || side == -1 ? 1 : 0;
  }
  ASSERT_GT(strictly, 0) << "no inequality active: the case tests little";

  // The dense solution with these bounds held is the optimum when it
  // meets every bound and its multipliers have the signs of their sides.
  const mvt::test::DenseQpSolution dense = mvt::test::dense_qp_solution(qp, active);
  ASSERT_FALSE(dense.u.empty());
  std::vector<double> dense_v(dense.u);
  for (std::size_t i = static_cast<std::size_t>(qp.problem.n); i < dense.x.size(); ++i) {
    dense_v.push_back(dense.x[i]);
  }
  const double primal_scale = 1.0 + largest(dense_v);
  const double dual_scale = 1.0 + largest(dense.bound_multiplier) + largest(dense.costates);
  for (std::size_t i = 0; i < dense_v.size(); ++i) {
    EXPECT_GE(dense_v[i], flat.lower[i] - 1e-12 * primal_scale) << i;
    EXPECT_LE(dense_v[i], flat.upper[i] + 1e-12 * primal_scale) << i;
    if (active[i] == 1) {
      EXPECT_GT(dense.bound_multiplier[i], 1e-6 * dual_scale) << "weakly active bound " << i;
    }
    if (active[i] == -1) {
      EXPECT_LT(dense.bound_multiplier[i], -1e-6 * dual_scale) << "weakly active bound " << i;
    }
  }
  EXPECT_LE(largest_difference(r.u, dense.u), 1e-8 * primal_scale);
  EXPECT_LE(largest_difference(r.x, dense.x), 1e-8 * primal_scale);
  EXPECT_LE(largest_difference(flat.multiplier, dense.bound_multiplier), 1e-8 * dual_scale);
  EXPECT_LE(largest_difference(r.costates, dense.costates), 1e-8 * dual_scale);
  EXPECT_LE(r.primal, options.tol);
  EXPECT_LE(r.dual, options.tol);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuadraticProgrammeTest,
    testing::Values(QpParam{"bryson_denham", [] { return mvt::test::bryson_denham(40, 0.2); },
                            HessianMode::differences},
                    QpParam{"bryson_denham_bfgs", [] { return mvt::test::bryson_denham(40, 0.2); },
                            HessianMode::stage_bfgs},
                    QpParam{"N1_C2", mvt::test::scalar_two_controls, HessianMode::differences},
                    QpParam{"N4_C2", mvt::test::planar_point, HessianMode::differences}),
    [](const testing::TestParamInfo<QpParam> &info) { return std::string(info.param.name); });

// Bryson-Denham as the demo poses it: every state bound not otherwise
// set is +-1e3, so that about 4 T bounds are far from the optimum, the
// position bound l = 1/9 is followed along an arc (a degenerate optimum)
// and the final state is fixed.  At tol = 1e-8 the cost must be within
// 1e-8 relative of the optimum of the dense solve, for the active set the
// solve reached, which the dense solution confirms by its feasibility and
// the signs of its multipliers.
struct FarBoundsCase {
  const char *name;
  int t;
  double l;
  HessianMode hessian;
};

class FarBoundsTest : public testing::TestWithParam<FarBoundsCase> {};

double cost_of(mvt::test::LinearQuadratic &model, const std::vector<double> &u,
               const std::vector<double> &x, int t) {
  double sum = 0.0;
  double value = 0.0;
  for (int k = 0; k < t; ++k) {
    model.evaluate(Role::L, &u[static_cast<std::size_t>(k) * model.c],
                   &x[static_cast<std::size_t>(k) * model.n], k, &value);
    sum += value;
  }
  model.evaluate(Role::phi, nullptr, &x[static_cast<std::size_t>(t) * model.n], t, &value);
  return sum + value;
}

TEST_P(FarBoundsTest, CostIsTheOptimumToTheTolerance) {
  const FarBoundsCase &c = GetParam();
  QpCase qp = mvt::test::bryson_denham(c.t, c.l);
  for (std::size_t i = 0; i < qp.problem.state_lower.size(); ++i) {
    if (!std::isfinite(qp.problem.state_lower[i])) {
      qp.problem.state_lower[i] = -1e3;
    }
    if (!std::isfinite(qp.problem.state_upper[i])) {
      qp.problem.state_upper[i] = 1e3;
    }
  }
  Options options;
  options.tol = 1e-8;
  options.hessian = c.hessian;
  QpCase copy = qp;
  const Result r = mvt::ipm::solve(copy.model, qp.problem, options);
  ASSERT_EQ(r.status, Status::converged) << r.message;
  // From the active set of the solve, the dense solve drops the bounds
  // whose multipliers have the wrong sign and adds those it violates,
  // until neither is left: the optimum, independently of the solver's
  // accuracy.
  const Flat flat = flatten(qp, r);
  std::vector<int> active = active_set(flat);
  mvt::test::DenseQpSolution dense;
  bool optimal = false;
  for (int round = 0; round < 30 && !optimal; ++round) {
    dense = mvt::test::dense_qp_solution(qp, active);
    ASSERT_FALSE(dense.u.empty());
    std::vector<double> dense_v(dense.u);
    for (std::size_t i = static_cast<std::size_t>(qp.problem.n); i < dense.x.size(); ++i) {
      dense_v.push_back(dense.x[i]);
    }
    const double dual_scale = 1.0 + largest(dense.bound_multiplier) + largest(dense.costates);
    optimal = true;
    for (std::size_t i = 0; i < dense_v.size(); ++i) {
      const double y = dense.bound_multiplier[i];
      if ((active[i] == 1 && y < -1e-12 * dual_scale) ||
          (active[i] == -1 && y > 1e-12 * dual_scale)) {
        active[i] = 0;
        optimal = false;
      } else if (active[i] == 0 && dense_v[i] > flat.upper[i] + 1e-13) {
        active[i] = 1;
        optimal = false;
      } else if (active[i] == 0 && dense_v[i] < flat.lower[i] - 1e-13) {
        active[i] = -1;
        optimal = false;
      }
    }
  }
  ASSERT_TRUE(optimal) << "no active set found";
  const double optimum = cost_of(copy.model, dense.u, dense.x, c.t);
  EXPECT_NEAR(cost_of(copy.model, r.u, r.x, c.t), r.objective,
              1e-12 * std::fmax(1.0, std::fabs(optimum)));
  EXPECT_LE(std::fabs(r.objective - optimum) / std::fmax(1.0, std::fabs(optimum)), options.tol)
      << "cost " << r.objective << " optimum " << optimum;
  EXPECT_LE(r.primal, options.tol);
  EXPECT_LE(r.gap, options.tol);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FarBoundsTest,
    testing::Values(FarBoundsCase{"arc_T50", 50, 1.0 / 9.0, HessianMode::differences},
                    FarBoundsCase{"arc_T100", 100, 1.0 / 9.0, HessianMode::differences},
                    FarBoundsCase{"arc_T200", 200, 1.0 / 9.0, HessianMode::differences},
                    FarBoundsCase{"arc_T100_bfgs", 100, 1.0 / 9.0, HessianMode::stage_bfgs},
                    FarBoundsCase{"touch_T100", 100, 0.2, HessianMode::differences}),
    [](const testing::TestParamInfo<FarBoundsCase> &info) { return std::string(info.param.name); });

// The swing-up of a pendulum with a bounded torque: the Hessian of the
// Lagrangian is indefinite on the way, so the inertia correction must
// act; the answer must satisfy the dynamics and, by the test's own adjoint
// recursion, the optimality conditions of the controls.
class SwingUpTest : public testing::TestWithParam<HessianMode> {};

TEST_P(SwingUpTest, ConvergesToAStationaryPointOfTheControls) {
  const int t = 40;
  const double umax = 1.2;
  mvt::test::Pendulum model;
  mvt::ipm::Problem p = mvt::test::open_problem(2, 1, t, {0.0, 0.0});
  p.control_lower.assign(t, -umax);
  p.control_upper.assign(t, umax);
  Options options;
  options.hessian = GetParam();
  const Result r = mvt::ipm::solve(model, p, options);
  ASSERT_EQ(r.status, Status::converged) << r.message;
  if (GetParam() == HessianMode::differences) {
    bool regularised = false;
    for (const auto &row : r.history) {
      regularised = regularised || row.regularisation > 0.0;
    }
    EXPECT_TRUE(regularised) << "the inertia correction never acted";
  }
  EXPECT_GT(r.x[2 * static_cast<std::size_t>(t)], 2.0) << "not swung up";
  // Dynamics.
  for (int k = 0; k < t; ++k) {
    double next[2];
    model.evaluate(Role::f, &r.u[static_cast<std::size_t>(k)],
                   &r.x[2 * static_cast<std::size_t>(k)], k, next);
    EXPECT_NEAR(next[0], r.x[2 * static_cast<std::size_t>(k + 1)], 1e-8);
    EXPECT_NEAR(next[1], r.x[2 * static_cast<std::size_t>(k + 1) + 1], 1e-8);
  }
  // Gradient of the objective in u by the adjoint recursion, balanced by
  // the control multipliers, which live only on active bounds.
  double lambda[2];
  model.evaluate(Role::phi_x, nullptr, &r.x[2 * static_cast<std::size_t>(t)], t, lambda);
  for (int k = t - 1; k >= 0; --k) {
    const double *xk = &r.x[2 * static_cast<std::size_t>(k)];
    const double *uk = &r.u[static_cast<std::size_t>(k)];
    double fu[2];
    double fx[4];
    double lu = 0.0;
    model.evaluate(Role::f_u, uk, xk, k, fu);
    model.evaluate(Role::f_x, uk, xk, k, fx);
    model.evaluate(Role::L_u, uk, xk, k, &lu);
    const double gradient = lu + fu[0] * lambda[0] + fu[1] * lambda[1];
    const std::size_t at = static_cast<std::size_t>(k);
    EXPECT_NEAR(gradient + r.control_mu_sup[at] - r.control_mu_inf[at], 0.0, 1e-6) << "step " << k;
    EXPECT_LE(r.control_mu_sup[at] * (umax - r.u[at]), 1e-7) << "step " << k;
    EXPECT_LE(r.control_mu_inf[at] * (r.u[at] + umax), 1e-7) << "step " << k;
    const double l0 = fx[0] * lambda[0] + fx[1] * lambda[1];
    const double l1 = fx[2] * lambda[0] + fx[3] * lambda[1];
    lambda[0] = l0;
    lambda[1] = l1;
  }
}

INSTANTIATE_TEST_SUITE_P(Hessians, SwingUpTest,
                         testing::Values(HessianMode::differences, HessianMode::stage_bfgs),
                         [](const testing::TestParamInfo<HessianMode> &info) {
                           return std::string(mvt::ipm::hessian_mode_name(info.param));
                         });

// Statuses: what the solve says when it cannot converge, and which model
// call it names when the model fails.
struct StatusCase {
  const char *name;
  Role role;  // the faulty role, or L with step -1 for none
  int step;
  int code;
  int max_iterations;
  bool unreachable;  // a bound that the dynamics cannot reach
  Status status;
};

class StatusTest : public testing::TestWithParam<StatusCase> {};

// The names that the help pages give the statuses, written out here.
const char *documented_name(Status status) {
  switch (status) {
    case Status::converged:
      return "converged";
    case Status::iteration_limit:
      return "iteration-limit";
    case Status::infeasible:
      return "infeasible";
    case Status::failed:
      return "failed";
    case Status::stopped:
      return "stopped";
    case Status::precision_limit:
      return "precision-limit";
    case Status::unbounded:
      return "unbounded";
    case Status::running:
      return "running";
  }
  return "";
}

TEST_P(StatusTest, SaysWhyItStopped) {
  const StatusCase &c = GetParam();
  QpCase qp = mvt::test::bryson_denham(20, 1.0 / 9.0);
  if (c.unreachable) {
    // |u| <= 1 from rest with x' = 1 cannot bring the position back from
    // 1/9 ... the final state is fixed at -1 speed: make the speed bound
    // at step 10 unreachable.
    qp.problem.control_lower.assign(20, -1.0);
    qp.problem.control_upper.assign(20, 1.0);
    qp.problem.state_lower[2 * 10 + 1] = 5.0;
  }
  mvt::test::FaultyModel model(qp.model, c.role, c.step, c.code);
  Options options;
  options.max_iterations = c.max_iterations;
  const Result r = mvt::ipm::solve(model, qp.problem, options);
  EXPECT_EQ(r.status, c.status) << r.message;
  EXPECT_STREQ(mvt::ipm::status_name(r.status), documented_name(c.status));
  if (c.status == Status::failed) {
    ASSERT_TRUE(r.has_failure);
    EXPECT_EQ(r.failure.role, c.role);
    EXPECT_EQ(r.failure.step, c.step);
    EXPECT_EQ(r.failure.code, c.code);
    EXPECT_EQ(r.failure.not_a_number, c.code == 0);
    const std::string role = mvt::test::role_name(static_cast<mvt::test::Role>(c.role));
    EXPECT_NE(r.message.find(role + " "), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("step " + std::to_string(c.step)), std::string::npos) << r.message;
  } else {
    EXPECT_FALSE(r.has_failure);
  }
  if (c.status == Status::iteration_limit) {
    EXPECT_EQ(r.iterations, c.max_iterations);
    EXPECT_EQ(r.history.size(), static_cast<std::size_t>(c.max_iterations) + 1);
    EXPECT_GT(r.dual + r.primal, options.tol);
  }
  if (c.status == Status::infeasible) {
    EXPECT_GT(r.primal, 1e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusTest,
    testing::Values(StatusCase{"iteration_limit", Role::L, -1, 0, 3, false,
                               Status::iteration_limit},
                    StatusCase{"unreachable_bound", Role::L, -1, 0, 3000, true, Status::infeasible},
                    StatusCase{"f_u_fails", Role::f_u, 2, 7, 3000, false, Status::failed},
                    StatusCase{"f_fails_last_step", Role::f, 19, -1, 3000, false, Status::failed},
                    StatusCase{"L_gives_nan", Role::L, 1, 0, 3000, false, Status::failed},
                    StatusCase{"f_x_gives_nan", Role::f_x, 3, 0, 3000, false, Status::failed},
                    StatusCase{"phi_x_gives_nan", Role::phi_x, 20, 0, 3000, false, Status::failed}),
    [](const testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

// The model as the solver sees it, counting its calls per role.
struct CountingModel : mvt::ipm::TrajectoryModel {
  explicit CountingModel(mvt::ipm::TrajectoryModel &model) : inner(model) {}
  int evaluate(Role role, const double *u, const double *x, int k, double *out) override {
    ++calls[static_cast<std::size_t>(role)];
    return inner.evaluate(role, u, x, k, out);
  }
  mvt::ipm::TrajectoryModel &inner;
  std::array<long long, mvt::ipm::role_count> calls{};
};

// The calls per role that the result reports are those the model
// received, they agree with the sweeps counted, and the BFGS mode makes
// no calls beyond the first derivatives.
TEST(CallCountTest, CallsPerRoleFollowTheSweeps) {
  for (const HessianMode mode : {HessianMode::differences, HessianMode::stage_bfgs}) {
    QpCase qp = mvt::test::bryson_denham(20, 1.0 / 9.0);
    CountingModel model(qp.model);
    Options options;
    options.hessian = mode;
    const Result r = mvt::ipm::solve(model, qp.problem, options);
    ASSERT_EQ(r.status, Status::converged) << r.message;
    EXPECT_EQ(r.calls, model.calls);
    const auto calls = [&](Role role) { return model.calls[static_cast<std::size_t>(role)]; };
    EXPECT_GT(calls(Role::f), 0);
    EXPECT_EQ(calls(Role::L), 20 * r.value_sweeps);
    EXPECT_EQ(calls(Role::phi), r.value_sweeps);
    EXPECT_EQ(calls(Role::phi_x), r.derivative_sweeps + 2 * r.hessian_sweeps);
    if (mode == HessianMode::stage_bfgs) {
      EXPECT_EQ(r.hessian_sweeps, 0);
      EXPECT_EQ(calls(Role::L_u), 20 * r.derivative_sweeps);
    } else {
      // Per sweep: 1 direction at step 0, 3 at steps 1..19, 2 calls of L_u
      // per direction... L_u once per direction of every step.
      EXPECT_EQ(calls(Role::L_u), 20 * r.derivative_sweeps + (1 + 3 * 19) * r.hessian_sweeps);
    }
  }
}

}  // namespace

namespace {

// The monitor sees every iteration as the history has it, with the point
// reached; true stops the solve there.
TEST(MonitorTest, SeesEveryIterationAndStopsWhenAsked) {
  for (const int stop_at : {0, 3}) {
    QpCase qp = mvt::test::bryson_denham(20, 1.0 / 9.0);
    std::vector<mvt::ipm::Iteration> seen;
    std::vector<double> last_u;
    std::vector<double> last_x;
    Options options;
    options.monitor = [&](const mvt::ipm::Iteration &row, const std::vector<double> &u,
                          const std::vector<double> &x) {
      seen.push_back(row);
      last_u = u;
      last_x = x;
      return stop_at > 0 && row.iteration >= stop_at;
    };
    const Result r = mvt::ipm::solve(qp.model, qp.problem, options);
    ASSERT_EQ(r.status, stop_at > 0 ? Status::stopped : Status::converged) << r.message;
    ASSERT_EQ(seen.size() + 1, r.history.size());  // row 0 is the first point
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].iteration, r.history[i + 1].iteration);
      EXPECT_EQ(seen[i].objective, r.history[i + 1].objective);
    }
    EXPECT_EQ(last_u, r.u);
    EXPECT_EQ(last_x, r.x);
    if (stop_at > 0) {
      EXPECT_EQ(r.iterations, stop_at);
      EXPECT_EQ(std::string(mvt::ipm::status_name(r.status)), "stopped");
    }
  }
}

}  // namespace
