// The four functions as the tests call them through the host, comparisons
// of results, and the fixture every test starts from.
#ifndef MVT_TEST_CALLS_H
#define MVT_TEST_CALLS_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "memory_host.h"
#include "roles.h"
#include "support/library.h"
#include "support/model.h"
#include "support/problem.h"

namespace mvt::memory_host {
// Readable values and errors in test failure messages.
void PrintTo(const Value &value, std::ostream *out);
void PrintTo(const Error &error, std::ostream *out);
}  // namespace mvt::memory_host

// A case of a parameterised test, a struct with a name, prints as its name
// in test listings.
#define MVT_CASE_PRINTS_ITS_NAME(Case) \
  [[maybe_unused]] void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

namespace mvt::test {

using memory_host::CallResult;
using memory_host::Value;

CallResult evaluate(const Problem &problem, int outputs = 3);      // mvt_J_sc
CallResult bound_values(const Problem &problem, int outputs = 2);  // mvt_T_sc
CallResult set_names(const Names &names = default_names());        // mvt_setf_sc
CallResult wash_up();                                              // mvt_washup_sc

std::vector<Value> as_strings(const Names &names);

// The inputs a request of function index takes: the problem's seven or
// five, the names, or none.
std::vector<Value> inputs_for(int index, const Problem &pb, const Names &names = default_names());

// Bit-for-bit equality of two lists of values, NaNs included.
::testing::AssertionResult same_bits(const std::vector<Value> &actual,
                                     const std::vector<Value> &expected);

// Entry-wise |actual - expected| <= relative * max(1, |expected|).
::testing::AssertionResult close_to(const Vector &actual, const Vector &expected, double relative);

// The registry entry of a role as a string (up to its first zero byte).
std::string registered_name(const Library &library, Role role);

// Whether the library exports its registry buffers and BeginVar: the Linux
// build does, the Windows build exports routines only.
bool registry_is_exported();

// Expects the given roles' registry entries to hold the default names,
// where the registry can be read.
void expect_default_names_kept(const std::vector<Role> &roles);
void expect_default_names_kept();

// Every test starts from the shared library with the nonlinear model
// (N = 3, C = 2) installed and registered, its work arrays released and no
// fault armed.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs a model under the default names.
  void use_model(const Model &model);

  Model model_ = nonlinear_model(3, 2);
};

// Tests that read the registry or BeginVar, skipped where they are not
// exported.
class RegistryTest : public LibraryTest {
 protected:
  void SetUp() override;
};

}  // namespace mvt::test

#endif
