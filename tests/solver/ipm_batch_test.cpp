// The model's calls on the steps of a whole pass: a model of one step per
// call and its vectorized twin give the same solve bit for bit, the twin
// in one call per role and pass (and, in the difference Hessians, one per
// direction); its batched stage Hessians are the per-step differences bit
// for bit; a failure or a NaN in one column names its step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "evaluation.h"
#include "interior_point.h"
#include "support/ipm_models.h"

namespace {

using mvt::ipm::HessianMode;
using mvt::ipm::Options;
using mvt::ipm::Problem;
using mvt::ipm::Result;
using mvt::ipm::Role;
using mvt::ipm::Status;
using mvt::ipm::TrajectoryModel;
using mvt::test::BatchModel;

using Counts = std::array<long long, mvt::ipm::role_count>;

long long of(const Counts &counts, Role role) { return counts[static_cast<std::size_t>(role)]; }

std::uint64_t bits(double value) {
  std::uint64_t b = 0;
  std::memcpy(&b, &value, sizeof b);
  return b;
}

// The same doubles, bit for bit (the sign of zero included).
::testing::AssertionResult same_bits(const std::vector<double> &a, const std::vector<double> &b) {
  if (a.size() != b.size()) {
    return ::testing::AssertionFailure() << a.size() << " values against " << b.size();
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (bits(a[i]) != bits(b[i])) {
      return ::testing::AssertionFailure() << "value " << i << ": " << a[i] << " against " << b[i];
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<double> history_values(const Result &r) {
  std::vector<double> v;
  for (const mvt::ipm::Iteration &row : r.history) {
    v.insert(v.end(), {static_cast<double>(row.iteration), row.objective, row.primal, row.dual,
                       row.mu, row.step, row.regularisation, static_cast<double>(row.trials),
                       row.restoration ? 1.0 : 0.0});
  }
  return v;
}

// A model and its problem, kept together.
struct Subject {
  mvt::test::QpCase qp;
  mvt::test::Unicycle unicycle;
  mvt::test::Pendulum pendulum;
  TrajectoryModel *model = nullptr;
  Problem problem;
};

void scalar_state(Subject &s) {
  s.qp = mvt::test::scalar_two_controls();
  s.model = &s.qp.model;
  s.problem = s.qp.problem;
}

void unicycle(Subject &s) {
  s.model = &s.unicycle;
  s.problem = mvt::test::unicycle_problem();
}

// Bounded torque: the inertia correction acts on the way.
void swing_up(Subject &s) {
  s.model = &s.pendulum;
  s.problem = mvt::test::open_problem(2, 1, 40, {0.0, 0.0});
  s.problem.control_lower.assign(40, -1.2);
  s.problem.control_upper.assign(40, 1.2);
}

// A speed bound that the dynamics cannot reach: the restoration phase,
// which calls the model's f and its Jacobians on the elastic problem.
void unreachable_bound(Subject &s) {
  s.qp = mvt::test::bryson_denham(20, 1.0 / 9.0);
  s.qp.problem.control_lower.assign(20, -1.0);
  s.qp.problem.control_upper.assign(20, 1.0);
  s.qp.problem.state_lower[2 * 10 + 1] = 5.0;
  s.model = &s.qp.model;
  s.problem = s.qp.problem;
}

struct FormsCase {
  const char *name;
  void (*make)(Subject &);
  HessianMode hessian;
  Status status;
};

class BothFormsTest : public testing::TestWithParam<FormsCase> {};

TEST_P(BothFormsTest, SameSolveInOneCallPerRoleAndPass) {
  const FormsCase &c = GetParam();
  Subject subject;
  c.make(subject);
  const Problem &p = subject.problem;
  BatchModel per_step(*subject.model, false);
  BatchModel twin(*subject.model, true);
  Options options;
  options.hessian = c.hessian;
  const Result a = mvt::ipm::solve(per_step, p, options);
  const Result b = mvt::ipm::solve(twin, p, options);
  ASSERT_EQ(a.status, c.status) << a.message;
  EXPECT_EQ(b.status, a.status) << b.message;
  EXPECT_EQ(b.iterations, a.iterations);
  EXPECT_EQ(b.message, a.message);
  EXPECT_EQ(b.indefinite, a.indefinite);
  EXPECT_TRUE(same_bits(history_values(b), history_values(a)));
  EXPECT_TRUE(same_bits(b.u, a.u));
  EXPECT_TRUE(same_bits(b.x, a.x));
  EXPECT_TRUE(same_bits(b.costates, a.costates));
  EXPECT_TRUE(same_bits(b.mu_sup, a.mu_sup));
  EXPECT_TRUE(same_bits(b.mu_inf, a.mu_inf));
  EXPECT_TRUE(same_bits(b.control_mu_sup, a.control_mu_sup));
  EXPECT_TRUE(same_bits(b.control_mu_inf, a.control_mu_inf));
  EXPECT_TRUE(same_bits({b.objective, b.primal, b.dual, b.complementarity, b.gap},
                        {a.objective, a.primal, a.dual, a.complementarity, a.gap}));
  EXPECT_EQ(b.value_sweeps, a.value_sweeps);
  EXPECT_EQ(b.derivative_sweeps, a.derivative_sweeps);
  EXPECT_EQ(b.hessian_sweeps, a.hessian_sweeps);
  // Both evaluated the same steps, and the result counts what each
  // model received.
  EXPECT_EQ(a.calls, per_step.steps);
  EXPECT_EQ(b.calls, twin.steps);
  EXPECT_EQ(b.calls, a.calls);
  EXPECT_EQ(a.batches, per_step.batches);
  EXPECT_EQ(b.batches, twin.batches);

  bool restored = false;
  for (const mvt::ipm::Iteration &row : a.history) {
    restored = restored || row.restoration;
  }
  if (restored) {
    // The elastic problem's passes call the model's f, f_u and f_x too.
    EXPECT_LT(of(b.batches, Role::f_x), of(a.batches, Role::f_x));
    return;
  }
  // One call per role and pass; f also simulates the first trajectory,
  // step by step.
  const long long t = p.t;
  const long long n = p.n;
  const long long m = p.n + p.c;
  const long long values = a.value_sweeps;
  const long long derivatives = a.derivative_sweeps;
  // The difference Hessians made (phi's costs N calls of phi_x each).
  const long long hessians = (of(a.calls, Role::phi_x) - derivatives) / n;
  EXPECT_EQ(of(a.calls, Role::phi_x), derivatives + n * hessians);
  EXPECT_EQ(hessians > 0, c.hessian == HessianMode::differences);
  // Each difference Hessian counted once, the final test's included.
  EXPECT_EQ(a.hessian_sweeps, hessians);
  for (const Result *r : {&a, &b}) {
    EXPECT_EQ(of(r->batches, Role::L), values);
    EXPECT_EQ(of(r->batches, Role::phi), values);
    EXPECT_EQ(of(r->batches, Role::f), values + t);
    EXPECT_EQ(of(r->batches, Role::phi_x), derivatives + n * hessians);
    EXPECT_EQ(of(r->calls, Role::L), t * values);
    EXPECT_EQ(of(r->calls, Role::L_u), t * derivatives + (p.c + (t - 1) * m) * hessians);
    EXPECT_EQ(of(r->calls, Role::f_x), (t - 1) * (derivatives + m * hessians));
  }
  for (const Role role : {Role::L_u, Role::f_u, Role::L_x, Role::f_x}) {
    const long long per_step_calls = role == Role::L_u || role == Role::f_u
                                         ? p.c + (t - 1) * m  // step 0: its controls only
                                         : (t - 1) * m;
    EXPECT_EQ(of(a.batches, role), derivatives + per_step_calls * hessians)
        << mvt::ipm::role_name(role);
    EXPECT_EQ(of(b.batches, role), derivatives + m * hessians) << mvt::ipm::role_name(role);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BothFormsTest,
    testing::Values(
        FormsCase{"scalar_state", scalar_state, HessianMode::differences, Status::converged},
        FormsCase{"unicycle", unicycle, HessianMode::differences, Status::converged},
        FormsCase{"unicycle_bfgs", unicycle, HessianMode::stage_bfgs, Status::converged},
        FormsCase{"swing_up", swing_up, HessianMode::differences, Status::converged},
        FormsCase{"unreachable_bound", unreachable_bound, HessianMode::differences,
                  Status::infeasible}),
    [](const testing::TestParamInfo<FormsCase> &info) { return std::string(info.param.name); });

// The stage Hessians of all steps from calls on all steps at once are
// the per-step differences, bit for bit, at a point and costates off any
// optimum, in 4 (N + C) calls in all; phi's is the same in both forms.
class StageHessiansTest : public testing::TestWithParam<FormsCase> {};

TEST_P(StageHessiansTest, BatchedDifferencesAreThePerStepOnes) {
  Subject subject;
  GetParam().make(subject);
  const Problem &p = subject.problem;
  const mvt::ipm::Layout layout{p.n, p.c, p.t};
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> uniform(-2.0, 2.0);
  std::vector<double> v(static_cast<std::size_t>(layout.size()));
  for (double &value : v) {
    value = uniform(generator);
  }
  std::vector<double> lambda(static_cast<std::size_t>(p.n) * static_cast<std::size_t>(p.t));
  for (double &value : lambda) {
    value = uniform(generator);
  }
  const std::size_t block = static_cast<std::size_t>(p.n + p.c) * (p.n + p.c);
  const std::size_t last = static_cast<std::size_t>(p.n) * p.n;

  BatchModel per_step(*subject.model, false);
  mvt::ipm::Evaluator one(per_step, layout, p.initial_state);
  mvt::ipm::Derivatives at;
  one.derivatives(v.data(), at);
  std::vector<double> expected(block * static_cast<std::size_t>(p.t) + last);
  for (int k = 0; k < p.t; ++k) {
    one.stage_hessian(v.data(), k, at, lambda.data() + static_cast<std::size_t>(k) * p.n,
                      expected.data() + block * static_cast<std::size_t>(k));
  }
  one.final_hessian(v.data(), at, expected.data() + block * static_cast<std::size_t>(p.t));

  BatchModel twin(*subject.model, true);
  mvt::ipm::Evaluator all(twin, layout, p.initial_state);
  mvt::ipm::Derivatives twin_at;
  all.derivatives(v.data(), twin_at);
  EXPECT_TRUE(same_bits(twin_at.f_x, at.f_x));
  EXPECT_TRUE(same_bits(twin_at.l_u, at.l_u));
  const Counts before = twin.batches;
  std::vector<double> batched(expected.size(), -1.0);
  std::vector<double *> blocks;
  blocks.reserve(static_cast<std::size_t>(p.t));
  for (int k = 0; k < p.t; ++k) {
    blocks.push_back(batched.data() + block * static_cast<std::size_t>(k));
  }
  all.stage_hessians(v.data(), twin_at, lambda.data(), blocks);
  all.final_hessian(v.data(), twin_at, batched.data() + block * static_cast<std::size_t>(p.t));
  EXPECT_TRUE(same_bits(batched, expected));
  // The Hessians of a non-linear model are not all zero.
  double largest = 0.0;
  for (double value : expected) {
    largest = std::max(largest, std::abs(value));
  }
  EXPECT_GT(largest, 1e-3);
  long long stage_calls = 0;
  for (const Role role : {Role::L_u, Role::f_u, Role::L_x, Role::f_x}) {
    stage_calls += of(twin.batches, role) - of(before, role);
  }
  EXPECT_EQ(stage_calls, 4 * (p.n + p.c));
  EXPECT_EQ(of(twin.batches, Role::phi_x) - of(before, Role::phi_x), p.n);
  EXPECT_EQ(all.calls(), one.calls());
}

INSTANTIATE_TEST_SUITE_P(
    Models, StageHessiansTest,
    testing::Values(FormsCase{"unicycle", unicycle, HessianMode::differences, Status::converged},
                    FormsCase{"swing_up", swing_up, HessianMode::differences, Status::converged}),
    [](const testing::TestParamInfo<FormsCase> &info) { return std::string(info.param.name); });

// A vectorized model that fails, or gives NaN, in one column of a call:
// the failure names that column's step, as the per-step form names it.
struct FaultCase {
  const char *name;
  Role role;
  int step;
  int code;           // 0: NaN in the step's first value
  bool names_column;  // whether the model says which column failed
};

class BatchFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(BatchFaultTest, NamesTheStepOfTheColumn) {
  const FaultCase &c = GetParam();
  mvt::test::QpCase qp = mvt::test::bryson_denham(20, 1.0 / 9.0);
  mvt::test::FaultyModel faulty(qp.model, c.role, c.step, c.code);
  BatchModel per_step(faulty, false);
  BatchModel twin(faulty, true);
  twin.names_column = c.names_column;
  const Result a = mvt::ipm::solve(per_step, qp.problem, Options());
  const Result b = mvt::ipm::solve(twin, qp.problem, Options());
  ASSERT_EQ(b.status, Status::failed) << b.message;
  ASSERT_TRUE(b.has_failure);
  ASSERT_TRUE(a.has_failure);
  const int step = c.names_column || c.code == 0 ? c.step : -1;
  EXPECT_EQ(b.failure.role, c.role);
  EXPECT_EQ(b.failure.step, step);
  EXPECT_EQ(b.failure.code, c.code);
  EXPECT_EQ(b.failure.not_a_number, c.code == 0);
  EXPECT_EQ(a.failure.role, c.role);
  EXPECT_EQ(a.failure.step, c.step);
  const std::string where =
      step >= 0 ? "at step " + std::to_string(step) : std::string("on the steps of a pass");
  EXPECT_NE(b.message.find(std::string(mvt::ipm::role_name(c.role)) + " "), std::string::npos)
      << b.message;
  EXPECT_NE(b.message.find(where), std::string::npos) << b.message;
  if (step >= 0) {
    EXPECT_EQ(b.message, a.message);
  }
  // The twin evaluated every column of the call that failed; the per-step
  // form stopped at the failing step.
  EXPECT_EQ(b.calls, twin.steps);
  EXPECT_EQ(a.calls, per_step.steps);
  EXPECT_EQ(b.batches, twin.batches);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchFaultTest,
                         testing::Values(FaultCase{"f_u_fails", Role::f_u, 2, 7, true},
                                         FaultCase{"f_fails_last_step", Role::f, 19, -1, true},
                                         FaultCase{"L_x_fails_as_a_whole", Role::L_x, 5, 4, false},
                                         FaultCase{"L_gives_nan", Role::L, 1, 0, true},
                                         FaultCase{"f_x_gives_nan", Role::f_x, 3, 0, false},
                                         FaultCase{"phi_x_gives_nan", Role::phi_x, 20, 0, true}),
                         [](const testing::TestParamInfo<FaultCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
