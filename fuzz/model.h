// The model functions the fuzzer defines in the in-memory host: one per
// role, each well-behaved by default and made to misbehave on demand (wrong
// type, shape or count of values, failure, a call back into the library).
// Their sizes come from their inputs, so that one set serves every shape.
#ifndef MVT_FUZZ_MODEL_H
#define MVT_FUZZ_MODEL_H

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "memory_host.h"

namespace mvt::fuzz {

using memory_host::Function;
using memory_host::Outcome;
using memory_host::Value;

// The eight roles, in the order of mvt_setf_sc's inputs.
enum class Role { L, L_u, L_x, f, f_u, f_x, phi, phi_x };
constexpr int role_count = 8;

enum class Misbehaviour {
  none,
  fail,            // the interpreter reports an error
  no_output,       // returns without an output
  string_output,   // a string instead of a real matrix
  other_type,      // a value of another type, shape kept
  fewer_values,    // `amount` values short
  more_values,     // `amount` values more, each `special`
  special_values,  // every value `special` (NaN, infinities, zeros...)
  as_row,          // the same values as one row
  inconsistent,    // a real matrix whose shape does not match its values
  nested_call,     // calls one of the library's functions, then answers
};
constexpr int misbehaviour_count = 11;

// A call of one of the library's functions from inside a model function.
struct NestedCall {
  int index = 1;      // function index (com_.fin), maybe out of range
  int outputs = 1;    // output count asked for
  int input_set = 0;  // which inputs: see nested_inputs()
};

struct Behaviour {
  Misbehaviour kind = Misbehaviour::none;
  int amount = 1;
  double special = 0.0;
  double gain = 1.0;  // scales the model's values
  NestedCall nested;
};

// What the model answers for a role on (u, x, k), shaped as the role
// requires: 1 x 1 costs, N x 1 state gradients and dynamics, C x 1 control
// gradient, N x N and N x C Jacobians.
Value model_output(Role role, const std::vector<double> &u, const std::vector<double> &x, int k,
                   double gain);

// Runs nested calls for the model functions; set by the driver.
using NestedCaller = std::function<void(const NestedCall &)>;
void set_nested_caller(NestedCaller caller);

// While false, model functions skip their nested calls (the oracle runs
// them outside any request).
void allow_nested_calls(bool allowed);

// A host function of the role, behaving as asked.
Function model_function(Role role, const Behaviour &behaviour);

// Names of the fuzzer's model functions, and of the canonical model, which
// always behaves.
const std::array<std::string, role_count> &fuzz_names();
const std::array<std::string, role_count> &canonical_names();

}  // namespace mvt::fuzz

#endif
