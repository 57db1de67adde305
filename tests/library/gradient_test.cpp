// Cost, trajectory, scaled bound values and gradient of a nonlinear model
// with a non-symmetric state Jacobian, against values worked out in the
// test: the cost and trajectory by plain loops over the maths, the
// gradient by central finite differences of the library's own cost.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "support/calls.h"

namespace mvt::test {
namespace {

// Two suites share one fixture, which builds a nonlinear model and a problem from the Shape
// parameter. The first compares the cost, the trajectory and the scaled bound values with a
// separate computation, and the trajectories of the two requests with each other. The second moves
// one control entry at a time and compares the slope of the cost with the returned gradient. That
// comparison holds only while no bound term switches on or off within a step, so the suite also
// takes a census of its own cases.
std::string shape_name(const ::testing::TestParamInfo<Shape> &info) {
  return "N" + std::to_string(info.param.n) + "_C" + std::to_string(info.param.c) + "_T" +
         std::to_string(info.param.t);
}

// The fixture is used through two aliases, so that each suite name gets its own list of shapes
// while the setup stays the same.
class ShapeTest : public LibraryTest, public ::testing::WithParamInterface<Shape> {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    use_model(nonlinear_model(GetParam().n, GetParam().c));
    // The problem is made from model_, so the model of this shape has to be in place first.
    problem_ = make_problem(model_, GetParam().t);
  }

  // Works on a copy, so problem_ stays the base point for the next entry. The ASSERT macros need a
  // void function, so an error is recorded with EXPECT and NaN is returned when there is no output
  // to read.
  double cost_of(const Vector &cmdt) {
    Problem moved = problem_;
    moved.cmdt = cmdt;
    const CallResult result = evaluate(moved, 1);
    EXPECT_FALSE(result.error);
    return result.outputs.empty() ? NAN : result.outputs[0].values[0];
  }

  Problem problem_;
};

using ReferenceTest = ShapeTest;

TEST_P(ReferenceTest, CostAndTrajectoryMatchThePlainComputation) {
  const CallResult result = evaluate(problem_);
  ASSERT_FALSE(result.error) << result.error->message;
  ASSERT_EQ(result.outputs.size(), 3U);
  EXPECT_TRUE(close_to(result.outputs[0].values, {penalised_cost(model_, problem_)}, 1e-12));
  EXPECT_TRUE(close_to(result.outputs[2].values, simulate(model_, problem_), 1e-12));
}

TEST_P(ReferenceTest, ScaledBoundValuesAndTrajectoryMatchThePlainComputation) {
  const CallResult result = bound_values(problem_);
  ASSERT_FALSE(result.error) << result.error->message;
  ASSERT_EQ(result.outputs.size(), 2U);
  const Vector trajectory = simulate(model_, problem_);
  EXPECT_TRUE(close_to(result.outputs[0].values, scaled_bound_values(problem_, trajectory), 1e-12));
  EXPECT_TRUE(close_to(result.outputs[1].values, trajectory, 1e-12));
}

TEST_P(ReferenceTest, BothRequestsSimulateTheSameTrajectory) {
  const CallResult cost = evaluate(problem_);
  const CallResult bounds = bound_values(problem_);
  ASSERT_EQ(cost.outputs.size(), 3U);
  ASSERT_EQ(bounds.outputs.size(), 2U);
  // Bits are compared here, not a tolerance: both requests start from the same inputs and must do
  // the same arithmetic in the same order.
  EXPECT_TRUE(same_bits({cost.outputs[2]}, {bounds.outputs[1]}));
}

// Shape{2, 3, 0} has no steps, so the trajectory is the initial state alone and the cost is the
// final term alone. The finite-difference list leaves it out, having no control entry to move.
INSTANTIATE_TEST_SUITE_P(Shapes, ReferenceTest,
                         ::testing::Values(Shape{3, 2, 4}, Shape{1, 1, 3}, Shape{2, 1, 1},
                                           Shape{2, 3, 0}, Shape{4, 2, 5}),
                         shape_name);

using FiniteDifferenceTest = ShapeTest;

TEST_P(FiniteDifferenceTest, GradientIsTheDerivativeOfTheCost) {
  const CallResult result = evaluate(problem_);
  ASSERT_FALSE(result.error) << result.error->message;
  ASSERT_EQ(result.outputs.size(), 3U);
  const Vector gradient = result.outputs[1].values;
  ASSERT_EQ(gradient.size(), problem_.cmdt.size());

  Vector differences;
  for (std::size_t i = 0; i < problem_.cmdt.size(); ++i) {
    // The step grows with the entry but has a floor: an entry of 250 moves by 2.5e-3, one of 0.1
    // by 1e-5.
    const double h = 1e-5 * std::max(1.0, std::fabs(problem_.cmdt[i]));
    Vector up = problem_.cmdt;
    Vector down = problem_.cmdt;
    up[i] += h;
    down[i] -= h;
    // Dividing by up[i] - down[i] instead of 2h uses the distance really moved after rounding.
    differences.push_back((cost_of(up) - cost_of(down)) / (up[i] - down[i]));
  }
  EXPECT_TRUE(close_to(gradient, differences, 1e-6));
}

// Belongs to the same suite as the gradient test, so a shape added to the list is checked here
// too. Both counts must be positive, or one branch of the penalty gradient would go untested.
TEST_P(FiniteDifferenceTest, CaseHasActiveAndInactiveBoundsFarFromSwitching) {
  const BoundCensus counted = census(problem_, simulate(model_, problem_));
  EXPECT_GT(counted.active, 0);
  EXPECT_GT(counted.inactive, 0);
  EXPECT_GT(counted.smallest_margin, 1e-2);  // finite differences never cross a switch
}

INSTANTIATE_TEST_SUITE_P(Shapes, FiniteDifferenceTest,
                         ::testing::Values(Shape{3, 2, 4}, Shape{2, 3, 3}, Shape{1, 1, 3},
                                           Shape{2, 1, 1}, Shape{4, 2, 5}),
                         shape_name);

}  // namespace
}  // namespace mvt::test
