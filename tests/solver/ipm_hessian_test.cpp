// The choice of the second derivatives: the rule that chooses between
// differences and BFGS updates from measured costs, the watch that says
// when BFGS updates make no progress, and solves of the cart-pole (on
// which BFGS updates stall) that hand over to differences from the iterate
// reached, one run numbered on; the automatic mode's choice, which as the
// mode of a second solve repeats the first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "hessian_choice.h"
#include "interior_point.h"
#include "support/ipm_models.h"

namespace {

using mvt::ipm::BfgsWatch;
using mvt::ipm::HessianCosts;
using mvt::ipm::HessianMode;
using mvt::ipm::Iteration;
using mvt::ipm::Options;
using mvt::ipm::Result;
using mvt::ipm::Status;

TEST(HessianModeNames, EachModeIsFoundByItsName) {
  for (const HessianMode mode : {HessianMode::differences, HessianMode::stage_bfgs,
                                 HessianMode::bfgs_then_differences, HessianMode::automatic}) {
    HessianMode found =
        mode == HessianMode::differences ? HessianMode::automatic : HessianMode::differences;
    ASSERT_TRUE(mvt::ipm::hessian_mode_from_name(mvt::ipm::hessian_mode_name(mode), &found));
    EXPECT_EQ(found, mode) << mvt::ipm::hessian_mode_name(mode);
  }
  HessianMode untouched = HessianMode::stage_bfgs;
  EXPECT_FALSE(mvt::ipm::hessian_mode_from_name("exact", &untouched));
  EXPECT_FALSE(mvt::ipm::hessian_mode_from_name("bfgs ", &untouched));
  EXPECT_EQ(untouched, HessianMode::stage_bfgs);
}

// values, derivatives, factorisation (seconds), N + C, and the mode: a
// difference Hessian costs N + C passes of derivatives, the rest of an
// iteration values + derivatives + factorisation; differences while the
// first costs at most (2 - 1) times the second.
struct ChoiceCase {
  const char *name;
  HessianCosts costs;
  HessianMode mode;
};

class ChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceTest, WeighsTheDifferenceHessianAgainstTheRestOfAnIteration) {
  EXPECT_EQ(mvt::ipm::choose_hessian(GetParam().costs), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(
    Costs, ChoiceTest,
    testing::Values(
        // 3 x 1 against 1 + 1 + 1: equal, differences.
        ChoiceCase{"equal", {1.0, 1.0, 1.0, 3}, HessianMode::differences},
        // 4 x 1 against 3.
        ChoiceCase{"hessian_dearer", {1.0, 1.0, 1.0, 4}, HessianMode::bfgs_then_differences},
        // Scilab functions: a pass of values half one of derivatives, the
        // factorisation negligible; 3 x 2e-3 against 1e-3 + 2e-3 + 1e-5.
        ChoiceCase{"dear_calls", {1e-3, 2e-3, 1e-5, 3}, HessianMode::bfgs_then_differences},
        // 52 states and controls, a factorisation of 40 derivative passes:
        // 52 against 40.5 + 1 + 0.5.
        ChoiceCase{"many_states", {0.5, 1.0, 40.0, 52}, HessianMode::bfgs_then_differences},
        // The same with a factorisation of 60: 52 against 61.5.
        ChoiceCase{"dear_factorisation", {0.5, 1.0, 60.0, 52}, HessianMode::differences},
        // Nothing measured (a solve that ended at its first point).
        ChoiceCase{"nothing", {0.0, 0.0, 0.0, 3}, HessianMode::differences}),
    [](const testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

// A history for the watch: iterations 1..rows, mu and the larger of the
// primal and dual infeasibility of each; the iteration after which the
// watch says that BFGS updates stall, and the words of its reason.
struct WatchCase {
  const char *name;
  int rows;
  double (*mu)(int iteration);
  double (*error)(int iteration);
  int stalls_at;
  const char *reason;
};

class WatchTest : public testing::TestWithParam<WatchCase> {};

TEST_P(WatchTest, SaysWhenTheUpdatesMakeNoProgress) {
  const WatchCase &c = GetParam();
  BfgsWatch watch;
  int stalled = 0;
  std::string reason;
  for (int i = 1; i <= c.rows && stalled == 0; ++i) {
    Iteration row;
    row.iteration = i;
    row.mu = c.mu(i);
    row.primal = c.error(i);
    row.dual = c.error(i) / 3.0;
    reason = watch.stalls(row);
    if (!reason.empty()) {
      stalled = i;
    }
  }
  EXPECT_EQ(stalled, c.stalls_at);
  EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
}

double mu_fixed(int /*iteration*/) { return 0.1; }
double mu_every_ten(int iteration) { return std::pow(0.2, iteration / 10); }
double flat(int /*iteration*/) { return 1.0; }
double halving(int iteration) { return std::pow(0.45, iteration); }
// 0.6 a row: below half its least value every second row.
double slow(int iteration) { return std::pow(0.6, iteration); }
double halving_then_flat(int iteration) { return std::pow(0.45, std::fmin(iteration, 10)); }

INSTANTIATE_TEST_SUITE_P(
    Histories, WatchTest,
    testing::Values(
        // The first row is the reference; 20 rows more without progress.
        WatchCase{"flat", 300, mu_fixed, flat, 21, "no progress in 20 iterations"},
        WatchCase{"halving", 300, mu_fixed, halving, 200, "not converged in 200 iterations"},
        WatchCase{"slow", 300, mu_fixed, slow, 200, "not converged in 200 iterations"},
        // mu falls at 10, 20, ...: progress, though the error stays.
        WatchCase{"mu_falling", 300, mu_every_ten, flat, 200, "not converged in 200 iterations"},
        // Progress up to row 10, then 20 rows without.
        WatchCase{"stalling", 300, mu_fixed, halving_then_flat, 30, "no progress in 20"}),
    [](const testing::TestParamInfo<WatchCase> &info) { return std::string(info.param.name); });

Result solve_cart_pole(HessianMode mode, int max_iterations, std::vector<int> *seen = nullptr) {
  mvt::test::CartPole model;
  Options options;
  options.hessian = mode;
  options.max_iterations = max_iterations;
  if (seen != nullptr) {
    options.monitor = [seen](const Iteration &row, const std::vector<double> &,
                             const std::vector<double> &) {
      seen->push_back(row.iteration);
      return false;
    };
  }
  return mvt::ipm::solve(model, mvt::test::cart_pole_problem(), options);
}

TEST(CartPole, BfgsUpdatesAloneDoNotConverge) {
  const Result r = solve_cart_pole(HessianMode::stage_bfgs, 300);
  EXPECT_EQ(r.status, Status::iteration_limit) << r.message;
  EXPECT_EQ(r.hessian, HessianMode::stage_bfgs);
  EXPECT_EQ(r.hessian_switch, 0);
  EXPECT_EQ(r.hessian_sweeps, 0);
}

TEST(CartPole, DifferencesTakeOverWhereBfgsUpdatesStallAndTheSolveConverges) {
  const Result exact = solve_cart_pole(HessianMode::differences, 3000);
  ASSERT_EQ(exact.status, Status::converged) << exact.message;
  EXPECT_EQ(exact.hessian, HessianMode::differences);
  EXPECT_EQ(exact.hessian_switch, 0);

  std::vector<int> seen;
  const Result r = solve_cart_pole(HessianMode::bfgs_then_differences, 3000, &seen);
  ASSERT_EQ(r.status, Status::converged) << r.message;
  EXPECT_EQ(r.hessian, HessianMode::bfgs_then_differences);
  EXPECT_NEAR(r.objective, exact.objective, 1e-6 * std::fabs(exact.objective));
  EXPECT_LE(r.primal, Options().tol);
  // One run: the history and the monitor number every iteration once,
  // from the first point on, across the switch.
  ASSERT_EQ(r.history.size(), static_cast<std::size_t>(r.iterations) + 1);
  for (std::size_t i = 0; i < r.history.size(); ++i) {
    EXPECT_EQ(r.history[i].iteration, static_cast<int>(i));
    EXPECT_FALSE(r.history[i].restoration);
  }
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(r.iterations));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], static_cast<int>(i) + 1);
  }
  // The switch: after the first row where the BFGS iterations stall (the
  // watch on the history), not from the start; its 20 rows before held mu.
  BfgsWatch watch;
  int stalled = 0;
  for (std::size_t i = 1; i < r.history.size() && stalled == 0; ++i) {
    if (!watch.stalls(r.history[i]).empty()) {
      stalled = r.history[i].iteration;
    }
  }
  ASSERT_GT(stalled, 20);
  EXPECT_EQ(r.hessian_switch, stalled + 1);
  const auto at = [&r](int iteration) { return r.history[static_cast<std::size_t>(iteration)]; };
  for (int i = stalled - 19; i <= stalled; ++i) {
    EXPECT_EQ(at(i).mu, at(stalled - 20).mu) << "iteration " << i;
  }
  // Difference Hessians from the switch on only: one a Newton step, and
  // perhaps one more for the curvature test at the end.
  const long long steps = r.iterations - r.hessian_switch + 1;
  EXPECT_GE(r.hessian_sweeps, steps);
  EXPECT_LE(r.hessian_sweeps, steps + 1);
  EXPECT_LT(r.iterations, 3 * exact.iterations);
}

