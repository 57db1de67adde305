// The four entry functions as the interpreter reaches them by index: result
// shapes, count and type errors, undersized and oversized inputs, and
// indices outside the gateway table.  A refused request creates nothing,
// runs nothing and leaves the registry and the work arrays as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "support/calls.h"

namespace mvt::test {
namespace {

using memory_host::Service;

// The recorded requests include fetches of inputs as well as creations, so a refused call may have
// a non-empty list and still have created nothing.
bool created_any(const CallResult &result) {
  return std::any_of(result.variables.begin(), result.variables.end(),
                     [](const auto &request) { return request.service == Service::createvar; });
}

// A refused request: the expected error, and nothing created, run,
// allocated or handed back.
void expect_refused(const CallResult &result, const std::string &message) {
  // Ends this helper when there is no error, before the message is read through an empty optional;
  // the calling test carries on.
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->message, message);
  EXPECT_FALSE(created_any(result));
  EXPECT_TRUE(result.runs.empty());
  EXPECT_TRUE(result.allocations.empty());
  EXPECT_TRUE(result.outputs.empty());
}

// ---------------------------------------------------------------------------
// Shapes.

class ResultShapeTest : public LibraryTest, public ::testing::WithParamInterface<Shape> {};

// C and T are the rows and columns of input 1, N the rows of input 2. For N = 2, C = 1, T = 3,
// etat is 2 x 4 and Th has 2 x 2 x 4 = 16 rows. With T = 0, grd has no columns and etat is the
// initial state alone.
TEST_P(ResultShapeTest, ResultsTakeTheirShapesFromInputsOneAndTwo) {
  const Shape s = GetParam();
  use_model(nonlinear_model(s.n, s.c));
  const Problem pb = make_problem(model_, s.t);

  const CallResult cost = evaluate(pb);
  ASSERT_EQ(cost.outputs.size(), 3U);
  EXPECT_EQ(cost.outputs[0].rows, 1);  // FI
  EXPECT_EQ(cost.outputs[0].cols, 1);
  EXPECT_EQ(cost.outputs[1].rows, s.c);  // grd, the shape of cmdt
  EXPECT_EQ(cost.outputs[1].cols, s.t);
  EXPECT_EQ(cost.outputs[2].rows, s.n);  // etat
  EXPECT_EQ(cost.outputs[2].cols, s.t + 1);

  const CallResult bounds = bound_values(pb);
  ASSERT_EQ(bounds.outputs.size(), 2U);
  EXPECT_EQ(bounds.outputs[0].rows, 2 * s.n * (s.t + 1));  // Th, one column
  EXPECT_EQ(bounds.outputs[0].cols, 1);
  EXPECT_EQ(bounds.outputs[1].rows, s.n);
  EXPECT_EQ(bounds.outputs[1].cols, s.t + 1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ResultShapeTest,
                         ::testing::Values(Shape{2, 1, 3}, Shape{3, 2, 0}, Shape{1, 4, 2}));

// N is the row count of input 2, so a 1 x 3 row means N = 1 and one value read. The 7 and 8 must
// leave no trace in the results.
TEST_F(LibraryTest, InitialStateGivenAsARowMeansOneState) {
  use_model(nonlinear_model(1, 1));
  const Problem pb = make_problem(model_, 3);
  std::vector<Value> inputs = pb.j_inputs();
  inputs[1] = Value::real(1, 3, {pb.init_etat[0], 7.0, 8.0});

  const CallResult row = memory_host::call(index_J, inputs, 3);
  const CallResult column = evaluate(pb);

  ASSERT_EQ(row.outputs.size(), 3U);
  EXPECT_EQ(row.outputs[2].rows, 1);
  EXPECT_TRUE(same_bits(row.outputs, column.outputs));
}

TEST_F(LibraryTest, ValuesBeyondThoseReadChangeNothing) {
  const Problem pb = make_problem(model_, 3);
  std::vector<Value> inputs = pb.j_inputs();
  // The index counts from 0, so this covers inputs 2 to 7. The controls are left out because their
  // column count is T. Adding v.rows values adds one column and keeps the row count, from which N
  // is taken; a 1e300 that was read would show in the results.
  for (int k = 1; k < 7; ++k) {  // every input but cmdt gets a column more
    Value &v = inputs[k];
    v.values.resize(v.values.size() + v.rows, 1e300);
    v.cols += 1;
  }
  const CallResult longer = memory_host::call(index_J, inputs, 3);
  ASSERT_FALSE(longer.error) << longer.error->message;
  EXPECT_TRUE(same_bits(longer.outputs, evaluate(pb).outputs));
}

// The results not asked for are still computed and stay in their positions, grd at 9 and etat at
// 10, above the seven inputs. They are read there after the call and compared bit for bit with a
// call that asks all three.
TEST_F(LibraryTest, FewerOutputsAskedStillComputesEveryResult) {
  const Problem pb = make_problem(model_, 3);
  const CallResult all = evaluate(pb, 3);
  ASSERT_EQ(all.outputs.size(), 3U);

  const CallResult one = evaluate(pb, 1);

  EXPECT_TRUE(same_bits(one.outputs, {all.outputs[0]}));
  ASSERT_TRUE(memory_host::variable_at(9));
  ASSERT_TRUE(memory_host::variable_at(10));
  EXPECT_TRUE(same_bits({*memory_host::variable_at(9), *memory_host::variable_at(10)},
                        {all.outputs[1], all.outputs[2]}));
}

// ---------------------------------------------------------------------------
// Counts.

struct CountCase {
  const char *name;
  // Place of the function in the gateway table, counted from 1.
  int index;
  // Number of inputs passed, and below it the number of outputs asked; one of the two is out of
  // range in each case.
  int inputs;
  int outputs;
  const char *message;
};
MVT_CASE_PRINTS_ITS_NAME(CountCase)

const CountCase count_cases[] = {
    {"J_six_inputs", index_J, 6, 1, "mvt_J_sc: Wrong number of input argument(s): 7 expected.\n"},
    {"J_eight_inputs", index_J, 8, 1, "mvt_J_sc: Wrong number of input argument(s): 7 expected.\n"},
    {"J_four_outputs", index_J, 7, 4,
     "mvt_J_sc: Wrong number of output argument(s): 0 to 3 expected.\n"},
    {"T_four_inputs", index_T, 4, 1, "mvt_T_sc: Wrong number of input argument(s): 5 expected.\n"},
    {"T_six_inputs", index_T, 6, 1, "mvt_T_sc: Wrong number of input argument(s): 5 expected.\n"},
    {"T_three_outputs", index_T, 5, 3,
     "mvt_T_sc: Wrong number of output argument(s): 0 to 2 expected.\n"},
    {"setf_seven_inputs", index_setf, 7, 1,
     "mvt_setf_sc: Wrong number of input argument(s): 8 expected.\n"},
    {"setf_two_outputs", index_setf, 8, 2,
     "mvt_setf_sc: Wrong number of output argument(s): 0 to 1 expected.\n"},
    {"washup_one_input", index_washup, 1, 1,
     "mvt_washup_sc: Wrong number of input argument(s): 0 expected.\n"},
    {"washup_two_outputs", index_washup, 0, 2,
     "mvt_washup_sc: Wrong number of output argument(s): 1 expected.\n"},
};

class CountErrorTest : public LibraryTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountErrorTest, WrongCountIsReportedAndNothingElseHappens) {
  const CountCase &cc = GetParam();
  const Problem pb = make_problem(model_, 2);
  // Makes the library hold its work arrays, so that the last check can tell whether the refused
  // call released them.
  ASSERT_FALSE(evaluate(pb).error);  // work arrays held
  std::vector<Value> inputs = inputs_for(cc.index, pb);
  // Shortens or lengthens a valid input list. Lists for setf grow by a string and the others by a
  // number, so the count is what is wrong and not the type.
  inputs.resize(cc.inputs, cc.index == index_setf ? Value::string("extra") : Value::scalar(1.0));

