// The in-memory host on its own, through a stand-in gateway written here:
// what it promises the library about positions, data positions, strings,
// function outputs, handed-back outputs, refusals and nested calls.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "memory_host.h"
#include "stack-c.h"
#include "support/calls.h"

namespace mvt::test {
namespace {

using memory_host::Outcome;

// What the stand-in gateway and entry function do, set by each test.
std::function<void()> gateway_body;
// Runs when gateway_body calls run_entry, so a test that uses it sets it inside or before its
// gateway_body. An empty std::function throws when called, and TearDown empties both bodies.
// ASSERT macros in a body return from that body alone; the test goes on.
std::function<void()> entry_body;

int stand_in_gateway() {
  gateway_body();
  return 0;
}

int stand_in_entry(char * /*fname*/) {
  entry_body();
  return 0;
}

char real_type[] = "d";
char string_type[] = "c";

// Position comes by value so that the copy has an address to pass, as the interface takes its
// integers by address. The final 1 is the length of the type string.
int get(int position, char *type, int &m, int &n, int &l) {
  return C2F(getrhsvar)(&position, type, &m, &n, &l, 1);
}

int create(int position, int rows, int cols, int &l) {
  return C2F(createvar)(&position, real_type, &rows, &cols, &l, 1);
}

// Asks the optional description service, which answers zero for an empty position; type and shape
// are thrown away.
bool described(int position) {
  char type = 0;
  int m = 0;
  int n = 0;
  return C2F(mvt_varinfo)(&position, &type, &m, &n) != 0;
}

// Runs entry_body as an entry function under the given name.
void run_entry(const char *name) {
  // The interface takes a writable char *, so the name is copied with its zero byte into a buffer
  // that outlives the call.
  std::vector<char> fname(name, name + std::strlen(name) + 1);
  // In C++ a GT takes no parameters, so a function taking char * converts to it only by a cast.
  // The caller has to convert it back before passing the name.
  sci_gateway(fname.data(), reinterpret_cast<GT>(reinterpret_cast<void (*)()>(stand_in_entry)));
}

// The host's gateway, functions and faults are process-wide, so each test starts by clearing them
// and ends by undoing its own settings.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memory_host::clear_faults();
    memory_host::forget_functions();
    memory_host::set_gateway(stand_in_gateway);
  }
  void TearDown() override {
    // One test turns recording off; the others read the recorded inputs of their runs.
    memory_host::set_run_inputs_recorded(true);
    gateway_body = nullptr;
    entry_body = nullptr;
    // Without this, later tests would still reach stand_in_gateway, whose body has just been
    // emptied.
    Library::shared().activate();
  }
};

TEST_F(HostTest, VariablesLieAfterThoseBelowAndStringsEndInAZeroByte) {
  gateway_body = [] {
    int m = 0;
    int n = 0;
    int l = 0;
    ASSERT_TRUE(get(1, real_type, m, n, l));
    EXPECT_EQ(m, 2);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(l, 1);
    // The sixth double is the last of the 2 x 3 input, stored column by column.
    EXPECT_EQ(stk(l)[5], 6.0);
    ASSERT_TRUE(get(2, string_type, m, n, l));
    EXPECT_EQ(m, 3);  // the length
    EXPECT_EQ(n, 1);
    EXPECT_EQ(l, 6 * 8 + 1);  // the byte after the six doubles of position 1
    // Four bytes are compared, so the ending zero is checked along with the three letters.
    EXPECT_EQ(std::memcmp(cstk(l), "abc", 4), 0);
    ASSERT_TRUE(create(3, 2, 2, l));
    EXPECT_EQ(l, 8);  // the string takes one double
    // Position 2 held the string at double 7, after the six doubles of position 1. Placing a
    // scalar there also drops the 2 x 2 matrix at position 3.
    ASSERT_TRUE(create(2, 1, 1, l));
    EXPECT_EQ(l, 7);  // in the place of what it replaces
    EXPECT_FALSE(described(3)) << "positions above a created one are forgotten";
    EXPECT_TRUE(described(1));
  };
  const CallResult result =
      memory_host::call(1, {Value::real(2, 3, {1, 2, 3, 4, 5, 6}), Value::string("abc")}, 1);
  EXPECT_FALSE(result.error);
}

