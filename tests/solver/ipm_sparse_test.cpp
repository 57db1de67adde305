// Difference Hessians with grouped directions: on a banded model they are
// the dense differences to the model's rounding, in both forms, with a
// handful of directions, even from a first point where some entries of
// the Hessian vanish; a dense model keeps the dense differences and their
// calls; a value outside the sampled pattern makes the Hessians dense for
// good, said once in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "evaluation.h"
#include "interior_point.h"
#include "support/ipm_models.h"

namespace {

using mvt::ipm::Derivatives;
using mvt::ipm::Evaluator;
using mvt::ipm::Layout;
using mvt::ipm::Role;
using mvt::ipm::TrajectoryModel;
using mvt::test::BatchModel;
using Sparsity = mvt::ipm::Evaluator::Sparsity;
using Counts = std::array<long long, mvt::ipm::role_count>;

long long of(const Counts &counts, Role role) { return counts[static_cast<std::size_t>(role)]; }

std::size_t at(int row, int col, int rows) {
  return static_cast<std::size_t>(row) +
         static_cast<std::size_t>(col) * static_cast<std::size_t>(rows);
}

// Heat passed between neighbouring nodes, the end values as controls:
// f_i = x_i + r (l_i - 2 x_i + q_i) + b x_i q_i, l_i = x_{i-1} (u_0 at the
// first node), q_i = x_{i+1} (u_1 at the last); L = 1/2 |x - 1|^2 +
// w/2 |u|^2 + s sum_{j < N-3} x_j^2 x_{j+3}; phi = 1/2 |x|^2.  f_x is
// tridiagonal, f's Hessians couple x_i and x_{i+1}, L's x_j and x_{j+3}
// with 2 s x_j, which vanishes at x = 0.  far_dynamics adds e x_{N-1} to f_0, far_cost
// e x_0 sum_j x_j to L: couplings that a pattern sampled without them
// leaves out.
struct BandedModel : TrajectoryModel {
  explicit BandedModel(int states) : n(states) {}
  int n;
  double r = 0.3, b = 0.2, w = 0.1, s = 0.05, e = 0.01;
  bool far_dynamics = false;
  bool far_cost = false;

