/*
 * Builds host functions that compute a role's model values and then spoil the result as a
 * Behaviour asks. The closure from model_function checks its inputs, makes any nested call,
 * computes the true output and passes it through misbehave. The nested caller and its switch are
 * shared by these functions and read at each run, so changing them affects functions already made.
 */
#include "model.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "input_sized_model.h"

namespace mvt::fuzz {

namespace {

NestedCaller nested_caller;
bool nested_allowed = true;

Value misbehave(const Behaviour &b, Value v) {
  switch (b.kind) {
    case Misbehaviour::string_output:
      return Value::string("not a matrix");
    case Misbehaviour::other_type:
      return Value::other('b', v.rows, v.cols);
    case Misbehaviour::fewer_values: {
      // Capped because the unsigned subtraction would wrap: 3 values with an amount of 5 leave an
      // empty column.
      const std::size_t drop = std::min(v.values.size(), static_cast<std::size_t>(b.amount));
      v.values.resize(v.values.size() - drop);
      return Value::column(std::move(v.values));
    }
    case Misbehaviour::more_values:
      v.values.insert(v.values.end(), static_cast<std::size_t>(b.amount), b.special);
      return Value::column(std::move(v.values));
    case Misbehaviour::special_values:
      for (double &e : v.values) {
        e = b.special;
      }
      return v;
    case Misbehaviour::as_row:
      return Value::real(1, static_cast<int>(v.values.size()), std::move(v.values));
    // With an even amount, a 2 by 3 value claims 3 by 4, or 12 entries, but holds 6.
    case Misbehaviour::inconsistent:
      // A shape the values do not fill; a huge one has no values at all.
      return b.amount % 2 == 0 ? Value::real(v.rows + 1, v.cols + 1, std::move(v.values))
                               : Value::real(65536, 65536, {});
    // Reached by none and nested_call, which answer with the true value.
    default:
      return v;
  }
}

}  // namespace

void set_nested_caller(NestedCaller caller) { nested_caller = std::move(caller); }

void allow_nested_calls(bool allowed) { nested_allowed = allowed; }

Function model_function(Role role, const Behaviour &behaviour) {
  return [role, b = behaviour](const std::vector<Value> &inputs) {
    const std::optional<test::StepInputs> s = test::step_inputs(inputs);
    if (!s || b.kind == Misbehaviour::fail) {
      return Outcome::failure("model function failed\n");
    }
    if (b.kind == Misbehaviour::no_output) {
      return Outcome::nothing();
    }
    // Calling an empty std::function would throw, so without a caller the nested call is skipped
    // and the answer still follows.
    if (b.kind == Misbehaviour::nested_call && nested_allowed && nested_caller) {
      nested_caller(b.nested);
    }
    return Outcome::of(misbehave(b, test::model_output(role, *s->u, *s->x, s->k, b.gain)));
  };
}

const Names &fuzz_names() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const Names names = test::names_with_prefix("fz_");
  return names;
}

const Names &canonical_names() {
  static const Names names = test::names_with_prefix("ref_");
  return names;
}

}  // namespace mvt::fuzz