TEST(CartPole, TheAutomaticChoiceRepeatsTheSolve) {
  const Result r = solve_cart_pole(HessianMode::automatic, 3000);
  ASSERT_EQ(r.status, Status::converged) << r.message;
  EXPECT_TRUE(r.hessian == HessianMode::differences ||
              r.hessian == HessianMode::bfgs_then_differences)
      << mvt::ipm::hessian_mode_name(r.hessian);
  EXPECT_EQ(r.hessian_costs.directions, 5);
  EXPECT_GT(r.hessian_costs.values, 0.0);
  EXPECT_GT(r.hessian_costs.derivatives, 0.0);
  EXPECT_GT(r.hessian_costs.factorisation, 0.0);
  EXPECT_EQ(mvt::ipm::choose_hessian(r.hessian_costs), r.hessian);

  const Result again = solve_cart_pole(r.hessian, 3000);
  EXPECT_EQ(again.hessian, r.hessian);
  EXPECT_EQ(again.hessian_switch, r.hessian_switch);
  EXPECT_EQ(again.iterations, r.iterations);
  EXPECT_EQ(again.objective, r.objective);
  EXPECT_EQ(again.u, r.u);
  EXPECT_EQ(again.hessian_sweeps, r.hessian_sweeps);
  EXPECT_EQ(again.calls, r.calls);
  // The modes set explicitly measure nothing.
  EXPECT_EQ(again.hessian_costs.factorisation, 0.0);
}

}  // namespace