  int evaluate(Role role, const double *u, const double *x, int /*k*/, double *out) override {
    const auto left = [&](int i) { return i == 0 ? u[0] : x[i - 1]; };
    const auto right = [&](int i) { return i == n - 1 ? u[1] : x[i + 1]; };
    double sum = 0.0;
    for (int j = 0; j < n; ++j) {
      sum += x[j];
    }
    switch (role) {
      case Role::f:
        for (int i = 0; i < n; ++i) {
          out[i] = x[i] + r * (left(i) - 2 * x[i] + right(i)) + b * x[i] * right(i);
        }
        out[0] += far_dynamics ? e * x[n - 1] : 0.0;
        return 0;
      case Role::f_u:
        std::fill(out, out + static_cast<std::ptrdiff_t>(2) * n, 0.0);
        out[at(0, 0, n)] = r;
        out[at(n - 1, 1, n)] = r + b * x[n - 1];
        return 0;
      case Role::f_x:
        std::fill(out, out + static_cast<std::ptrdiff_t>(n) * n, 0.0);
        for (int i = 0; i < n; ++i) {
          out[at(i, i, n)] = 1 - 2 * r + b * right(i);
          if (i > 0) {
            out[at(i, i - 1, n)] = r;
          }
          if (i < n - 1) {
            out[at(i, i + 1, n)] = r + b * x[i];
          }
        }
        out[at(0, n - 1, n)] += far_dynamics ? e : 0.0;
        return 0;
      case Role::L: {
        double cost = w / 2 * (u[0] * u[0] + u[1] * u[1]);
        for (int j = 0; j < n; ++j) {
          cost += (x[j] - 1) * (x[j] - 1) / 2 + (j < n - 3 ? s * x[j] * x[j] * x[j + 3] : 0.0);
        }
        out[0] = cost + (far_cost ? e * x[0] * sum : 0.0);
        return 0;
      }
      case Role::L_u:
        out[0] = w * u[0];
        out[1] = w * u[1];
        return 0;
      case Role::L_x:
        for (int j = 0; j < n; ++j) {
          out[j] = (x[j] - 1) + (j < n - 3 ? 2 * s * x[j] * x[j + 3] : 0.0) +
                   (j >= 3 ? s * x[j - 3] * x[j - 3] : 0.0);
          if (far_cost) {
            out[j] += j == 0 ? e * (sum + x[0]) : e * x[0];
          }
        }
        return 0;
      case Role::phi:
        out[0] = 0.0;
        for (int j = 0; j < n; ++j) {
          out[0] += x[j] * x[j] / 2;
        }
        return 0;
      case Role::phi_x:
        std::copy(x, x + n, out);
        return 0;
    }
    return 1;
  }
};

constexpr int states = 30;
constexpr int controls = 2;
constexpr int steps = 6;
constexpr int unknowns = states + controls;
const Layout layout{states, controls, steps};
const std::vector<double> x0(states, 0.0);

std::vector<double> uniform_values(std::size_t size, double low, double high, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(low, high);
  std::vector<double> values(size);
  for (double &value : values) {
    value = uniform(generator);
  }
  return values;
}

// The stage Hessians of all steps, one after the other.
struct Blocks {
  std::vector<double> values =
      std::vector<double>(static_cast<std::size_t>(unknowns) * unknowns * steps, -1.0);
  std::vector<double *> pointers() {
    std::vector<double *> p;
    p.reserve(steps);
    for (int k = 0; k < steps; ++k) {
      p.push_back(values.data() + static_cast<std::size_t>(unknowns) * unknowns * k);
    }
    return p;
  }
};

// The dense differences of stage_hessian, step by step.
Blocks dense_hessians(TrajectoryModel &model, const std::vector<double> &v,
                      const std::vector<double> &lambda) {
  Evaluator dense(model, layout, x0);
  Derivatives d;
  dense.derivatives(v.data(), d);
  Blocks blocks;
  std::vector<double *> p = blocks.pointers();
  for (int k = 0; k < steps; ++k) {
    dense.stage_hessian(v.data(), k, d, lambda.data() + static_cast<std::size_t>(states) * k,
                        p[static_cast<std::size_t>(k)]);
  }
  return blocks;
}

// Evaluator::hessians at v, from the derivatives there.
Blocks grouped_hessians(Evaluator &evaluator, const std::vector<double> &v,
                        const std::vector<double> &lambda) {
  Derivatives d;
  evaluator.derivatives(v.data(), d);
  Blocks blocks;
  evaluator.hessians(v.data(), d, lambda.data(), blocks.pointers());
  return blocks;
}

double largest(const std::vector<double> &values) {
  double most = 0.0;
  for (const double value : values) {
    most = std::max(most, std::fabs(value));
  }
  return most;
}

// A grouped entry (g_i(z + sum_G h_j e_j) - g_i(z)) / h_o and the dense
// one (g_i(z + h_o e_o) - g_i(z)) / h_o share g_i(z), and g_i = L_z +
// f_z' lambda depends on none of the other unknowns of the group G: their
// exact values are equal, and the model's roundings of g_i at the two
// points differ by a few units of its last place.  The bound: 4 eps
// max(1, |g|) over the least increment sqrt(eps) (max(1, |z|) = 1 here),
// |g| at most max |L_z| + N max |f_z| max |lambda|.
double rounding_bound(TrajectoryModel &model, const std::vector<double> &v,
                      const std::vector<double> &lambda) {
  Evaluator evaluator(model, layout, x0);
  Derivatives d;
  evaluator.derivatives(v.data(), d);
  const double g = std::max(largest(d.l_u), largest(d.l_x)) +
                   states * std::max(largest(d.f_u), largest(d.f_x)) * largest(lambda);
  const double eps = std::numeric_limits<double>::epsilon();
  return 4 * eps * std::fmax(1.0, g) / std::sqrt(eps);
}

TEST(GroupedHessians, AreTheDenseDifferencesInBothFormsWithAFewDirections) {
  BandedModel model(states);
  // The pattern is chosen at the first point of a solve from u = 0, x = 0,
  // where L's off-diagonal second derivatives vanish; then used at
  // another point, where they do not.
  const std::vector<double> first(static_cast<std::size_t>(layout.size()), 0.0);
  const std::vector<double> v = uniform_values(first.size(), 0.2, 1.0, 3);
  const std::vector<double> lambda =
      uniform_values(static_cast<std::size_t>(states) * steps, -2.0, 2.0, 5);
  BatchModel per_step(model, false);
  BatchModel twin(model, true);
  Evaluator one(per_step, layout, x0);
  Evaluator all(twin, layout, x0);
  EXPECT_EQ(one.sparsity(), Sparsity::unchosen);
  grouped_hessians(one, first, lambda);
  grouped_hessians(all, first, lambda);
  ASSERT_EQ(one.sparsity(), Sparsity::grouped);
  ASSERT_EQ(all.sparsity(), Sparsity::grouped);
  EXPECT_EQ(one.calls(), all.calls());

  const Counts one_before = per_step.steps;
  const Counts all_before = twin.batches;
  const Blocks a = grouped_hessians(one, v, lambda);
  const Blocks b = grouped_hessians(all, v, lambda);
  EXPECT_EQ(one.sparsity(), Sparsity::grouped);
  EXPECT_EQ(all.sparsity(), Sparsity::grouped);
  EXPECT_EQ(b.values, a.values);
  EXPECT_EQ(one.calls(), all.calls());

  const Blocks expected = dense_hessians(model, v, lambda);
  const double bound = rounding_bound(model, v, lambda);
  double gap = 0.0;
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    gap = std::max(gap, std::fabs(a.values[i] - expected.values[i]));
  }
  EXPECT_LE(gap, bound);
  // At step 2, (x_3, x_4) is b lambda_3 (f_3's) and (x_3, x_6) is 2 s x_3
  // (L's, 0 at the first point): forward differences, to 1e-6.
  const std::size_t block = static_cast<std::size_t>(unknowns) * unknowns;
  const double x_3 = v[static_cast<std::size_t>(layout.x(2) + 3)];
  const double lambda_3 = lambda[static_cast<std::size_t>(2) * states + 3];
  EXPECT_NEAR(a.values[block * 2 + at(controls + 3, controls + 4, unknowns)], model.b * lambda_3,
              1e-6);
  EXPECT_NEAR(a.values[block * 2 + at(controls + 3, controls + 6, unknowns)], 2 * model.s * x_3,
              1e-6);
  EXPECT_GT(x_3, 0.1);

