// Requests that cannot be completed: a user function that fails, a bridge
// variable the interpreter refuses, a user function that answers something
// other than the real matrix asked for, a nested call from a model
// function.  Each is reported, designates no output, and leaves the library
// ready for the next request, which gives the results of a clean run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/calls.h"

namespace mvt::test {
namespace {

using memory_host::FunctionRun;
using memory_host::Outcome;

// Relies on default_names() being ordered by the numeric value of Role, because the enumerator is
// used directly as the subscript.
const std::string &name_of(Role role) { return default_names()[static_cast<int>(role)]; }

const char *fname_of(int index) { return function_name(index); }

std::string internal_error(int index) {
  return std::string(fname_of(index)) + ": Internal error \r\n";
}

// Any index other than index_J is sent to bound_values, so a case for a third entry point would
// need its own branch here.
CallResult request(int index, const Problem &pb) {
  return index == index_J ? evaluate(pb) : bound_values(pb);
}

// Nothing of the request ran after the run that could not be completed.
void expect_abandoned_at(const CallResult &result, const std::string &function) {
  // The fatal check keeps back() below from being reached on an empty list. It leaves this helper
  // only; the calling test carries on.
  ASSERT_FALSE(result.runs.empty());
  EXPECT_EQ(result.runs.back().name, function);
  EXPECT_TRUE(result.outputs.empty());
}

// ---------------------------------------------------------------------------
// A user function that cannot be run.

enum class Trouble { fails, undefined, gives_no_output };

// One way for a user function to break off a request. nth_run takes effect only with
// Trouble::fails; the other two troubles alter the function itself, so they show on its first run.
struct EscapeCase {
  std::string name;
  int index;
  Role role;
  // Counts the runs of this function alone, from 1. In a J request f goes forward from step 0, so
  // run 3 is step 2, while L_x goes backward from step 2, so with T = 3 its run 2 is step 1.
  int nth_run;
  Trouble trouble;
};
MVT_CASE_PRINTS_ITS_NAME(EscapeCase)

std::vector<EscapeCase> escape_cases() {
  std::vector<EscapeCase> cases;
  // Room for one case per role plus the seven cases added singly below.
  cases.reserve(role_count + 7);
  for (int role = 0; role < role_count; ++role) {
    // The loop fails each role on its first run in a J request, so a role added to the enumeration
    // is covered without a new line here.
    cases.push_back({std::string("J_") + role_name(static_cast<Role>(role)) + "_fails", index_J,
                     static_cast<Role>(role), 1, Trouble::fails});
  }
  cases.push_back({"J_f_fails_at_step_2", index_J, Role::f, 3, Trouble::fails});
  cases.push_back({"J_L_x_fails_at_step_1", index_J, Role::L_x, 2, Trouble::fails});
  cases.push_back({"J_L_undefined", index_J, Role::L, 1, Trouble::undefined});
  cases.push_back({"J_phi_gives_no_output", index_J, Role::phi, 1, Trouble::gives_no_output});
  cases.push_back({"T_f_fails", index_T, Role::f, 1, Trouble::fails});
  cases.push_back({"T_f_fails_at_step_2", index_T, Role::f, 3, Trouble::fails});
  cases.push_back({"T_f_undefined", index_T, Role::f, 1, Trouble::undefined});
  return cases;
}

// Sets up the trouble for the next request. It must come after the clean reference run, which
// needs the model's functions intact.
void arm(const EscapeCase &ec) {
  const std::string &name = name_of(ec.role);
  switch (ec.trouble) {
    case Trouble::fails:
      memory_host::fail_function(name, ec.nth_run, "the user's own error\n");
      break;
    case Trouble::undefined:
      memory_host::forget_function(name);
      break;
    case Trouble::gives_no_output:
      memory_host::define_function(name, [](const auto &) { return Outcome::nothing(); });
      break;
  }
}

class EscapeTest : public LibraryTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeTest, FailedUserFunctionIsAnInternalErrorAndTheNextRequestWorks) {
  const EscapeCase &ec = GetParam();
  const Problem pb = make_problem(model_, 3);
  // The reference results are taken before anything is broken; the request after the failure is
  // compared with them bit for bit, so even a rounding difference counts.
  const CallResult clean = request(ec.index, pb);
  ASSERT_FALSE(clean.error);

