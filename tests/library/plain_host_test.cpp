// The library with a host that offers only the plain gateway interface: no
// description of a model function's output, no allocation hook.  The weak
// references are null, and the library must still compute, grow, release
// and reuse its work arrays as with a full host.
#include <gtest/gtest.h>

#include "support/calls.h"

namespace mvt::test {
namespace {

using PlainHostTest = LibraryTest;

TEST_F(PlainHostTest, EvaluationsAndReleasesGiveTheValuesOfThePlainComputation) {
  for (int t : {4, 1, 6, 0, 6}) {
    SCOPED_TRACE("T = " + std::to_string(t));
    const Problem pb = make_problem(model_, t);
    const CallResult cost = evaluate(pb);
    ASSERT_FALSE(cost.error) << cost.error->message;
    ASSERT_EQ(cost.outputs.size(), 3U);
    EXPECT_TRUE(cost.allocations.empty()) << "no hook to announce them to";
    EXPECT_TRUE(close_to(cost.outputs[0].values, {penalised_cost(model_, pb)}, 1e-12));
    EXPECT_TRUE(close_to(cost.outputs[2].values, simulate(model_, pb), 1e-12));

    const CallResult bounds = bound_values(pb);
    ASSERT_FALSE(bounds.error) << bounds.error->message;
    EXPECT_TRUE(
        close_to(bounds.outputs[0].values, scaled_bound_values(pb, simulate(model_, pb)), 1e-12));
    if (t == 0) {
      ASSERT_FALSE(wash_up().error);
    }
  }
}

// Without a description of the output, the library reads the values it
// asked for from where the output starts; a larger output is fine.
TEST_F(PlainHostTest, LargerOutputsAreReadFromTheirFirstValues) {
  const Problem pb = make_problem(model_, 3);
  const CallResult expected = evaluate(pb);
  memory_host::alter_output(default_names()[static_cast<int>(Role::f)], [](const Value &v) {
    Vector padded = v.values;
    padded.resize(v.values.size() * 3, -7.0);
    return Value::real(static_cast<int>(v.values.size()), 3, padded);
  });
  const CallResult padded = evaluate(pb);
  ASSERT_FALSE(padded.error) << padded.error->message;
  EXPECT_TRUE(same_bits(padded.outputs, expected.outputs));
}

}  // namespace
}  // namespace mvt::test
