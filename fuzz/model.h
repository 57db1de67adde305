// The model functions the fuzzer defines in the in-memory host: one per
// role, each the test support's input-sized model by default, made to
// misbehave on demand (wrong type, shape or count of values, failure, a
// call back into the library).
#ifndef MVT_FUZZ_MODEL_H
#define MVT_FUZZ_MODEL_H

#include <functional>

#include "memory_host.h"
#include "roles.h"

namespace mvt::fuzz {

using memory_host::Function;
using memory_host::Outcome;
using memory_host::Value;
using test::Names;
using test::Role;
using test::role_count;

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
const Names &fuzz_names();
const Names &canonical_names();

}  // namespace mvt::fuzz

#endif