  // The directions: row x_3 holds x_0..x_6 (f_2, f_3, f_4 and L couple
  // them), which no two columns of a group share, so no colouring has
  // fewer than 7 groups; the greedy one has at most 15 (a column shares
  // rows with x_{j-6}..x_{j+6} and the two controls), below the 32
  // unknowns.
  const int directions = all.hessian_directions();
  EXPECT_GE(directions, 7);
  EXPECT_LE(directions, 15);
  // The batched form: one call of L_u, f_u, L_x and f_x per group in a
  // Hessian pass and one each for the derivatives; the per-step form, the
  // same steps.
  for (const Role role : {Role::L_u, Role::f_u, Role::L_x, Role::f_x}) {
    EXPECT_EQ(of(twin.batches, role) - of(all_before, role), 1 + directions)
        << mvt::ipm::role_name(role);
  }
  EXPECT_EQ(of(per_step.steps, Role::f_x) - of(one_before, Role::f_x),
            (steps - 1) * (1 + directions));
  EXPECT_EQ(per_step.steps, twin.steps);
}

// A stage as large, but with dense f_x and L: nothing is sampled, and the
// Hessians and calls are those of the dense differences, bit for bit.
TEST(GroupedHessians, LeaveADenseModelAsItWas) {
  const int n = 16;
  const int c = 1;
  const int t = 5;
  mvt::test::LinearQuadratic model;
  model.n = n;
  model.c = c;
  model.a = uniform_values(static_cast<std::size_t>(n) * n, -0.5, 0.5, 11);
  model.b = uniform_values(n, -1.0, 1.0, 12);
  model.r = {1.0};
  model.q = uniform_values(static_cast<std::size_t>(n) * n, -0.5, 0.5, 13);
  model.p.assign(static_cast<std::size_t>(n) * n, 0.0);
  model.p_linear.assign(n, 0.0);
  const Layout l{n, c, t};
  const std::vector<double> start(n, 0.0);
  const std::vector<double> v = uniform_values(static_cast<std::size_t>(l.size()), -1.0, 1.0, 14);
  const std::vector<double> lambda = uniform_values(static_cast<std::size_t>(n) * t, -1, 1, 15);
  const std::size_t block = static_cast<std::size_t>(n + c) * (n + c);
  for (const bool vectorized : {false, true}) {
    BatchModel counted(model, vectorized);
    BatchModel reference(model, vectorized);
    Evaluator evaluator(counted, l, start);
    Evaluator dense(reference, l, start);
    Derivatives d;
    Derivatives d_dense;
    std::vector<double> got(block * t, -1.0);
    std::vector<double> expected(block * t, -1.0);
    std::vector<double *> blocks;
    std::vector<double *> expected_blocks;
    for (int k = 0; k < t; ++k) {
      blocks.push_back(got.data() + block * k);
      expected_blocks.push_back(expected.data() + block * k);
    }
    for (int pass = 0; pass < 2; ++pass) {
      evaluator.derivatives(v.data(), d);
      evaluator.hessians(v.data(), d, lambda.data(), blocks);
      dense.derivatives(v.data(), d_dense);
      if (vectorized) {
        dense.stage_hessians(v.data(), d_dense, lambda.data(), expected_blocks);
      } else {
        for (int k = 0; k < t; ++k) {
          dense.stage_hessian(v.data(), k, d_dense, lambda.data() + static_cast<std::size_t>(n) * k,
                              expected_blocks[static_cast<std::size_t>(k)]);
        }
      }
      EXPECT_EQ(evaluator.sparsity(), Sparsity::dense);
      EXPECT_EQ(evaluator.hessian_directions(), n + c);
      EXPECT_EQ(got, expected);
      EXPECT_EQ(counted.steps, reference.steps);
      EXPECT_EQ(counted.batches, reference.batches);
    }
  }
}

