// The work arrays: grow-only reuse between evaluations, release by
// mvt_washup_sc, and storage the host refuses.  Results are compared bit
// for bit with those of a freshly loaded copy of the library.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "support/calls.h"

namespace mvt::test {
namespace {

// Doubles asked for each work array, in the order they are grown: the
// adjoint N(T+1), the state Jacobian N*N, the control Jacobian N*C, the
// control gradient C and the state gradient N.
std::array<std::size_t, 5> requests_of(const Shape &s) {
  const auto n = static_cast<std::size_t>(s.n);
  const auto c = static_cast<std::size_t>(s.c);
  return {n * (s.t + 1), n * n, n * c, c, n};
}

// What a grow-only store must allocate for a shape, given what it holds.
std::vector<std::size_t> allocations_for(const Shape &s, std::array<std::size_t, 5> &capacities) {
  std::vector<std::size_t> bytes;
  const std::array<std::size_t, 5> wanted = requests_of(s);
  for (std::size_t a = 0; a < wanted.size(); ++a) {
    if (wanted[a] > capacities[a]) {
      bytes.push_back(wanted[a] * sizeof(double));
      capacities[a] = wanted[a];
    }
  }
  return bytes;
}

std::vector<std::size_t> bytes_of(const CallResult &result) {
  std::vector<std::size_t> bytes;
  for (const auto &request : result.allocations) {
    bytes.push_back(request.bytes);
  }
  return bytes;
}

// Builds the problem but does not install its model. The caller must have installed the model of
// the same n and c before evaluating.
Problem problem_of(const Shape &s) { return make_problem(nonlinear_model(s.n, s.c), s.t); }

// The results of a library that has never evaluated anything before.
std::vector<Value> fresh_results(const Shape &s) {
  // This replaces the installed model and does not put the old one back, so callers install their
  // own again afterwards.
  install(nonlinear_model(s.n, s.c));
  // The copy has to live until the evaluation is done. The return value is built before this
  // object is destroyed.
  const FreshLibrary fresh;
  EXPECT_FALSE(set_names().error);
  return evaluate(problem_of(s)).outputs;
}

// When release is set the step calls wash_up and its shape is not read.
struct Step {
  bool release;
  Shape shape;
};

// The order matters, as each step meets the arrays left by those before it: a repeated shape, a
// smaller one, a longer horizon, other n and c, two releases in a row, then growth from nothing
// and a return to a large shape after a small one.
const Step sequence[] = {
    {false, {3, 2, 4}}, {false, {3, 2, 4}}, {false, {2, 1, 2}}, {false, {3, 2, 6}},
    {false, {4, 1, 6}}, {false, {1, 1, 1}}, {true, {}},         {true, {}},
    {false, {2, 2, 2}}, {false, {4, 2, 6}}, {false, {1, 3, 2}}, {false, {4, 2, 6}},
};

TEST_F(LibraryTest, WorkArraysOnlyGrowAndReuseGivesTheResultsOfAFreshLoad) {
  std::array<std::size_t, 5> capacities{};
  for (std::size_t i = 0; i < std::size(sequence); ++i) {
    const Step &step = sequence[i];
    SCOPED_TRACE("step " + std::to_string(i));
    if (step.release) {
      const CallResult released = wash_up();
      EXPECT_FALSE(released.error);
      EXPECT_TRUE(released.allocations.empty());
      capacities = {};
      continue;
    }
    const std::vector<Value> expected = fresh_results(step.shape);
    install(nonlinear_model(step.shape.n, step.shape.c));
    const CallResult result = evaluate(problem_of(step.shape));
    ASSERT_FALSE(result.error) << result.error->message;
    EXPECT_EQ(bytes_of(result), allocations_for(step.shape, capacities));
    EXPECT_TRUE(same_bits(result.outputs, expected));
  }
}

TEST_F(LibraryTest, ReleaseBeforeAnyEvaluationAndTwiceInARowIsHarmless) {
  const Problem pb = make_problem(model_, 3);
  // Computed before the fresh copy is loaded, so that the copy's first evaluation is the one that
  // follows the two releases.
  const std::vector<Value> expected = evaluate(pb).outputs;
  const FreshLibrary fresh;
  for (int release = 0; release < 2; ++release) {
    const CallResult result = wash_up();
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.outputs.empty());
  }
  ASSERT_FALSE(set_names().error);
  EXPECT_TRUE(same_bits(evaluate(pb).outputs, expected));
}

TEST_F(LibraryTest, EvaluationAfterAReleaseAllocatesAnewAndGivesTheSameResults) {
  const Shape shape{3, 2, 4};
  const Problem pb = make_problem(model_, shape.t);
  const CallResult before = evaluate(pb);
  ASSERT_FALSE(wash_up().error);

  const CallResult after = evaluate(pb);

  std::array<std::size_t, 5> nothing_held{};
  EXPECT_EQ(bytes_of(after), allocations_for(shape, nothing_held));
  EXPECT_TRUE(same_bits(after.outputs, before.outputs));
}

TEST_F(LibraryTest, BoundValuesUseNoWorkStorage) {
  EXPECT_TRUE(bound_values(make_problem(model_, 4)).allocations.empty());
}

// The count nth starts at 1 and applies to the requests of the evaluation under test.
struct RefusedAllocationCase {
  int nth;
  bool after_smaller;  // a smaller evaluation held the arrays: the refusal is of an enlargement
};

void PrintTo(const RefusedAllocationCase &rc, std::ostream *out) {
  *out << "allocation " << rc.nth << (rc.after_smaller ? " enlarging" : " from nothing");
}

class RefusedAllocationTest : public LibraryTest,
                              public ::testing::WithParamInterface<RefusedAllocationCase> {};

TEST_P(RefusedAllocationTest, RefusedStorageIsNoMoreMemoryAndTheNextEvaluationWorks) {
  const RefusedAllocationCase &rc = GetParam();
  const Shape shape{3, 2, 4};
  const Problem pb = make_problem(model_, shape.t);
  const std::vector<Value> expected = fresh_results(shape);
  install(model_);
  std::array<std::size_t, 5> capacities{};
  if (rc.after_smaller) {
    const Shape smaller{3, 2, 1};
    ASSERT_FALSE(evaluate(make_problem(model_, smaller.t)).error);
    allocations_for(smaller, capacities);
  }
  const std::vector<std::size_t> wanted = allocations_for(shape, capacities);
  ASSERT_LE(static_cast<std::size_t>(rc.nth), wanted.size());

  memory_host::refuse_allocation(rc.nth);
  const CallResult refused = evaluate(pb);

  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->message, "mvt_J_sc: No more memory.\n");
  EXPECT_TRUE(refused.outputs.empty());
  EXPECT_TRUE(refused.runs.empty()) << "the model ran before all storage was in place";
  ASSERT_EQ(refused.allocations.size(), static_cast<std::size_t>(rc.nth));
  EXPECT_FALSE(refused.allocations.back().granted);

  // Only the arrays not obtained are asked for again: the others are held.
  memory_host::clear_faults();
  const CallResult next = evaluate(pb);
  ASSERT_FALSE(next.error) << next.error->message;
  EXPECT_EQ(bytes_of(next), std::vector<std::size_t>(wanted.begin() + rc.nth - 1, wanted.end()));
  EXPECT_TRUE(same_bits(next.outputs, expected));
  EXPECT_TRUE(evaluate(pb).allocations.empty());
}

// Each of the first five requests is refused once with no arrays held. The enlarging case refuses
// the first request, when smaller arrays already exist.
INSTANTIATE_TEST_SUITE_P(
    Allocations, RefusedAllocationTest,
    ::testing::Values(RefusedAllocationCase{1, false}, RefusedAllocationCase{2, false},
                      RefusedAllocationCase{3, false}, RefusedAllocationCase{4, false},
                      RefusedAllocationCase{5, false}, RefusedAllocationCase{1, true}),
    [](const auto &info) {
      return "allocation_" + std::to_string(info.param.nth) +
             (info.param.after_smaller ? "_enlarging" : "_from_nothing");
    });

}  // namespace
}  // namespace mvt::test