  arm(ec);
  const CallResult failed = request(ec.index, pb);

  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->number, 999);
  EXPECT_EQ(failed.error->message, internal_error(ec.index));
  if (ec.trouble == Trouble::fails) {
    // Two errors are needed before indexing size() - 2: the user's own message is expected just
    // ahead of the last one recorded.
    ASSERT_GE(failed.errors.size(), 2U);
    EXPECT_EQ(failed.errors[failed.errors.size() - 2].message, "the user's own error\n");
  }
  expect_abandoned_at(failed, name_of(ec.role));
  EXPECT_FALSE(failed.runs.back().succeeded);

  // Clearing faults is paired with installing the model again, because two of the troubles removed
  // or replaced a function definition instead of injecting a fault into it.
  memory_host::clear_faults();
  install(model_);
  const CallResult next = request(ec.index, pb);
  EXPECT_FALSE(next.error);
  EXPECT_TRUE(same_bits(next.outputs, clean.outputs));
}

INSTANTIATE_TEST_SUITE_P(Functions, EscapeTest, ::testing::ValuesIn(escape_cases()),
                         [](const auto &info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A variable the interpreter refuses.

struct RefusalCase {
  const char *name;
  int index;
  int run;            // the run whose bridge variable is refused; -1: a result variable
  int variable;       // which variable of that run (or which result), from 1
  int cost_terms_in;  // cost terms (L_0..L_{T-1}, then phi) in FI by then; -1: not checked
};
MVT_CASE_PRINTS_ITS_NAME(RefusalCase)

// With N = 3, C = 2, T = 3 the runs of mvt_J_sc are f 0..2 (runs 0-2),
// L 0..2 (3-5), phi (6), phi_etat (7), L_etat 2, f_etat 2, L_etat 1,
// f_etat 1 (8-11), then f_cmd and L_cmd of steps 0..2 (12-17).
const RefusalCase refusal_cases[] = {
    {"J_result_FI", index_J, -1, 1, -1},       {"J_result_etat", index_J, -1, 3, -1},
    {"J_f_step_0_control", index_J, 0, 1, -1}, {"J_f_step_2_step_index", index_J, 2, 3, -1},
    {"J_L_step_0_state", index_J, 3, 2, 0},    {"J_L_step_1_control", index_J, 4, 1, 1},
    {"J_phi_state", index_J, 6, 1, 3},         {"J_phi_x_step_index", index_J, 7, 2, 4},
    {"J_f_x_step_2", index_J, 9, 1, 4},        {"J_L_u_step_2_step_index", index_J, 17, 3, 4},
    {"T_result_Th", index_T, -1, 1, -1},       {"T_f_step_1_state", index_T, 1, 2, -1},
};

class RefusedVariableTest : public LibraryTest,
                            public ::testing::WithParamInterface<RefusalCase> {};

// Which createvar_ of the request to refuse: the results come first, then
// each run's inputs.
int nth_variable(const RefusalCase &rc, const std::vector<FunctionRun> &clean_runs) {
  // A J request creates three result variables and a T request two, all before the first user
  // function runs.
  const int results = rc.index == index_J ? 3 : 2;
  if (rc.run < 0) {
    return rc.variable;
  }
  // Adds up the inputs of the runs before the refused one. For J_f_step_2_step_index that is 3
  // results, then 3 inputs for each of two f runs, then variable 3: the 12th creation.
  int before = results;
  for (int r = 0; r < rc.run; ++r) {
    before += clean_runs[r].input_count;
  }
  return before + rc.variable;
}

// Refuses one chosen variable and checks three things: the request stops exactly there, the cost
// summed so far is right, and a later request matches the clean one.
TEST_P(RefusedVariableTest, RefusedVariableAbandonsTheRequest) {
  const RefusalCase &rc = GetParam();
  const Problem pb = make_problem(model_, 3);
  const CallResult clean = request(rc.index, pb);
  ASSERT_FALSE(clean.error);

  // The ordinal comes from the clean run's input counts, which hold here because both requests
  // follow the same sequence up to the refusal.
  memory_host::refuse_variable(nth_variable(rc, clean.runs));
  const CallResult refused = request(rc.index, pb);

  ASSERT_TRUE(refused.error);
  ASSERT_FALSE(refused.variables.empty());
  EXPECT_FALSE(refused.variables.back().granted);
  EXPECT_TRUE(refused.outputs.empty());
  // A refused result variable means no user function may have run. Its error message is left
  // unchecked, unlike that of a refused run input.
  if (rc.run < 0) {
    EXPECT_TRUE(refused.runs.empty()) << "the core ran without its results";
  } else {
    EXPECT_EQ(refused.error->message, internal_error(rc.index));
    // The expected position depends on the input's number but not on the run, so successive runs
    // reuse the same positions. In a J request the results sit at 8 to 10, and the first input of
    // any run is at 11.
    EXPECT_EQ(refused.variables.back().position, (rc.index == index_J ? 10 : 7) + rc.variable);
    // Runs are numbered from 0, so a refusal at run 4 leaves exactly four recorded runs, 0 to 3;
    // the fifth must not start.
    EXPECT_EQ(refused.runs.size(), static_cast<std::size_t>(rc.run)) << "the request went on";
  }
  if (rc.cost_terms_in >= 0) {
    // FI holds the cost terms summed so far and nothing unwritten.
    const Vector trajectory = simulate(model_, pb);
    // Starting from zero matters for the case with no terms in: FI must already read 0 when the
    // first L is refused.
    double running = 0.0;
    // The bound stops at pb.t because phi is not a running term. With T = 3, a count of 3 sums L_0
    // to L_2.
    for (int k = 0; k < std::min(rc.cost_terms_in, pb.t); ++k) {
      running += penalised_running_cost(model_, pb, trajectory, k);
    }
    // A count above pb.t means phi is in as well, so the full cost is used: with T = 3 that is the
    // count of 4, and the loop's sum is then ignored.
    const double partial = rc.cost_terms_in > pb.t ? penalised_cost(model_, pb) : running;
    ASSERT_TRUE(memory_host::variable_at(8));
    // A tolerance is used here, not same_bits, because the expected value is recomputed by the
    // test's own model code and not by the library.
    EXPECT_TRUE(close_to(memory_host::variable_at(8)->values, {partial}, 1e-12));
  }

  memory_host::clear_faults();
  const CallResult next = request(rc.index, pb);
  EXPECT_FALSE(next.error);
  EXPECT_TRUE(same_bits(next.outputs, clean.outputs));
}

INSTANTIATE_TEST_SUITE_P(Variables, RefusedVariableTest, ::testing::ValuesIn(refusal_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// An answer that is not the real matrix asked for.

enum class Answer { a_string, a_boolean, too_few_values };

// One role answering wrongly in one of three ways. expected_count is the element count quoted in
// the size message; the type message does not use it.
struct AnswerCase {
  std::string name;
  int index;
  Role role;
  int expected_count;  // with N = 3, C = 2
  Answer answer;
};
MVT_CASE_PRINTS_ITS_NAME(AnswerCase)

std::vector<AnswerCase> answer_cases() {
  struct RoleCount {
    Role role;
    int count;
  };
  // The counts follow from N = 3 and C = 2: f_u has 3 x 2 = 6 elements, f_x has 3 x 3 = 9, and L
  // and phi are scalars.
  const RoleCount roles[] = {{Role::L, 1},   {Role::L_u, 2}, {Role::L_x, 3}, {Role::f, 3},
                             {Role::f_u, 6}, {Role::f_x, 9}, {Role::phi, 1}, {Role::phi_x, 3}};
  std::vector<AnswerCase> cases;
  for (const RoleCount &rc : roles) {
    const std::string stem = std::string("J_") + role_name(rc.role);
    cases.push_back({stem + "_string", index_J, rc.role, rc.count, Answer::a_string});
    cases.push_back({stem + "_boolean", index_J, rc.role, rc.count, Answer::a_boolean});
    cases.push_back({stem + "_too_few", index_J, rc.role, rc.count, Answer::too_few_values});
  }
  cases.push_back({"T_f_string", index_T, Role::f, 3, Answer::a_string});
  cases.push_back({"T_f_too_few", index_T, Role::f, 3, Answer::too_few_values});
  return cases;
}

// Derives the wrong answer from the right one, so that only one property is off: the boolean keeps
// the proper rows and columns, and the short answer keeps all values but the last.
Value answer_for(Answer answer, const Value &proper) {
  switch (answer) {
    case Answer::a_string:
      return Value::string("not a number");
    case Answer::a_boolean:
      return Value::other('b', proper.rows, proper.cols);
    case Answer::too_few_values:
    default: {
      Vector fewer = proper.values;
      // For the scalar roles L and phi this leaves an empty column, so a zero-length answer is
      // covered too.
      fewer.pop_back();
      return Value::column(fewer);
    }
  }
}

class WrongAnswerTest : public LibraryTest, public ::testing::WithParamInterface<AnswerCase> {};

// Type and size faults have separate messages, and both name the entry point and the user
// function. The request must also end at the function that gave the bad answer.
TEST_P(WrongAnswerTest, AnswerThatIsNotTheRealMatrixAskedForIsReported) {
  const AnswerCase &ac = GetParam();
  const Problem pb = make_problem(model_, 2);
  const CallResult clean = request(ac.index, pb);
  const Answer answer = ac.answer;
  memory_host::alter_output(name_of(ac.role),
                            [answer](const Value &proper) { return answer_for(answer, proper); });

  const CallResult result = request(ac.index, pb);

  const std::string fname = fname_of(ac.index);
  const std::string function = "\"" + name_of(ac.role) + "\"";
  // Only a short answer gets the size message; for f_x it reads "at least 9 elements expected".
  // The string and boolean cases share the type message.
  const std::string expected = ac.answer == Answer::too_few_values
                                   ? fname + ": Wrong size for output argument #1 of " + function +
                                         ": at least " + std::to_string(ac.expected_count) +
                                         " elements expected.\n"
                                   : fname + ": Wrong type for output argument #1 of " + function +
                                         ": A real matrix expected.\n";
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->message, expected);
  expect_abandoned_at(result, name_of(ac.role));

  // Clearing faults is enough here without reinstalling the model, since the function was not
  // redefined and only its output was altered.
  memory_host::clear_faults();
  EXPECT_TRUE(same_bits(request(ac.index, pb).outputs, clean.outputs));
}

INSTANTIATE_TEST_SUITE_P(Answers, WrongAnswerTest, ::testing::ValuesIn(answer_cases()),
                         [](const auto &info) { return info.param.name; });

struct ShapeChange {
  const char *name;
  Role role;
  bool as_row;  // otherwise: padded with two more columns of other values
};
MVT_CASE_PRINTS_ITS_NAME(ShapeChange)

const ShapeChange shape_changes[] = {
    {"f_as_row", Role::f, true},     {"f_x_as_row", Role::f_x, true},
    {"L_u_as_row", Role::L_u, true}, {"phi_x_as_row", Role::phi_x, true},
    {"f_padded", Role::f, false},    {"f_u_padded", Role::f_u, false},
    {"L_padded", Role::L, false},    {"phi_padded", Role::phi, false},
};

class AnswerShapeTest : public LibraryTest, public ::testing::WithParamInterface<ShapeChange> {};

// The counterpart of the too-few cases: an answer with the right leading values is accepted
// whatever its shape, and extra elements change nothing.
TEST_P(AnswerShapeTest, OnlyTheFirstValuesInColumnOrderCount) {
  const ShapeChange &sc = GetParam();
  const Problem pb = make_problem(model_, 3);
  const CallResult clean = evaluate(pb);
  const bool as_row = sc.as_row;
  memory_host::alter_output(name_of(sc.role), [as_row](const Value &proper) {
    const int count = static_cast<int>(proper.values.size());
    if (as_row) {
      // The same values in the same order, as one row. Only the dimensions differ from the proper
      // answer.
      return Value::real(1, count, proper.values);
    }
    Vector padded = proper.values;
    // Triples the length. For f the 3 proper values stay in front and six entries of 1e300 follow,
    // large enough to upset the results if one were read.
    padded.resize(3 * proper.values.size(), 1e300);
    return Value::real(count, 3, padded);
  });

  const CallResult changed = evaluate(pb);

  // The streamed text is evaluated only when the check fails, so error is not dereferenced when it
  // is empty.
  EXPECT_FALSE(changed.error) << changed.error->message;
  EXPECT_TRUE(same_bits(changed.outputs, clean.outputs));
}

INSTANTIATE_TEST_SUITE_P(Shapes, AnswerShapeTest, ::testing::ValuesIn(shape_changes),
                         [](const auto &info) { return std::string(info.param.name); });

// Infinity is a real value of the right type and size, so it is no error; it must reach the first
// output as a non-finite number.
TEST_F(LibraryTest, NonFiniteAnswersPropagateWithoutError) {
  const double inf = std::numeric_limits<double>::infinity();
  memory_host::alter_output(
      name_of(Role::f),
      [inf](const Value &proper) { return Value::column(Vector(proper.values.size(), inf)); }, 2);

  const CallResult result = evaluate(make_problem(model_, 3));

  EXPECT_FALSE(result.error) << result.error->message;
  ASSERT_EQ(result.outputs.size(), 3U);
  EXPECT_FALSE(std::isfinite(result.outputs[0].values[0]));
}

// ---------------------------------------------------------------------------
// A nested call.

struct NestedCase {
  const char *name;
  int outer;
  int nested;
  const char *nested_fname;
};
MVT_CASE_PRINTS_ITS_NAME(NestedCase)

const NestedCase nested_cases[] = {
    {"J_in_J", index_J, index_J, "mvt_J_sc"},
    {"T_in_J", index_J, index_T, "mvt_T_sc"},
    {"setf_in_J", index_J, index_setf, "mvt_setf_sc"},
    {"washup_in_J", index_J, index_washup, "mvt_washup_sc"},
    {"J_in_T", index_T, index_J, "mvt_J_sc"},
    {"T_in_T", index_T, index_T, "mvt_T_sc"},
    {"setf_in_T", index_T, index_setf, "mvt_setf_sc"},
    {"washup_in_T", index_T, index_washup, "mvt_washup_sc"},
};

class NestedCallTest : public LibraryTest, public ::testing::WithParamInterface<NestedCase> {};

// A user function calls back into the library in mid-request. The inner call must be turned away
// before it does any work, and the outer one must finish with its usual results.
TEST_P(NestedCallTest, NestedCallIsRefusedAndTheOuterRequestUndisturbed) {
  const NestedCase &nc = GetParam();
  const Problem pb = make_problem(model_, 3);
  const CallResult clean_cost = evaluate(pb);  // also holds the work arrays
  const CallResult clean = request(nc.outer, pb);

  // The dynamics tries the nested call on its second run, then answers.
  auto nested = std::make_shared<std::vector<CallResult>>();
  // The run counter and the collected results are shared pointers because the lambda captures by
  // value; any copy of it still updates the objects this test reads.
  auto runs = std::make_shared<int>(0);
  // A local copy lets the lambda capture the model by value; naming model_ inside it would capture
  // the fixture's this pointer instead.
  const Model model = model_;
  const int index = nc.nested;
  memory_host::define_function(name_of(Role::f), [=](const std::vector<Value> &in) {
    // The counter equals 2 only once, so the nested call is made a single time, with the outer
    // request already under way.
    if (++*runs == 2) {
      // The made-up names n1 to n8 would show up in the later check of the default names if a
      // nested call managed to store them.
      nested->push_back(memory_host::call(
          index, inputs_for(index, pb, {"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"}),
          index == 1 ? 3 : 1));
    }
    // The step index arrives as a real value in the third input, after the two vectors, and is
    // converted back for the model.
    const int k = static_cast<int>(in[2].values[0]);
    return Outcome::of(Value::column(model.f(in[0].values, in[1].values, k)));
  });

  const CallResult outer = request(nc.outer, pb);

  // Proves that the nested call really took place, and guards front() below.
  ASSERT_EQ(nested->size(), 1U);
  const CallResult &refused = nested->front();
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->number, 999);
  // The message opens with the name of the nested entry point, not the outer one, so T called
  // within J reports mvt_T_sc.
  EXPECT_EQ(refused.error->message,
            std::string(nc.nested_fname) +
                ": Cannot run while mvt_J_sc or mvt_T_sc is evaluating the model.\n");
  EXPECT_TRUE(refused.outputs.empty());
  // No variables and no runs means the refusal comes before the nested request touches the
  // interpreter.
  EXPECT_TRUE(refused.variables.empty());
  EXPECT_TRUE(refused.runs.empty());

  EXPECT_FALSE(outer.error) << outer.error->message;
  EXPECT_TRUE(same_bits(outer.outputs, clean.outputs));
  expect_default_names_kept();
  // Replaces the counting version of f before the last evaluation.
  install(model_);
  const CallResult after = evaluate(pb);
  // The evaluation at the start already obtained the work arrays for this problem, so a new
  // allocation here would mean that the nested call, washup above all, had freed them.
  EXPECT_TRUE(after.allocations.empty()) << "the work arrays were released";
  EXPECT_TRUE(same_bits(after.outputs, clean_cost.outputs));
}

INSTANTIATE_TEST_SUITE_P(Calls, NestedCallTest, ::testing::ValuesIn(nested_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mvt::test