// A coupling that the pattern left out appears after it was chosen: in
// f_x (seen in the iterate's derivatives), or in L's Hessian only (seen
// where a group's perturbation changes L_x in a row that no column of the
// group owns: x_0's row, which holds u_0 and x_0..x_3, is owned by 5
// groups of at least 7, and x_0 is coupled to every state).
struct FarCase {
  const char *name;
  bool far_dynamics;
  bool far_cost;
  bool vectorized;
  const char *role;
  const char *says;
};

void PrintTo(const FarCase &c, std::ostream *os) { *os << c.name; }

class FallbackTest : public testing::TestWithParam<FarCase> {};

TEST_P(FallbackTest, TurnsDenseForGoodAndSaysSoOnce) {
  const FarCase &c = GetParam();
  BandedModel model(states);
  BatchModel form(model, c.vectorized);
  Evaluator evaluator(form, layout, x0);
  std::vector<std::string> lines;
  evaluator.set_log([&](const std::string &line) { lines.push_back(line); });
  const std::vector<double> v = uniform_values(static_cast<std::size_t>(layout.size()), 0.2, 1, 3);
  const std::vector<double> lambda =
      uniform_values(static_cast<std::size_t>(states) * steps, -2.0, 2.0, 5);
  grouped_hessians(evaluator, v, lambda);
  ASSERT_EQ(evaluator.sparsity(), Sparsity::grouped);
  EXPECT_TRUE(lines.empty());

  model.far_dynamics = c.far_dynamics;
  model.far_cost = c.far_cost;
  const std::vector<double> w = uniform_values(v.size(), 0.2, 1.0, 8);
  const Blocks got = grouped_hessians(evaluator, w, lambda);
  EXPECT_EQ(evaluator.sparsity(), Sparsity::dense);
  EXPECT_EQ(evaluator.hessian_directions(), unknowns);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NE(lines[0].find(std::string(c.role) + " "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
  // That pass's Hessians are already the dense ones, bit for bit (the
  // batched form's are the per-step ones).
  EXPECT_EQ(got.values, dense_hessians(model, w, lambda).values);
  grouped_hessians(evaluator, v, lambda);
  EXPECT_EQ(lines.size(), 1U);
  EXPECT_EQ(evaluator.sparsity(), Sparsity::dense);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackTest,
    testing::Values(FarCase{"f_x_per_step", true, false, false, "f_x", "is nonzero outside"},
                    FarCase{"f_x_vectorized", true, false, true, "f_x", "is nonzero outside"},
                    FarCase{"L_per_step", false, true, false, "L_x", "changed along unknowns"},
                    FarCase{"L_vectorized", false, true, true, "L_x", "changed along unknowns"}),
    [](const testing::TestParamInfo<FarCase> &info) { return std::string(info.param.name); });

// A whole solve with grouped Hessians, from u = 0, x = 0: the same in both
// forms, converged, without a fallback, and its Hessian passes cost a few
// directions per step (f_x per pass: one for the derivatives, the
// groups for a Hessian).
TEST(GroupedHessians, SolveABandedProblem) {
  BandedModel model(states);
  mvt::ipm::Problem p = mvt::test::open_problem(states, controls, 20, x0);
  for (int k = 1; k <= p.t; ++k) {
    p.state_upper[at(0, k, states)] = 0.6;
  }
  std::vector<mvt::ipm::Result> results;
  std::vector<std::string> lines;
  for (const bool vectorized : {false, true}) {
    BatchModel form(model, vectorized);
    mvt::ipm::Options options;
    options.log = [&](const std::string &line) { lines.push_back(line); };
    results.push_back(mvt::ipm::solve(form, p, options));
  }
  const mvt::ipm::Result &a = results[0];
  const mvt::ipm::Result &b = results[1];
  ASSERT_EQ(a.status, mvt::ipm::Status::converged) << a.message;
  EXPECT_EQ(b.u, a.u);
  EXPECT_EQ(b.x, a.x);
  EXPECT_EQ(b.iterations, a.iterations);
  EXPECT_EQ(b.calls, a.calls);
  for (const std::string &line : lines) {
    EXPECT_EQ(line.find("Difference Hessians"), std::string::npos) << line;
  }
  // The bound on the node next to u_0 is reached.
  double hottest = 0.0;
  for (int k = 1; k <= p.t; ++k) {
    hottest = std::max(hottest, a.x[at(0, k, states)]);
  }
  EXPECT_NEAR(hottest, 0.6, 1e-6);
  // Per pass of f_x: T - 1 steps; the derivatives' passes, the two sample
  // points' and the Hessians', each at most 15 directions.
  const long long f_x = a.calls[static_cast<std::size_t>(Role::f_x)];
  const long long passes = a.derivative_sweeps + 2 + 15 * a.hessian_sweeps;
  EXPECT_LE(f_x, (p.t - 1) * passes);
  EXPECT_GT(a.hessian_sweeps, 0);
}

}  // namespace

// A model whose calls fail while the solver probes it (as one that cannot
// be evaluated near the first point would): the sampling is given up, the
// solve goes on with dense differences and converges, and every failed call
// was made inside probing(true) ... probing(false), which a host's record
// of the solve's failures leaves out.
struct FailsWhenProbed : BandedModel {
  using BandedModel::BandedModel;
  bool probed = false;
  int failed_calls = 0;
  void probing(bool on) override { probed = on; }
  int evaluate(Role role, const double *u, const double *x, int k, double *out) override {
    if (probed) {
      ++failed_calls;
      return 1;
    }
    return BandedModel::evaluate(role, u, x, k, out);
  }
};

TEST(GroupedHessians, ProbesThatFailAreTheHostsToForget) {
  FailsWhenProbed model(states);
  const mvt::ipm::Problem p = mvt::test::open_problem(states, controls, 10, x0);
  const mvt::ipm::Result r = mvt::ipm::solve(model, p, mvt::ipm::Options());
  ASSERT_EQ(r.status, mvt::ipm::Status::converged) << r.message;
  EXPECT_FALSE(r.has_failure);
  EXPECT_GT(model.failed_calls, 0);
  EXPECT_FALSE(model.probed);
}
