/*
 * Wraps calls of the library's functions through the host, compares the values that come back, and
 * brings library and host to a known state around a test. A call turns a Problem or a list of
 * names into host values and returns a CallResult, whose error the fixture checks. The host and
 * the shared library are state common to the tests, so SetUp resets faults, functions and fill
 * value before it installs a model, registers names and releases the work arrays. TearDown repeats
 * only the part that frees storage.
 */
#include "support/calls.h"

#include <cmath>
#include <limits>

#include "comparison.h"

namespace mvt::memory_host {

void PrintTo(const Value &value, std::ostream *out) { *out << test::describe(value); }

void PrintTo(const Error &error, std::ostream *out) {
  *out << error.number << " \"" << error.message << "\"";
}

}  // namespace mvt::memory_host

namespace mvt::test {

CallResult evaluate(const Problem &problem, int outputs) {
  return memory_host::call(index_J, problem.j_inputs(), outputs);
}

CallResult bound_values(const Problem &problem, int outputs) {
  return memory_host::call(index_T, problem.t_inputs(), outputs);
}

CallResult set_names(const Names &names) {
  return memory_host::call(index_setf, as_strings(names), 1);
}

CallResult wash_up() { return memory_host::call(index_washup, {}, 1); }

std::vector<Value> as_strings(const Names &names) {
  std::vector<Value> strings;
  for (const std::string &name : names) {
    strings.push_back(Value::string(name));
  }
  return strings;
}

// The release function takes no inputs, so it shares the empty list of the default branch with an
// index that is none of the four.
std::vector<Value> inputs_for(int index, const Problem &pb, const Names &names) {
  switch (index) {
    case index_J:
      return pb.j_inputs();
    case index_T:
      return pb.t_inputs();
    case index_setf:
      return as_strings(names);
    default:
      return {};
  }
}

::testing::AssertionResult same_bits(const std::vector<Value> &actual,
                                     const std::vector<Value> &expected) {
  // The sizes are compared first because the loop indexes both lists by the length of actual.
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << actual.size() << " values where " << expected.size() << " were expected";
  }
  for (std::size_t j = 0; j < actual.size(); ++j) {
    if (!identical(actual[j], expected[j])) {
      return ::testing::AssertionFailure()
             << "value " << j + 1 << " is " << ::testing::PrintToString(actual[j])
             << ", expected bit for bit " << ::testing::PrintToString(expected[j]);
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult close_to(const Vector &actual, const Vector &expected, double relative) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << actual.size() << " entries where " << expected.size() << " were expected";
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // The tolerance is relative above magnitude 1 and absolute below it: with relative = 1e-9, an
    // expected 200 allows 2e-7 and an expected 0.01 allows 1e-9.
    const double tolerance = relative * std::max(1.0, std::fabs(expected[i]));
    // Written as a negated <= so that a NaN entry fails; the test with > would be false for NaN
    // and let it pass.
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
      return ::testing::AssertionFailure() << "entry " << i << " is " << actual[i] << ", expected "
                                           << expected[i] << " within " << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}

std::string registered_name(const Library &library, Role role) {
  return std::string(library.registry_entry(role));
}

bool registry_is_exported() { return Library::shared().exports_registry(); }

void expect_default_names_kept(const std::vector<Role> &roles) {
  if (!registry_is_exported()) {
    return;
  }
  for (Role role : roles) {
    EXPECT_EQ(registered_name(Library::shared(), role), default_names()[static_cast<int>(role)]);
  }
}

// Relies on the roles being numbered from 0 to role_count - 1 without gaps, as the lookup in
// default_names() does too.
void expect_default_names_kept() {
  std::vector<Role> roles;
  roles.reserve(role_count);
  for (int role = 0; role < role_count; ++role) {
    roles.push_back(static_cast<Role>(role));
  }
  expect_default_names_kept(roles);
}

void RegistryTest::SetUp() {
  if (!registry_is_exported()) {
    // The skip returns from SetUp before the base fixture installs anything. GoogleTest still runs
    // TearDown, which therefore must not depend on what SetUp did.
    GTEST_SKIP() << "this build exports no registry buffers";
  }
  LibraryTest::SetUp();
}

void LibraryTest::SetUp() {
  // Faults go first, so that one left armed cannot hit the calls below.
  memory_host::clear_faults();
  memory_host::forget_functions();
  // close_to rejects NaN, so a fill value that reaches a result compared with it fails the test.
  memory_host::set_fill_value(std::numeric_limits<double>::quiet_NaN());
  Library::shared().activate();
  install(model_);
  const CallResult names = set_names();
  ASSERT_FALSE(names.error) << names.error->message;
  const CallResult release = wash_up();
  ASSERT_FALSE(release.error) << release.error->message;
}

// Releases the work arrays too, so that no test leaves storage held for the
// next one, nor at exit.
void LibraryTest::TearDown() {
  memory_host::clear_faults();
  // Activated again in case the test switched to another Library; the release below is meant for
  // the shared one.
  Library::shared().activate();
  EXPECT_FALSE(wash_up().error);
}

void LibraryTest::use_model(const Model &model) {
  // The names registered by SetUp are not sent again; only the functions behind them change.
  model_ = model;
  install(model_);
}

}  // namespace mvt::test
