// What the library asks of the interpreter during a request: which user
// functions run, in which order, at which variable positions, on which
// values, under which names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/calls.h"

namespace mvt::test {
namespace {

using memory_host::FunctionRun;
using memory_host::Service;
using memory_host::VariableRequest;

using Step = std::pair<std::string, double>;  // function name, step index

// The numeric value of a Role is its index in the names array. The result matches what ran only
// while the default names are registered.
const std::string &name_of(Role role) { return default_names()[static_cast<int>(role)]; }

// These two functions take the state and the step index but no control, hence two inputs where the
// others have three.
bool is_final(const std::string &name) {
  return name == name_of(Role::phi) || name == name_of(Role::phi_x);
}

// The order of one evaluation: forward simulation, running costs, final
// cost and its gradient, backward recursion from T-1 down to 1, gradient.
std::vector<Step> evaluation_order(int t) {
  std::vector<Step> order;
  // For t >= 1 the total is 6t, and for t = 0 it is the two final calls; 6t + 2 covers both.
  order.reserve(6 * static_cast<std::size_t>(t) + 2);
  for (int k = 0; k < t; ++k) {
    order.emplace_back(name_of(Role::f), k);
  }
  for (int k = 0; k < t; ++k) {
    order.emplace_back(name_of(Role::L), k);
  }
  // The final functions get t itself as step index, one past the last step that has a control.
  order.emplace_back(name_of(Role::phi), t);
  order.emplace_back(name_of(Role::phi_x), t);
  // Stops at 1 because the state at step 0 is given and no control acts on it. For t = 3 the steps
  // are 2 then 1; for t = 0 or 1 the loop does not run.
  for (int k = t - 1; k >= 1; --k) {
    order.emplace_back(name_of(Role::L_x), k);
    order.emplace_back(name_of(Role::f_x), k);
  }
  // The gradient pass goes forward again and pairs f_u with L_u at each step, so step 0 appears
  // here although the backward pass skips it.
  for (int k = 0; k < t; ++k) {
    order.emplace_back(name_of(Role::f_u), k);
    order.emplace_back(name_of(Role::L_u), k);
  }
  return order;
}

// The step index is the last input of a run, whatever the number of inputs. A run without inputs
// becomes step -1, which matches no expected step and so shows up as a difference instead of a bad
// access.
std::vector<Step> steps_of(const std::vector<FunctionRun> &runs) {
  std::vector<Step> steps;
  steps.reserve(runs.size());
  for (const FunctionRun &run : runs) {
    steps.emplace_back(run.name, run.inputs.empty() ? -1.0 : run.inputs.back().values.at(0));
  }
  return steps;
}

// Keeps the order of the requests and any repeated positions, since the tests compare the full
// sequence and not a set.
std::vector<int> positions_of(const std::vector<VariableRequest> &requests, Service service) {
  std::vector<int> positions;
  for (const VariableRequest &request : requests) {
    if (request.service == service) {
      positions.push_back(request.position);
    }
  }
  return positions;
}

// Both ends are included; a last below first gives an empty list.
std::vector<int> from_to(int first, int last) {
  std::vector<int> positions;
  for (int p = first; p <= last; ++p) {
    positions.push_back(p);
  }
  return positions;
}

class CallOrderTest : public LibraryTest, public ::testing::WithParamInterface<int> {};

TEST_P(CallOrderTest, EvaluationRunsSixFunctionsPerStepInOrder) {
  const int t = GetParam();
  const CallResult result = evaluate(make_problem(model_, t));
  ASSERT_FALSE(result.error) << result.error->message;
  // For T = 3: 3 f, 3 L, phi and phi_x, 2 * 2 backward calls and 3 * 2 gradient calls make 18. The
  // step missing from the backward pass offsets the two final calls, which is why T = 0 needs its
  // own count.
  EXPECT_EQ(result.runs.size(), t == 0 ? 2U : 6U * t);
  EXPECT_EQ(steps_of(result.runs), evaluation_order(t));
}

// With T = 0 the expected list is empty: the bound values then come from the initial state without
// running a model function.
TEST_P(CallOrderTest, BoundValuesRunTheDynamicsOncePerStep) {
  const int t = GetParam();
  const CallResult result = bound_values(make_problem(model_, t));
  ASSERT_FALSE(result.error) << result.error->message;
  std::vector<Step> expected;
  expected.reserve(t);
  for (int k = 0; k < t; ++k) {
    expected.emplace_back(name_of(Role::f), k);
  }
  EXPECT_EQ(steps_of(result.runs), expected);
}

// 0 and 1 have no backward step, and 2 is the first value that has one.
INSTANTIATE_TEST_SUITE_P(Steps, CallOrderTest, ::testing::Values(0, 1, 2, 3, 5));

// Positions are consecutive: inputs from 1 to last_input, results up to last_result, then the
// variables handed to model functions from begin_var. For mvt_J_sc that is 1 to 7, 8 to 10 and 11
// onwards.
struct PositionCase {
  const char *name;
  int index;
  int last_input;
  int last_result;
  int begin_var;
};
MVT_CASE_PRINTS_ITS_NAME(PositionCase)

const PositionCase position_cases[] = {
    {"mvt_J_sc", index_J, 7, 10, 11},
    {"mvt_T_sc", index_T, 5, 7, 8},
};

class PositionTest : public LibraryTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionTest, InputsResultsAndBridgeVariablesTakeTheirPositions) {
  const PositionCase &pc = GetParam();
  const Problem pb = make_problem(model_, 3);
  const CallResult result =
      memory_host::call(pc.index, pc.index == index_J ? pb.j_inputs() : pb.t_inputs(), 1);
  ASSERT_FALSE(result.error) << result.error->message;