  const CallResult result = memory_host::call(cc.index, inputs, cc.outputs);

  expect_refused(result, cc.message);
  // Not even a fetch is recorded: the counts are checked before the first input is taken.
  EXPECT_TRUE(result.variables.empty());
  expect_default_names_kept({Role::L, Role::phi_x});
  // The same problem needs no new storage as long as the arrays are still held, so an allocation
  // here would reveal a release.
  EXPECT_TRUE(evaluate(pb).allocations.empty()) << "the work arrays were released";
}

INSTANTIATE_TEST_SUITE_P(Counts, CountErrorTest, ::testing::ValuesIn(count_cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct NegativeCountCase {
  const char *name;
  int index;
  const char *message;  // nullptr: runs normally
};
MVT_CASE_PRINTS_ITS_NAME(NegativeCountCase)

const NegativeCountCase negative_count_cases[] = {
    {"J", index_J, "mvt_J_sc: Wrong number of input argument(s): 7 expected.\n"},
    {"T", index_T, "mvt_T_sc: Wrong number of input argument(s): 5 expected.\n"},
    {"setf", index_setf, "mvt_setf_sc: Wrong number of input argument(s): 8 expected.\n"},
    {"washup", index_washup, nullptr},
};

class NegativeCountTest : public LibraryTest,
                          public ::testing::WithParamInterface<NegativeCountCase> {};

// The host is told -3 inputs, and the count check must see 0. The three functions that need inputs
// then refuse the call, while washup, which takes none, runs.
TEST_P(NegativeCountTest, NegativeInputCountReachesTheEntryFunctionAsZero) {
  const NegativeCountCase &nc = GetParam();
  const Problem pb = make_problem(model_, 2);
  ASSERT_FALSE(evaluate(pb).error);

  const CallResult result =
      memory_host::call_with_input_count(nc.index, inputs_for(nc.index, pb), -3, 1);

  ASSERT_FALSE(result.count_checks.empty());
  EXPECT_TRUE(result.count_checks[0].of_inputs);
  EXPECT_EQ(result.count_checks[0].count, 0);
  if (nc.message == nullptr) {
    EXPECT_FALSE(result.error) << result.error->message;
    // Once the arrays have been released, the same problem has to allocate again; this is how the
    // test sees that washup did its work.
    EXPECT_FALSE(evaluate(pb).allocations.empty()) << "the release did not run";
  } else {
    expect_refused(result, nc.message);
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, NegativeCountTest, ::testing::ValuesIn(negative_count_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Types.

struct TypeCase {
  std::string name;
  int index;
  // Counted from 1, as in the message; the tests subtract 1 to index the input list.
  int position;
  Value wrong;
  std::string message;
};
MVT_CASE_PRINTS_ITS_NAME(TypeCase)

std::vector<TypeCase> type_cases() {
  std::vector<TypeCase> cases;
  // Adds two cases for each position, a string and a boolean, so both a type the interface can
  // fetch and one it has no letter for here are tried in place of a real matrix.
  const auto add_reals = [&cases](const std::string &fname, int index, int count) {
    for (int k = 1; k <= count; ++k) {
      const std::string message = fname + ": Wrong type for input argument #" + std::to_string(k) +
                                  ": A real matrix expected.\n";
      cases.push_back(
          {fname + "_string_at_" + std::to_string(k), index, k, Value::string("x"), message});
      cases.push_back(
          {fname + "_boolean_at_" + std::to_string(k), index, k, Value::other('b', 1, 1), message});
    }
  };
  add_reals("mvt_J_sc", index_J, 7);
  add_reals("mvt_T_sc", index_T, 5);
  // The first, a middle and the last of the eight names. The late ones show that names already
  // fetched are not stored when a later one is refused.
  for (int k : {1, 5, 8}) {
    cases.push_back({"mvt_setf_sc_number_at_" + std::to_string(k), index_setf, k,
                     Value::scalar(5.0),
                     "mvt_setf_sc: Wrong type for input argument #" + std::to_string(k) +
                         ": A string expected.\n"});
  }
  return cases;
}

class TypeErrorTest : public LibraryTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(TypeErrorTest, WrongTypeStopsTheFetchAndChangesNothing) {
  const TypeCase &tc = GetParam();
  const Problem pb = make_problem(model_, 2);
  // These names differ from the defaults, so a registry changed by a refused call would show in
  // the final check.
  std::vector<Value> inputs = tc.index == index_setf
                                  ? as_strings({"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"})
                                  : inputs_for(tc.index, pb);
  inputs[tc.position - 1] = tc.wrong;

  const CallResult result = memory_host::call(tc.index, inputs, 1);

  expect_refused(result, tc.message);
  // Inputs are fetched in order and the first refusal ends the fetch: a wrong type at position 3
  // leaves three requests, the last of them not granted.
  ASSERT_EQ(result.variables.size(), static_cast<std::size_t>(tc.position));
  EXPECT_FALSE(result.variables.back().granted);
  expect_default_names_kept();
}

INSTANTIATE_TEST_SUITE_P(Types, TypeErrorTest, ::testing::ValuesIn(type_cases()),
                         [](const auto &info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Sizes.

struct UndersizedCase {
  std::string name;
  int index;
  int position;
  // Smallest number of values the function accepts at this position.
  int needed;  // with N = 2, C = 1, T = 3
};
MVT_CASE_PRINTS_ITS_NAME(UndersizedCase)

std::vector<UndersizedCase> undersized_cases() {
  // init_etat N, bounds N(T+1), alpha N, c 1, p 2N
  const int needed[] = {0, 0, 2, 8, 8, 2, 1, 4};
  // The table above is indexed by position, so its first two entries are unused. With N = 2 and T
  // = 3 the bounds need 2 x 4 = 8 values and the multipliers 2 x 2 = 4.
  std::vector<UndersizedCase> cases;
  for (int k = 2; k <= 7; ++k) {
    cases.push_back({"mvt_J_sc_argument_" + std::to_string(k), index_J, k, needed[k]});
  }
  // Inputs 2 to 5 mean the same to both functions, so the same needs apply.
  for (int k = 2; k <= 5; ++k) {
    cases.push_back({"mvt_T_sc_argument_" + std::to_string(k), index_T, k, needed[k]});
  }
  return cases;
}

class UndersizedInputTest : public LibraryTest,
                            public ::testing::WithParamInterface<UndersizedCase> {};

TEST_P(UndersizedInputTest, InputWithFewerValuesThanReadIsRefusedBeforeAnythingIsCreated) {
  const UndersizedCase &uc = GetParam();
  use_model(nonlinear_model(2, 1));
  std::vector<Value> inputs = inputs_for(uc.index, make_problem(model_, 3));
  Value &short_one = inputs[uc.position - 1];
  // Checks that the input was long enough before it is cut, so that the refusal can be put down to
  // the cut. The replacement has one value fewer than needed; 0.5 is acceptable for a bound, a
  // scale, a coefficient or a multiplier.
  ASSERT_GE(static_cast<int>(short_one.values.size()), uc.needed);
  // N is the row count of input 2, so input 2 can only fall short by
  // having no column.
  short_one = uc.position == 2 ? Value::real(short_one.rows, 0, {})
                               : Value::column(Vector(uc.needed - 1, 0.5));

  const CallResult result = memory_host::call(uc.index, inputs, 1);

  const std::string fname = uc.index == index_J ? "mvt_J_sc" : "mvt_T_sc";
  expect_refused(result, fname + ": Wrong size for input argument #" + std::to_string(uc.position) +
                             ": at least " + std::to_string(uc.needed) + " elements expected.\n");
}

INSTANTIATE_TEST_SUITE_P(Sizes, UndersizedInputTest, ::testing::ValuesIn(undersized_cases()),
                         [](const auto &info) { return info.param.name; });

struct OversizedCase {
  const char *name;
  int index;
  int n;
  int c;
  int t;
  const char *message;
};
MVT_CASE_PRINTS_ITS_NAME(OversizedCase)

// Sizes whose products do not fit an int; the controls are empty (C or T
// of 0) so that only the initial state holds values.
const OversizedCase oversized_cases[] = {
    {"J_trajectory", index_J, 40000, 0, 60000,
     "mvt_J_sc: Problem too large: the state trajectory would need more than 2147483647 "
     "values.\n"},
    {"J_state_jacobian", index_J, 50000, 0, 0,
     "mvt_J_sc: Problem too large: the state Jacobian would need more than 2147483647 values.\n"},
    {"J_control_jacobian", index_J, 40000, 60000, 0,
     "mvt_J_sc: Problem too large: the control Jacobian would need more than 2147483647 "
     "values.\n"},
    {"T_trajectory", index_T, 40000, 0, 60000,
     "mvt_T_sc: Problem too large: the state trajectory would need more than 2147483647 "
     "values.\n"},
    {"T_bound_values", index_T, 40000, 0, 30000,
     "mvt_T_sc: Problem too large: the scaled bound values would need more than 2147483647 "
     "values.\n"},
};

class OversizedProblemTest : public LibraryTest,
                             public ::testing::WithParamInterface<OversizedCase> {};

// The limit is 2147483647. The trajectory needs 40000 x 60001 = 2400040000 values and the state
// Jacobian 50000 x 50000 = 2500000000. In the control Jacobian case 40000 x 40000 still fits, but
// 40000 x 60000 does not. In the bound values case the trajectory fits with 40000 x 30001 =
// 1200040000, and doubling it does not.
TEST_P(OversizedProblemTest, SizesWhoseProductsOverflowAreRefused) {
  const OversizedCase &oc = GetParam();
  // Inputs 3 to 5 hold one value each, far fewer than such a problem needs. The expected message
  // is still the one about the problem's size, so the products must be checked before the lengths
  // of these inputs.
  std::vector<Value> inputs = {Value::real(oc.c, oc.t, {}), Value::column(Vector(oc.n, 0.0)),
                               Value::scalar(0.0),          Value::scalar(0.0),
                               Value::scalar(1.0),          Value::scalar(1.0),
                               Value::scalar(0.0)};
  inputs.resize(oc.index == index_J ? 7 : 5);

  expect_refused(memory_host::call(oc.index, inputs, 1), oc.message);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OversizedProblemTest, ::testing::ValuesIn(oversized_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The scaled bound values hold no Jacobian: a state too large for an N x N
// matrix is still a problem mvt_T_sc can solve.
TEST_F(LibraryTest, BoundValuesOfAStateTooLargeForItsJacobian) {
  // N x N would be 2500000000 values, but with T = 0 the bound values number 2 x 50000 x 1 =
  // 100000.
  const int n = 50000;
  const std::vector<Value> inputs = {Value::real(0, 0, {}), Value::column(Vector(n, 0.5)),
                                     Value::column(Vector(n, 0.0)), Value::column(Vector(n, 2.0)),
                                     Value::column(Vector(n, 0.5))};
  const CallResult result = memory_host::call(index_T, inputs, 2);

  ASSERT_FALSE(result.error) << result.error->message;
  ASSERT_EQ(result.outputs.size(), 2U);
  ASSERT_EQ(result.outputs[0].values.size(), static_cast<std::size_t>(2 * n));
  // The first half of Th holds (state - upper bound) / scale, here -3, and the second half, from n
  // on, (lower bound - state) / scale, here -1. These numbers are exact in binary, so plain
  // equality is enough.
  EXPECT_EQ(result.outputs[0].values[0], (0.5 - 2.0) / 0.5);
  EXPECT_EQ(result.outputs[0].values[n], (0.0 - 0.5) / 0.5);
}

// ---------------------------------------------------------------------------
// Shapes of the bounds: read N values per step, so a vector or a matrix of
// N rows; an extra row or the bounds transposed would be misread.

// The bounds of pb (N x (T+1), column-major) laid out as rows x cols,
// padded with values the core must not read.
Value laid_out(const Vector &bounds, int rows, int cols) {
  Vector values = bounds;
  // Each shape used here has room for at least the 8 values read, so this pads and does not cut. A
  // 1e300 that was read would spoil the results.
  values.resize(static_cast<std::size_t>(rows) * cols, 1e300);
  return Value::real(rows, cols, values);
}

struct BoundShapeCase {
  const char *name;
  int rows;  // with N = 2, T = 3: 8 values read
  int cols;
};
MVT_CASE_PRINTS_ITS_NAME(BoundShapeCase)

const BoundShapeCase accepted_bound_shapes[] = {
    {"column", 8, 1}, {"longer_column", 11, 1}, {"row", 1, 8},
    {"n_rows", 2, 4}, {"extra_columns", 2, 6},
};

// All of these hold 8 values or more, so the count check alone would let them through; they are
// refused because they are neither vectors nor matrices of N = 2 rows.
const BoundShapeCase refused_bound_shapes[] = {
    {"extra_row", 3, 4},
    {"transposed", 4, 2},
    {"transposed_longer", 4, 3},
    {"one_row_too_many_and_few_columns", 3, 3},
};

class BoundShapeTest : public LibraryTest {
 protected:
  // The base SetUp has to come first, and the model must be chosen before the problem, which is
  // made from model_.
  void SetUp() override {
    LibraryTest::SetUp();
    use_model(nonlinear_model(2, 1));
    pb_ = make_problem(model_, 3);
  }
  Problem pb_;
};

class AcceptedBoundShapeTest : public BoundShapeTest,
                               public ::testing::WithParamInterface<BoundShapeCase> {};

// A vector is read as one step after another, so 8 x 1, 1 x 8 and 2 x 4 hold the same bounds in
// the same order. The results must match, bit for bit, those of the usual layout.
TEST_P(AcceptedBoundShapeTest, VectorOrMatrixOfNRowsIsReadStepByStep) {
  const BoundShapeCase &bc = GetParam();
  // Both functions take the bounds as inputs 3 and 4, so one table of shapes serves for the two.
  for (const int index : {index_J, index_T}) {
    std::vector<Value> inputs = inputs_for(index, pb_);
    inputs[2] = laid_out(pb_.etatinf, bc.rows, bc.cols);
    inputs[3] = laid_out(pb_.etatsup, bc.rows, bc.cols);

    const CallResult result = memory_host::call(index, inputs, index == index_J ? 3 : 2);

    ASSERT_FALSE(result.error) << result.error->message;
    EXPECT_TRUE(same_bits(result.outputs,
                          index == index_J ? evaluate(pb_).outputs : bound_values(pb_).outputs));
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, AcceptedBoundShapeTest, ::testing::ValuesIn(accepted_bound_shapes),
                         [](const auto &info) { return std::string(info.param.name); });

class RefusedBoundShapeTest : public BoundShapeTest,
                              public ::testing::WithParamInterface<BoundShapeCase> {};

TEST_P(RefusedBoundShapeTest, OtherMatrixIsRefusedBeforeAnythingRuns) {
  const BoundShapeCase &bc = GetParam();
  for (const int index : {index_J, index_T}) {
    const std::string fname = index == index_J ? "mvt_J_sc" : "mvt_T_sc";
    // Spoils one bound at a time, so the position named in the message shows which input was found
    // wrong. The expected size is N by T + 1, here 2 by 4.
    for (const int position : {3, 4}) {
      std::vector<Value> inputs = inputs_for(index, pb_);
      inputs[position - 1] = laid_out(position == 3 ? pb_.etatinf : pb_.etatsup, bc.rows, bc.cols);

      expect_refused(memory_host::call(index, inputs, 1),
                     fname + ": Wrong size for input argument #" + std::to_string(position) +
                         ": A 2-by-4 matrix expected.\n");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, RefusedBoundShapeTest, ::testing::ValuesIn(refused_bound_shapes),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Values that cannot mean anything: refused before anything runs.

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Infinity is accepted as a bound, meaning none, but refused as a scale or as the penalty
// coefficient.
constexpr double inf = std::numeric_limits<double>::infinity();

struct WrongValueCase {
  const char *name;
  int index;
  int position;
  // Counted from 0. The last value read is entry 7 of the bounds, as 2 x 4 = 8, and entry 3 of the
  // multipliers, as 2 x 2 = 4.
  int entry;  // with N = 2, T = 3, of the values read
  double value;
  const char *message;
};
MVT_CASE_PRINTS_ITS_NAME(WrongValueCase)

const char *const J_bounds_3 =
    "mvt_J_sc: Wrong value for input argument #3: Bounds without NaN expected (-%inf or %inf for "
    "none).\n";
// The text holds a single percent sign before inf. Scierror formats its message like printf, so
// the sign must not reach it as the start of a conversion.
const char *const J_bounds_4 =
    "mvt_J_sc: Wrong value for input argument #4: Bounds without NaN expected (-%inf or %inf for "
    "none).\n";
const char *const J_scales =
    "mvt_J_sc: Wrong value for input argument #5: Positive finite scales expected.\n";
const char *const J_coefficient =
    "mvt_J_sc: Wrong value for input argument #6: A non-negative finite penalty coefficient "
    "expected.\n";
const char *const J_multipliers =
    "mvt_J_sc: Wrong value for input argument #7: Multipliers without NaN expected.\n";
const char *const T_bounds_4 =
    "mvt_T_sc: Wrong value for input argument #4: Bounds without NaN expected (-%inf or %inf for "
    "none).\n";
const char *const T_scales =
    "mvt_T_sc: Wrong value for input argument #5: Positive finite scales expected.\n";

// The cases try the first and last values read, where a loop with a wrong limit would fail. The
// coefficient -1e-300 shows that no tolerance is given below zero.
const WrongValueCase wrong_value_cases[] = {
    {"J_lower_bound_nan_first", index_J, 3, 0, nan, J_bounds_3},
    {"J_lower_bound_nan_last_read", index_J, 3, 7, nan, J_bounds_3},
    {"J_upper_bound_nan", index_J, 4, 5, nan, J_bounds_4},
    {"J_scale_zero", index_J, 5, 0, 0.0, J_scales},
    {"J_scale_negative", index_J, 5, 1, -1.0, J_scales},
    {"J_scale_nan", index_J, 5, 1, nan, J_scales},
    {"J_scale_infinite", index_J, 5, 0, inf, J_scales},
    {"J_coefficient_negative", index_J, 6, 0, -1e-300, J_coefficient},
    {"J_coefficient_nan", index_J, 6, 0, nan, J_coefficient},
    {"J_coefficient_infinite", index_J, 6, 0, inf, J_coefficient},
    {"J_coefficient_minus_infinite", index_J, 6, 0, -inf, J_coefficient},
    {"J_multiplier_nan_first", index_J, 7, 0, nan, J_multipliers},
    {"J_multiplier_nan_last_read", index_J, 7, 3, nan, J_multipliers},
    {"T_upper_bound_nan", index_T, 4, 7, nan, T_bounds_4},
    {"T_scale_zero", index_T, 5, 1, 0.0, T_scales},
    {"T_scale_nan", index_T, 5, 0, nan, T_scales},
};

class WrongValueTest : public LibraryTest, public ::testing::WithParamInterface<WrongValueCase> {};

TEST_P(WrongValueTest, ValueThatCannotMeanAnythingIsRefusedBeforeAnythingRuns) {
  const WrongValueCase &wc = GetParam();
  use_model(nonlinear_model(2, 1));
  std::vector<Value> inputs = inputs_for(wc.index, make_problem(model_, 3));
  // Changes one value of an otherwise valid problem and leaves the shapes alone, so the refusal
  // can come from this value only.
  inputs[wc.position - 1].values[wc.entry] = wc.value;

  expect_refused(memory_host::call(wc.index, inputs, 1), wc.message);
}

INSTANTIATE_TEST_SUITE_P(Values, WrongValueTest, ::testing::ValuesIn(wrong_value_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// What callers may rely on stays accepted: values beyond those read,
// infinite bounds (no bound), and NaN in the controls or the initial state,
// whose results are NaN.
TEST_F(LibraryTest, ValuesBeyondThoseReadAreNotChecked) {
  use_model(nonlinear_model(2, 1));
  const Problem pb = make_problem(model_, 3);
  std::vector<Value> inputs = pb.j_inputs();
  // These are inputs 3, 4, 5 and 7. Each becomes a column one value longer, because a matrix of N
  // rows could not hold a single extra value, whereas a vector of the bounds may be longer than
  // needed.
  for (const int k : {2, 3, 4, 6}) {  // bounds, scales, multipliers
    inputs[k].values.push_back(nan);
    inputs[k].rows = static_cast<int>(inputs[k].values.size());
    inputs[k].cols = 1;
  }
  // Adds a negative scale after the NaN, as scales are also checked for their sign.
  inputs[4].values.push_back(-1.0);
  inputs[4].rows += 1;
  // Only the first value of the coefficient is read, so the -1 and the NaN after it must not cause
  // a refusal.
  inputs[5] = Value::column({pb.penalty, -1.0, nan});

  const CallResult result = memory_host::call(index_J, inputs, 3);

  ASSERT_FALSE(result.error) << result.error->message;
  EXPECT_TRUE(same_bits(result.outputs, evaluate(pb).outputs));
}

// Compares infinite bounds with the same problem after widen_bounds, both with zero multipliers.
// Equal bits show that no infinity has entered the sums, where a product with zero or a difference
// of infinities would give NaN.
TEST_F(LibraryTest, InfiniteBoundsAreNoBounds) {
  Problem unbounded = make_problem(model_, 3);
  unbounded.etatinf.assign(unbounded.etatinf.size(), -inf);
  unbounded.etatsup.assign(unbounded.etatsup.size(), inf);
  unbounded.p.assign(unbounded.p.size(), 0.0);
  Problem wide = unbounded;
  widen_bounds(wide);

  const CallResult result = evaluate(unbounded);

  ASSERT_FALSE(result.error) << result.error->message;
  EXPECT_TRUE(same_bits(result.outputs, evaluate(wide).outputs));
}

TEST_F(LibraryTest, NanInTheControlsOrTheInitialStateGivesNanResults) {
  // The first round spoils the first control, the second the first value of the initial state.
  for (const bool in_controls : {true, false}) {
    Problem pb = make_problem(model_, 3);
    (in_controls ? pb.cmdt : pb.init_etat)[0] = nan;

    const CallResult cost = evaluate(pb);
    const CallResult bounds = bound_values(pb);

    ASSERT_FALSE(cost.error) << cost.error->message;
    ASSERT_FALSE(bounds.error) << bounds.error->message;
    EXPECT_TRUE(std::isnan(cost.outputs[0].values[0]));
    // One NaN is enough: the bound values of step 0 depend on the initial state alone and stay
    // finite when the NaN is in the controls.
    EXPECT_TRUE(std::any_of(bounds.outputs[0].values.begin(), bounds.outputs[0].values.end(),
                            [](double v) { return std::isnan(v); }));
  }
}

// ---------------------------------------------------------------------------
// Gateway table.

class FunctionIndexTest : public LibraryTest, public ::testing::WithParamInterface<int> {};

// An index that matches no row of the table must be caught before the table is read. No entry
// function runs, so no count check is recorded either, and the message carries the library's name
// in place of a function's.
TEST_P(FunctionIndexTest, IndexOutsideTheTableIsReportedAndNothingRuns) {
  const int index = GetParam();
  const CallResult result = memory_host::call(index, {Value::scalar(1.0)}, 1);

  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->number, 999);
  EXPECT_EQ(result.error->message,
            "mirvast: Unknown function index " + std::to_string(index) + ": 1 to 4 expected.\n");
  EXPECT_TRUE(result.count_checks.empty());
  EXPECT_TRUE(result.variables.empty());
  EXPECT_TRUE(result.runs.empty());
  EXPECT_TRUE(result.outputs.empty());
  // A refused index must leave the library able to serve an ordinary request.
  EXPECT_FALSE(evaluate(make_problem(model_, 2)).error) << "the next request fails";
}

// 0 and 5 lie just outside 1 to 4, where a limit wrong by one would show; -1 and 1000 lie further
// out on either side.
INSTANTIATE_TEST_SUITE_P(Indices, FunctionIndexTest, ::testing::Values(0, 5, -1, 1000));

}  // namespace
}  // namespace mvt::test
