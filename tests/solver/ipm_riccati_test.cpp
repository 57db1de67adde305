// The Riccati recursion of the interior-point solver against the same
// Newton system written out and solved densely, on small random problems:
// the same step and multipliers, and the same verdict on the inertia (the
// factorisation succeeds exactly when the reduced Hessian is positive
// definite).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "dense.h"
#include "riccati.h"
#include "support/dense_kkt.h"

namespace {

using mvt::ipm::Riccati;
using mvt::ipm::StageStep;
using mvt::ipm::StageSystem;

// The dimensions of one random system: stages 0 to t, the last with a Hessian block of order n,
// the others of order system.block(). The reduced Hessian has order c * t.
struct Shape {
  int n;
  int c;
  int t;
};

// A random system: Hessian blocks M M' + shift I (shift < 0 makes them
// indefinite), Jacobians, gradients and residuals of order one.
StageSystem random_system(const Shape &shape, double shift, unsigned seed) {
  // The seed and the order of the fills below fix every entry, so a failure reported with its seed
  // can be repeated; reordering the fills gives other systems.
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  StageSystem system;
  system.resize(shape.n, shape.c, shape.t);
  // Overwrites the entries already there and never grows the vector, so resize() must come first.
  auto fill = [&](std::vector<double> &v) {
    for (double &value : v) {
      value = uniform(generator);
    }
  };
  fill(system.gradient);
  fill(system.a);
  fill(system.b);
  fill(system.residual);
  for (int k = 0; k <= shape.t; ++k) {
    // Stage t has no controls, hence the smaller block.
    const int size = k == shape.t ? shape.n : system.block();
    std::vector<double> root(static_cast<std::size_t>(size) * size);
    fill(root);
    double *h = system.hessian_of(k);
    // root times its own transpose is symmetric and has no negative eigenvalue, so after the shift
    // no eigenvalue of the block lies below shift.
    mvt::ipm::dense::multiply(false, true, size, size, size, 1.0, root.data(), size, root.data(),
                              size, 0.0, h, size);
    for (int i = 0; i < size; ++i) {
      h[i + i * size] += shift;
    }
  }
  return system;
}

double largest_difference(const std::vector<double> &a, const std::vector<double> &b) {
  // Not an ASSERT, which cannot be used in a function that returns a value; the loop therefore
  // stops at the shorter vector.
  EXPECT_EQ(a.size(), b.size());
  double largest = 0.0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    largest = std::fmax(largest, std::fabs(a[i] - b[i]));
  }
  return largest;
}

double largest_magnitude(const std::vector<double> &a) {
  double largest = 0.0;
  for (double value : a) {
    largest = std::fmax(largest, std::fabs(value));
  }
  return largest;
}

class RiccatiTest : public testing::TestWithParam<Shape> {};

TEST_P(RiccatiTest, StepAndMultipliersAreThoseOfTheDenseSystem) {
  const Shape shape = GetParam();
  for (const double regularisation : {0.0, 0.5}) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
      // With a shift of 0.1 every block is positive definite, so the factorisation has to succeed
      // even without regularisation.
      const StageSystem system = random_system(shape, 0.1, seed);
      Riccati riccati;
      ASSERT_TRUE(riccati.factorise(system, regularisation));
      StageStep step;
      riccati.solve(system, step);
      const StageStep dense = mvt::test::dense_step(system, regularisation);
      ASSERT_FALSE(dense.du.empty()) << "singular dense system, seed " << seed;
      // Makes the tolerance relative, with a floor of 1e-10 for small solutions: largest entries
      // of 3, 4 and 2 give a scale of 10 and a tolerance of 1e-9.
      const double scale = 1.0 + largest_magnitude(dense.du) + largest_magnitude(dense.dx) +
                           largest_magnitude(dense.lambda);
      EXPECT_LE(largest_difference(step.du, dense.du), 1e-10 * scale) << "seed " << seed;
      EXPECT_LE(largest_difference(step.dx, dense.dx), 1e-10 * scale) << "seed " << seed;
      EXPECT_LE(largest_difference(step.lambda, dense.lambda), 1e-10 * scale) << "seed " << seed;
    }
  }
}

TEST_P(RiccatiTest, FactorisesExactlyWhenTheReducedHessianIsPositiveDefinite) {
  const Shape shape = GetParam();
  int definite = 0;
  int indefinite = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // Shifts from clearly indefinite to definite blocks.
    const double shift = -3.0 + 0.15 * seed;
    // The shift runs from -2.85 at seed 1 through about 0 at seed 20 to 3 at seed 40; from seed 21
    // on it is positive and the system surely definite.
    const StageSystem system = random_system(shape, shift, seed);
    std::vector<double> reduced = mvt::test::reduced_hessian(system, 0.0);
    // The reference verdict: Cholesky succeeds only on a positive definite matrix, here of order
    // 24 for the shape {2, 2, 12}.
    const bool positive = mvt::ipm::dense::cholesky(reduced.data(), shape.c * shape.t);
    Riccati riccati;
    EXPECT_EQ(riccati.factorise(system, 0.0), positive) << "seed " << seed;
    (positive ? definite : indefinite) += 1;
  }
  // Both verdicts occur, or the comparison says little.
  EXPECT_GT(definite, 0);
  // Unlike the definite count, this one depends on the random draws: a negative shift alone does
  // not make the reduced Hessian indefinite.
  EXPECT_GT(indefinite, 0);
}

TEST(RiccatiRegularisationTest, EnoughRegularisationMakesAnIndefiniteSystemFactorise) {
  const StageSystem system = random_system({3, 2, 6}, -4.0, 7);
  Riccati riccati;
  ASSERT_FALSE(riccati.factorise(system, 0.0));
  // The failing step is one of the six stages 0 to 5 that have controls.
  EXPECT_GE(riccati.failed_step(), 0);
  EXPECT_LT(riccati.failed_step(), 6);
  // The same object is used again, so a failed factorisation must not spoil the next.
  EXPECT_TRUE(riccati.factorise(system, 10.0));
}

INSTANTIATE_TEST_SUITE_P(Shapes, RiccatiTest,
                         testing::Values(Shape{1, 1, 1}, Shape{2, 1, 5}, Shape{3, 2, 4},
                                         Shape{1, 3, 6}, Shape{4, 4, 3}, Shape{2, 2, 12}),
                         [](const testing::TestParamInfo<Shape> &info) {
                           // Gives names such as N2_C1_T5; they must differ between shapes and
                           // hold only letters, digits and underscores.
                           return "N" + std::to_string(info.param.n) + "_C" +
                                  std::to_string(info.param.c) + "_T" +
                                  std::to_string(info.param.t);
                         });

}  // namespace