  EXPECT_EQ(positions_of(result.variables, Service::getrhsvar), from_to(1, pc.last_input));
  // The result variables must be created before the first model function runs, so they lead the
  // expected list.
  std::vector<int> created = from_to(pc.last_input + 1, pc.last_result);
  for (const FunctionRun &run : result.runs) {
    EXPECT_EQ(run.first_position, pc.begin_var) << run.name;
    EXPECT_EQ(run.output_count, 1) << run.name;
    EXPECT_EQ(run.input_count, is_final(run.name) ? 2 : 3) << run.name;
    // Each run starts again at begin_var, so positions are reused and not accumulated. In mvt_J_sc
    // a run of f creates 11, 12 and 13, and a run of phi only 11 and 12.
    const std::vector<int> bridge = from_to(pc.begin_var, pc.begin_var + run.input_count - 1);
    created.insert(created.end(), bridge.begin(), bridge.end());
  }
  EXPECT_EQ(positions_of(result.variables, Service::createvar), created);
  for (const VariableRequest &request : result.variables) {
    EXPECT_EQ(request.type, 'd');
  }
  // begin_var is read from the library itself, which is possible only when its registry is
  // exported.
  if (registry_is_exported()) {
    EXPECT_EQ(Library::shared().begin_var(), pc.begin_var);
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, PositionTest, ::testing::ValuesIn(position_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Each user function receives the control and state of its step and the
// step index as a real 1 x 1.
void expect_step_inputs(const FunctionRun &run, const Problem &pb, const Vector &trajectory) {
  // The step is taken from the run itself, so this check ties the values to the claimed step; that
  // the right steps occur is left to the call order tests.
  const int k = static_cast<int>(run.inputs.back().values.at(0));
  const Value &step = run.inputs.back();
  EXPECT_TRUE(same_bits({step}, {Value::scalar(k)})) << run.name;
  // Counted from the end, the state has the same place in (control, state, step) and in (state,
  // step).
  const Value &state = run.inputs[run.inputs.size() - 2];
  EXPECT_TRUE(same_bits({state}, {Value::column(column_of(trajectory, pb.n, k))})) << run.name;
  if (run.input_count == 3) {
    EXPECT_TRUE(same_bits({run.inputs[0]}, {Value::column(column_of(pb.cmdt, pb.c, k))}))
        << run.name;
  }
}

TEST_F(LibraryTest, UserFunctionsReceiveTheControlStateAndStepOfTheirStep) {
  const Problem pb = make_problem(model_, 3);
  const CallResult result = evaluate(pb);
  ASSERT_EQ(result.outputs.size(), 3U);
  for (const FunctionRun &run : result.runs) {
    // A final function runs at step T and so reads column T, the last of the T + 1 columns of the
    // trajectory.
    expect_step_inputs(run, pb, result.outputs[2].values);
  }
  const CallResult bounds = bound_values(pb);
  ASSERT_EQ(bounds.outputs.size(), 2U);
  for (const FunctionRun &run : bounds.runs) {
    expect_step_inputs(run, pb, bounds.outputs[1].values);
  }
}

TEST_F(LibraryTest, NamesOfTwentyFourCharactersAreHandedWhole) {
  Names names;
  for (int role = 0; role < role_count; ++role) {
    // The stem has 23 characters and the role adds one digit, giving 24, the longest name an entry
    // takes. The assertion below would catch a role number of two digits.
    names[role] = "model_function_number_0" + std::to_string(role);
    ASSERT_EQ(names[role].size(), 24U);
  }
  // The host must know the functions under the new names and the library must ask for them; with
  // only one of the two calls the names would not meet.
  install(model_, names);
  ASSERT_FALSE(set_names(names).error);

  const CallResult result = evaluate(make_problem(model_, 2));

  ASSERT_FALSE(result.error) << result.error->message;
  ASSERT_EQ(result.runs.size(), 12U);
  for (const FunctionRun &run : result.runs) {
    // The length is checked apart from the text, so a count that included a terminating zero would
    // fail.
    EXPECT_EQ(run.name_length, 24U);
    EXPECT_EQ(run.name.substr(0, 22), "model_function_number_");
  }
}

struct EmptyRegistryCase {
  const char *name;
  int index;
  const char *message;
};
MVT_CASE_PRINTS_ITS_NAME(EmptyRegistryCase)

const EmptyRegistryCase empty_registry_cases[] = {
    {"mvt_J_sc", index_J, "mvt_J_sc: No model registered: call mvt_setf_sc first.\n"},
    {"mvt_T_sc", index_T, "mvt_T_sc: No model registered: call mvt_setf_sc first.\n"},
};

class EmptyRegistryTest : public LibraryTest,
                          public ::testing::WithParamInterface<EmptyRegistryCase> {};

// The fixture's own library already has names, so the test needs a fresh copy. Refusal has to come
// before any result variable is created, any storage is requested or any model function runs;
// reading the inputs first is not excluded.
TEST_P(EmptyRegistryTest, EvaluationBeforeAnyNamesIsRefusedBeforeAnythingRuns) {
  const FreshLibrary fresh;  // nothing registered yet
  const Problem pb = make_problem(model_, 2);
  const CallResult result = memory_host::call(
      GetParam().index, GetParam().index == index_J ? pb.j_inputs() : pb.t_inputs(), 1);

  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->number, 999);
  EXPECT_EQ(result.error->message, GetParam().message);
  EXPECT_TRUE(result.runs.empty());
  EXPECT_TRUE(result.allocations.empty());
  EXPECT_TRUE(result.outputs.empty());
  EXPECT_TRUE(std::none_of(result.variables.begin(), result.variables.end(),
                           [](const auto &v) { return v.service == Service::createvar; }));
}

INSTANTIATE_TEST_SUITE_P(Requests, EmptyRegistryTest, ::testing::ValuesIn(empty_registry_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mvt::test