// Both fetches fail within one run of the entry function. The host keeps the two reports in order
// and takes the name in them from run_entry, since getrhsvar is given none.
TEST_F(HostTest, WrongTypesAreReportedWithTheRunningFunctionsName) {
  gateway_body = [] {
    entry_body = [] {
      int m = 0;
      int n = 0;
      int l = 0;
      EXPECT_FALSE(get(1, string_type, m, n, l));
      EXPECT_FALSE(get(2, real_type, m, n, l));
    };
    run_entry("some_function");
  };
  const CallResult result = memory_host::call(1, {Value::scalar(1), Value::string("x")}, 1);
  ASSERT_EQ(result.errors.size(), 2U);
  EXPECT_EQ(result.errors[0].message,
            "some_function: Wrong type for input argument #1: A string expected.\n");
  EXPECT_EQ(result.errors[1].message,
            "some_function: Wrong type for input argument #2: A real matrix expected.\n");
}

// The call has three inputs and asks two outputs. A range prints as "1 to 2", while equal limits
// print as the single number; the last check passes and adds no report.
TEST_F(HostTest, CountChecksGiveTheRangeExpected) {
  gateway_body = [] {
    char fname[] = "f";
    int one = 1;
    int two = 2;
    EXPECT_FALSE(C2F(checkrhs)(fname, &one, &two, 1));  // rhs 3
    EXPECT_FALSE(C2F(checklhs)(fname, &one, &one, 1));  // lhs 2
    EXPECT_TRUE(C2F(checklhs)(fname, &one, &two, 1));
  };
  const CallResult result =
      memory_host::call(1, {Value::scalar(1), Value::scalar(2), Value::scalar(3)}, 2);
  ASSERT_EQ(result.errors.size(), 2U);
  EXPECT_EQ(result.errors[0].message, "f: Wrong number of input argument(s): 1 to 2 expected.\n");
  EXPECT_EQ(result.errors[1].message, "f: Wrong number of output argument(s): 1 expected.\n");
}

TEST_F(HostTest, FunctionOutputStartsWhereItsFirstInputStarted) {
  memory_host::define_function("grow", [](const std::vector<Value> &inputs) {
    // Nine copies of 1.5 + 2.0 = 3.5, more than the three doubles its two inputs occupy together,
    // so the output must be able to grow over both.
    Vector nine(9, inputs[0].values[0] + inputs[1].values[0]);
    return Outcome::of(Value::real(3, 3, nine));
  });
  int first_data = 0;
  gateway_body = [&first_data] {
    int l = 0;
    // Position 2 is left empty on purpose: a variable may be placed above a gap.
    ASSERT_TRUE(create(3, 2, 1, first_data));
    stk(first_data)[0] = 1.5;
    ASSERT_TRUE(create(4, 1, 1, l));
    stk(l)[0] = 2.0;
    int begin = 3;
    int outputs = 1;
    int inputs = 2;
    // The length passed below is 4, so the host must look up "grow" and not read on to the zero
    // byte.
    char name[] = "grow and more";
    ASSERT_TRUE(C2F(scistring)(&begin, name, &outputs, &inputs, 4));
    char type = 0;
    int m = 0;
    int n = 0;
    ASSERT_TRUE(C2F(mvt_varinfo)(&begin, &type, &m, &n));
    EXPECT_EQ(type, 'd');
    EXPECT_EQ(m, 3);
    EXPECT_EQ(n, 3);
    // The ninth value lies beyond the storage of both inputs, yet is still found from the data
    // position the first input had.
    EXPECT_EQ(stk(first_data)[8], 3.5);
    EXPECT_FALSE(described(4)) << "the inputs above the output are dropped";
  };
  const CallResult result = memory_host::call(1, {Value::scalar(0)}, 1);
  EXPECT_FALSE(result.error);
  ASSERT_EQ(result.runs.size(), 1U);
  EXPECT_EQ(result.runs[0].name, "grow");
  EXPECT_EQ(result.runs[0].name_length, 4U);
  EXPECT_EQ(result.runs[0].inputs[1].values, Vector{2.0});
  ASSERT_TRUE(memory_host::variable_at(3));
  EXPECT_EQ(memory_host::variable_at(3)->values, Vector(9, 3.5));
}

struct UnservedCase {
  const char *name;
  int position;
  int rows;
  int cols;
};
MVT_CASE_PRINTS_ITS_NAME(UnservedCase)

