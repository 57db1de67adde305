// The work arrays: grow-only reuse between evaluations, release by
// mvt_washup_sc, and storage the host refuses.  Results are compared bit
// for bit with those of a freshly loaded copy of the library.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/calls.h"

namespace mvt::test {
namespace {

// WorkArrays stands beside the library as a model of what it should hold: grow(shape) returns the
// requests expected for an evaluation and remembers them, and release() forgets them. The tests
// put the library and this model through the same steps and compare the byte counts in order, so
// the two must be kept in step. Values are compared with those of a fresh library, which would
// reveal old contents leaking out of reused arrays.
std::vector<std::size_t> bytes_of(const std::vector<memory_host::AllocationRequest> &requests) {
  std::vector<std::size_t> bytes;
  bytes.reserve(requests.size());
  for (const auto &request : requests) {
    bytes.push_back(request.bytes);
  }
  return bytes;
}

Problem problem_of(const Shape &s) { return make_problem(nonlinear_model(s.n, s.c), s.t); }

// The results of a library that has never evaluated anything before.
std::vector<Value> fresh_results(const Shape &s) {
  install(nonlinear_model(s.n, s.c));
  const FreshLibrary fresh;
  // A fresh library has no names, so they are registered before it can evaluate. It lives only
  // until the return; after that the caller's library, with the arrays it holds, is in use again.
  EXPECT_FALSE(set_names().error);
  return evaluate(problem_of(s)).outputs;
}

// When release is true the shape is not read.
struct Step {
  bool release;
  Shape shape;
};

// The second {3, 2, 4} must request nothing, and {2, 1, 2} then runs in arrays larger than it
// needs. Later shapes grow in one size while shrinking in another. Two releases in a row are
// followed by growth from nothing, and the last {4, 2, 6} returns to a size already held.
const Step sequence[] = {
    {false, {3, 2, 4}}, {false, {3, 2, 4}}, {false, {2, 1, 2}}, {false, {3, 2, 6}},
    {false, {4, 1, 6}}, {false, {1, 1, 1}}, {true, {}},         {true, {}},
    {false, {2, 2, 2}}, {false, {4, 2, 6}}, {false, {1, 3, 2}}, {false, {4, 2, 6}},
};

TEST_F(LibraryTest, WorkArraysOnlyGrowAndReuseGivesTheResultsOfAFreshLoad) {
  WorkArrays arrays;
  for (std::size_t i = 0; i < std::size(sequence); ++i) {
    const Step &step = sequence[i];
    SCOPED_TRACE("step " + std::to_string(i));
    if (step.release) {
      const CallResult released = wash_up();
      EXPECT_FALSE(released.error);
      EXPECT_TRUE(released.allocations.empty());
      // The model must forget its sizes too, or the next step would expect too few requests.
      arrays.release();
      continue;
    }
    // Computed on a separate copy, so the arrays of the library under test keep the sizes left by
    // the previous steps.
    const std::vector<Value> expected = fresh_results(step.shape);
    install(nonlinear_model(step.shape.n, step.shape.c));
    const CallResult result = evaluate(problem_of(step.shape));
    ASSERT_FALSE(result.error) << result.error->message;
    // An evaluation that fits in the arrays already held gives two empty lists here.
    EXPECT_EQ(bytes_of(result.allocations), bytes_of(arrays.grow(step.shape)));
    EXPECT_TRUE(same_bits(result.outputs, expected));
  }
}

TEST_F(LibraryTest, ReleaseBeforeAnyEvaluationAndTwiceInARowIsHarmless) {
  const Problem pb = make_problem(model_, 3);
  const std::vector<Value> expected = evaluate(pb).outputs;
  const FreshLibrary fresh;
  for (int release = 0; release < 2; ++release) {
    const CallResult result = wash_up();
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.outputs.empty());
  }
  // The fresh copy was released twice before it had names or arrays; only now does it get what an
  // evaluation needs.
  ASSERT_FALSE(set_names().error);
  EXPECT_TRUE(same_bits(evaluate(pb).outputs, expected));
}

TEST_F(LibraryTest, EvaluationAfterAReleaseAllocatesAnewAndGivesTheSameResults) {
  const Shape shape{3, 2, 4};
  const Problem pb = make_problem(model_, shape.t);
  const CallResult before = evaluate(pb);
  ASSERT_FALSE(wash_up().error);

  const CallResult after = evaluate(pb);

  // An empty model expects the full list of requests, so this fails if the release kept even one
  // array.
  WorkArrays nothing_held;
  EXPECT_EQ(bytes_of(after.allocations), bytes_of(nothing_held.grow(shape)));
  EXPECT_TRUE(same_bits(after.outputs, before.outputs));
}

TEST_F(LibraryTest, BoundValuesUseNoWorkStorage) {
  EXPECT_TRUE(bound_values(make_problem(model_, 4)).allocations.empty());
}

// nth counts requests from 1 within the evaluation that is refused.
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
  WorkArrays arrays;
  if (rc.after_smaller) {
    const Shape smaller{3, 2, 1};
    ASSERT_FALSE(evaluate(make_problem(model_, smaller.t)).error);
    // The model follows the smaller evaluation as well, so that wanted below lists only the
    // enlargements from T = 1 to T = 4.
    arrays.grow(smaller);
  }
  const std::vector<std::size_t> wanted = bytes_of(arrays.grow(shape));
  // If fewer requests were expected, the refusal would never be reached and the evaluation would
  // succeed.
  ASSERT_LE(static_cast<std::size_t>(rc.nth), wanted.size());

  memory_host::refuse_allocation(rc.nth);
  const CallResult refused = evaluate(pb);

  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->message, "mvt_J_sc: No more memory.\n");
  EXPECT_TRUE(refused.outputs.empty());
  EXPECT_TRUE(refused.runs.empty()) << "the model ran before all storage was in place";
  // Requests stop at the refused one: with nth = 3, two are granted and the third is the last
  // recorded.
  ASSERT_EQ(refused.allocations.size(), static_cast<std::size_t>(rc.nth));
  EXPECT_FALSE(refused.allocations.back().granted);

  // Only the arrays not obtained are asked for again: the others are held.
  memory_host::clear_faults();
  const CallResult next = evaluate(pb);
  ASSERT_FALSE(next.error) << next.error->message;
  // With five requests and nth = 3, the next evaluation asks for numbers 3, 4 and 5. For nth = 1
  // it asks for the whole list again.
  EXPECT_EQ(bytes_of(next.allocations),
            std::vector<std::size_t>(wanted.begin() + rc.nth - 1, wanted.end()));
  EXPECT_TRUE(same_bits(next.outputs, expected));
  // A third evaluation requests nothing, which shows that the recovery left the full set of arrays
  // in place.
  EXPECT_TRUE(evaluate(pb).allocations.empty());
}

// Five cases refuse each of the first five requests in turn from an empty start; the sixth refuses
// an enlargement while smaller arrays are held.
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