const UnservedCase unserved_cases[] = {
    {"position_0", 0, 1, 1},
    {"position_61", 61, 1, 1},
    {"negative_rows", 1, -1, 1},
    {"larger_than_the_store", 1, vsiz, 2},
    {"overflowing_int", 1, 1 << 20, 1 << 20},
};

class UnservedVariableTest : public HostTest, public ::testing::WithParamInterface<UnservedCase> {};

// Position 61 is one past intersiz. A vsiz x 2 matrix has a count that fits an int but not the
// store. The product 2^20 x 2^20 is 2^40, whose low 32 bits are zero, so a count cut to an int
// would look like an empty matrix.
TEST_P(UnservedVariableTest, VariableThatCannotBeHeldIsRefusedWithAnError) {
  const UnservedCase &uc = GetParam();
  gateway_body = [&uc] {
    int l = 0;
    EXPECT_FALSE(create(uc.position, uc.rows, uc.cols, l));
  };
  const CallResult result = memory_host::call(1, {}, 1);
  ASSERT_TRUE(result.error);
  // A refused request is still recorded, marked as not granted.
  ASSERT_EQ(result.variables.size(), 1U);
  EXPECT_FALSE(result.variables[0].granted);
}

INSTANTIATE_TEST_SUITE_P(Variables, UnservedVariableTest, ::testing::ValuesIn(unserved_cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct HandBackCase {
  // Number of outputs the caller asks for; handed is how many must come back.
  int asked;
  std::size_t handed;
};

class HandBackTest : public HostTest, public ::testing::WithParamInterface<HandBackCase> {};

// Positions 1 to 3 hold 10, 20 and 30, and lhsvar starts 3, 1, 0, 2. Asking four outputs gives 30
// and 10, as the zero in third place ends the list before the 2. Asking none still gives the
// first.
TEST_P(HandBackTest, DesignatedOutputsAreHandedBackUpToTheFirstZero) {
  gateway_body = [] {
    entry_body = [] {
      for (int k = 1; k <= 3; ++k) {
        int l = 0;
        ASSERT_TRUE(create(k, 1, 1, l));
        stk(l)[0] = 10.0 * k;
      }
      const int designated[] = {3, 1, 0, 2};
      std::copy(std::begin(designated), std::end(designated), C2F(intersci).lhsvar);
    };
    run_entry("f");
  };
  const CallResult result = memory_host::call(1, {}, GetParam().asked);
  EXPECT_FALSE(result.error);
  const std::vector<Value> designated = {Value::scalar(30.0), Value::scalar(10.0)};
  EXPECT_TRUE(same_bits(
      result.outputs,
      std::vector<Value>(designated.begin(),
                         designated.begin() + static_cast<std::ptrdiff_t>(GetParam().handed))));
}

INSTANTIATE_TEST_SUITE_P(Outputs, HandBackTest,
                         ::testing::Values(HandBackCase{0, 1}, HandBackCase{1, 1},
                                           HandBackCase{2, 2}, HandBackCase{3, 2},
                                           HandBackCase{4, 2}),
                         [](const auto &info) {
                           return "asked_" + std::to_string(info.param.asked);
                         });

// The same gateway_body serves both calls and tells them apart by depth, which each call lowers
// again before it returns.
TEST_F(HostTest, NestedCallLiesAboveTheCallerAndGivesItsFrameBack) {
  int depth = 0;
  int nested_data = 0;
  memory_host::define_function("nest", [](const std::vector<Value> &) {
    const CallResult inner = memory_host::call(2, {Value::scalar(5.0)}, 1);
    return inner.error ? Outcome::failure(inner.error->message) : Outcome::of(Value::scalar(1.0));
  });
  gateway_body = [&depth, &nested_data] {
    int m = 0;
    int n = 0;
    int l = 0;
    if (++depth == 2) {  // the nested call
      ASSERT_TRUE(get(1, real_type, m, n, l));
      nested_data = l;
      // Writes over the nested call's own input; if that shared storage with the caller, one of
      // the caller's sevens would change.
      stk(l)[0] = -1.0;
      C2F(intersci).lhsvar[0] = 1;
      --depth;
      return;
    }
    ASSERT_TRUE(create(2, 4, 1, l));
    std::fill_n(stk(l), 4, 7.0);
    C2F(intersci).lhsvar[0] = 2;
    // With no inputs, position 3 simply names where the output goes, above the matrix at position
    // 2.
    int begin = 3;
    int outputs = 1;
    int inputs = 0;
    char name[] = "nest";
    ASSERT_TRUE(C2F(scistring)(&begin, name, &outputs, &inputs, 4));
    // The nested call ran as function 2 with one output asked and set lhsvar[0] to 1. The outer
    // call must find its own index, counts and designated output again.
    EXPECT_EQ(C2F(com).fin, 1);
    EXPECT_EQ(C2F(com).rhs, 1);
    EXPECT_EQ(C2F(com).lhs, 3);
    EXPECT_EQ(C2F(intersci).lhsvar[0], 2);
    // l + 3 is the data position of the last of the caller's four doubles.
    EXPECT_GT(nested_data, l + 3) << "the nested call's data overlap the caller's";
    EXPECT_EQ(std::vector<double>(stk(l), stk(l) + 4), Vector(4, 7.0));
    EXPECT_TRUE(described(2));
    --depth;
  };
  const CallResult result = memory_host::call(1, {Value::scalar(0.0)}, 3);
  EXPECT_FALSE(result.error);
  ASSERT_TRUE(memory_host::variable_at(2));
  EXPECT_EQ(memory_host::variable_at(2)->values, Vector(4, 7.0));
}

// Unrecorded, a run's inputs take storage that later runs reuse: a run
// nested in another must not take the outer run's, and a later run must see
// its own values, not what an earlier one left.
TEST_F(HostTest, UnrecordedInputsStayTheRunsOwnAcrossNestingAndReuse) {
  memory_host::set_run_inputs_recorded(false);
  bool outer_inputs_kept = true;
  memory_host::define_function("inner", [](const std::vector<Value> &inputs) {
    return Outcome::of(Value::scalar(inputs[0].values[0] + inputs[0].values[2]));
  });
  memory_host::define_function("outer", [&outer_inputs_kept](const std::vector<Value> &inputs) {
    // A copy taken before the nested run, as the reference may point into storage which that run
    // could reuse.
    const Vector before = inputs[0].values;
    const CallResult inner = memory_host::call(2, {Value::real(1, 3, {7, 8, 9})}, 1);
    // Accumulates over both rounds of the loop below, so one damaged round is enough to fail the
    // test.
    outer_inputs_kept = outer_inputs_kept && !inner.error && inputs[0].values == before;
    return Outcome::of(Value::scalar(inputs[0].values[0] * 10 + inputs[0].values[1]));
  });
  double first_input = 0;
  int depth = 0;
  gateway_body = [&first_input, &depth] {
    int begin = 1;
    int outputs = 1;
    int inputs = 1;
    if (++depth == 2) {  // the nested call: inner on its own input
      char name[] = "inner";
      ASSERT_TRUE(C2F(scistring)(&begin, name, &outputs, &inputs, 5));
    } else {
      int l = 0;
      ASSERT_TRUE(create(2, 2, 1, l));
      stk(l)[0] = first_input;
      stk(l)[1] = 2.0;
      // The outer run takes its input from position 2, where it was just created; the nested one
      // uses position 1, its call's own input.
      begin = 2;
      char name[] = "outer";
      ASSERT_TRUE(C2F(scistring)(&begin, name, &outputs, &inputs, 5));
    }
    C2F(intersci).lhsvar[0] = begin;
    --depth;
  };
  // The results are 1 x 10 + 2 = 12 and 3 x 10 + 2 = 32; a second 12 would mean that the later run
  // saw the earlier input.
  for (const double value : {1.0, 3.0}) {
    first_input = value;
    const CallResult result = memory_host::call(1, {Value::scalar(0.0)}, 1);
    EXPECT_FALSE(result.error);
    ASSERT_TRUE(memory_host::variable_at(2));
    EXPECT_EQ(memory_host::variable_at(2)->values, Vector{value * 10 + 2.0});
    ASSERT_EQ(result.runs.size(), 2U) << "the outer run and the nested one";
    EXPECT_TRUE(result.runs[0].inputs.empty() && result.runs[1].inputs.empty());
    EXPECT_TRUE(result.runs[0].succeeded && result.runs[1].succeeded);
  }
  EXPECT_TRUE(outer_inputs_kept) << "the nested run wrote over the outer run's inputs";
}

}  // namespace
}  // namespace mvt::test
