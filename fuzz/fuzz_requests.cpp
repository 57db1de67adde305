// libFuzzer target: sequences of requests to the four functions through the
// in-memory host, with inputs, model functions and host faults taken from
// the fuzz input.  Every request is checked, and the process aborts on the
// first broken invariant:
// - a request that succeeds designates exactly its outputs, with their
//   shapes (FI 1 x 1, grd C x T, etat N x (T+1); Th 2N(T+1) x 1);
// - a request that fails hands back nothing;
// - the registry changes only on a successful mvt_setf_sc, and then holds
//   the names given;
// - only mvt_J_sc allocates, and only when a work array must grow;
// - every outcome, values included, is the one the oracle (oracle.h) works
//   out without the library;
// - the same request run again, with another value in the host's fresh
//   variables and without nested calls, gives the same bits;
// - a nested call from a model function is refused and changes nothing;
// - after each input, a fixed request gives the bits it gave at start-up.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comparison.h"
#include "library_loader.h"
#include "memory_host.h"
#include "model.h"
#include "oracle.h"
#include "registry.h"
#include "roles.h"

namespace {

using mvt::fuzz::Behaviour;
using mvt::fuzz::Faults;
using mvt::fuzz::Functions;
using mvt::fuzz::LibraryState;
using mvt::fuzz::Misbehaviour;
using mvt::fuzz::NestedCall;
using mvt::fuzz::Prediction;
using mvt::fuzz::Role;
using mvt::fuzz::role_count;
using mvt::memory_host::AllocationRequest;
using mvt::memory_host::CallResult;
using mvt::memory_host::Value;
using mvt::test::describe;
using mvt::test::index_J;
using mvt::test::index_setf;
using mvt::test::index_T;
using mvt::test::index_washup;
using mvt::test::Names;
using mvt::test::registry_entry_size;
using mvt::test::RegistryBytes;
namespace host = mvt::memory_host;
namespace fz = mvt::fuzz;

constexpr int largest_real = 512;  // values in one generated real matrix
// The host refuses larger work arrays, as an interpreter short of memory
// would: an empty control sequence may have two billion rows, and its work
// arrays then ask for 16 GB.
constexpr std::size_t allocation_limit = std::size_t{64} << 20;
const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf_value = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------
// Failing.

std::string trail;  // the operations of the current input, for the report

[[noreturn]] void broken(const std::string &invariant) {
  std::fprintf(stderr, "\nINVARIANT BROKEN: %s\noperations: %s\n", invariant.c_str(),
               trail.c_str());
  __builtin_trap();
}

void require(bool condition, const char *invariant) {
  if (!condition) {
    broken(invariant);
  }
}

// The same, the message built only when the invariant is broken: most
// requests pass, and building it every time costs more than the checks.
template <class Message, class = decltype(std::declval<const Message &>()())>
void require(bool condition, const Message &message) {
  if (!condition) {
    broken(message());
  }
}

// ---------------------------------------------------------------------------
// The library, loaded once, and its registry as exported.

struct Library {
  std::unique_ptr<mvt::test::SharedLibrary> shared;
  std::array<const char *, role_count> registry{};
  const int *begin_var = nullptr;
};

Library &library() {
  static Library instance;
  return instance;
}

RegistryBytes registry_bytes() { return mvt::test::registry_bytes(library().registry); }

// ---------------------------------------------------------------------------
// What the fuzzer knows of the library and the host.

struct Session {
  LibraryState expected;
  Faults faults;
  Functions functions;
  std::array<Behaviour, role_count> behaviours;
  double fill = nan_value;
};

Session &session() {
  static Session instance;
  return instance;
}

void define(const std::string &name, const host::Function &function) {
  host::define_function(name, function);
  session().functions[name] = function;
}

void define_fuzz_function(int role) {
  define(fz::fuzz_names()[role],
         fz::model_function(static_cast<Role>(role), session().behaviours[role]));
}

// A name of exactly 24 characters, the longest the registry holds.
const std::string longest_name = "fz_f_name_of_24_chars_ab";
static_assert(sizeof("fz_f_name_of_24_chars_ab") == 25, "24 characters");

// Once: no operation changes or forgets these.
void define_fixed_functions() {
  for (int role = 0; role < role_count; ++role) {
    define(fz::canonical_names()[role], fz::model_function(static_cast<Role>(role), Behaviour{}));
  }
  define(longest_name, fz::model_function(Role::f, Behaviour{}));
}

// Before every input: the fuzzer's model functions defined and behaving.
void reset_fuzz_functions() {
  for (int role = 0; role < role_count; ++role) {
    session().behaviours[role] = Behaviour{};
    define_fuzz_function(role);
  }
}

// ---------------------------------------------------------------------------
// Comparing results.

bool same_errors(const CallResult &a, const CallResult &b) {
  if (a.errors.size() != b.errors.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.errors.size(); ++i) {
    if (a.errors[i].number != b.errors[i].number || a.errors[i].message != b.errors[i].message) {
      return false;
    }
  }
  return true;
}

std::string describe(int index, const std::vector<Value> &inputs, int input_count, int lhs) {
  std::string text = "function " + std::to_string(index) + ", input count " +
                     std::to_string(input_count) + ", " + std::to_string(lhs) + " outputs";
  for (const Value &v : inputs) {
    text += "\n  " + describe(v, 4);
  }
  return text;
}

std::string describe(const CallResult &r) {
  std::string text = std::to_string(r.outputs.size()) + " outputs";
  for (const host::Error &e : r.errors) {
    text += "; error " + std::to_string(e.number) + " \"" + e.message + "\"";
  }
  return text;
}

// ---------------------------------------------------------------------------
// Checks of one request.

bool real_of_shape(const Value &v, long long rows, long long cols) {
  return v.type == 'd' && v.rows == rows && v.cols == cols &&
         static_cast<long long>(v.values.size()) == rows * cols;
}

std::size_t outputs_handed_back(int designated, int lhs) {
  return static_cast<std::size_t>(std::min(designated, std::max(1, lhs)));
}

// The outputs of a successful request, from its inputs alone.
void check_shapes(int index, const std::vector<Value> &inputs, int lhs, const CallResult &r) {
  if (index == index_setf || index == index_washup) {
    require(r.outputs.empty(), "mvt_setf_sc or mvt_washup_sc designated an output");
    return;
  }
  require(index == index_J || index == index_T,
          [&] { return "a function index outside 1..4 succeeded: " + std::to_string(index); });
  const long long c = inputs[0].rows;
  const long long t = inputs[0].cols;
  const long long n = inputs[1].rows;
  const bool j = index == index_J;
  require(r.outputs.size() == outputs_handed_back(j ? 3 : 2, lhs),
          [&] { return "wrong number of outputs: " + std::to_string(r.outputs.size()); });
  const std::size_t at_etat = j ? 2 : 1;
  if (j) {
    require(real_of_shape(r.outputs[0], 1, 1), "FI is not 1 x 1");
    require(r.outputs.size() < 2 || real_of_shape(r.outputs[1], c, t), "grd is not C x T");
  } else {
    require(real_of_shape(r.outputs[0], 2 * n * (t + 1), 1), "Th is not 2N(T+1) x 1");
  }
  require(r.outputs.size() <= at_etat || real_of_shape(r.outputs[at_etat], n, t + 1),
          "etat is not N x (T+1)");
  // The bridge's first position: above the entry function's ten or seven.
  const int begin_var = *library().begin_var;
  require(begin_var == (j ? 11 : 8),
          [begin_var] { return "BeginVar is " + std::to_string(begin_var); });
}

void check_registry(const RegistryBytes &before, int index, const std::vector<Value> &inputs,
                    bool succeeded) {
  const RegistryBytes now = registry_bytes();
  for (int e = 0; e < role_count; ++e) {
    require(now[e * registry_entry_size + registry_entry_size - 1] == '\0',
            "the 25th byte of a registry entry was written");
  }
  if (index != index_setf || !succeeded) {
    require(now == before, "the registry changed without a successful mvt_setf_sc");
    return;
  }
  Names names;
  for (int k = 0; k < role_count; ++k) {
    names[k] = inputs[k].text.substr(0, inputs[k].text.find('\0'));
  }
  require(now == mvt::test::registry_holding(names), "the registry does not hold the names given");
}

// call() describes the request.
template <class Describe>
void check_against_oracle(const Prediction &p, const CallResult &r, bool succeeded,
                          const Describe &call) {
  require(p.succeeds == succeeded, [&] {
    return std::string("the oracle expected ") + (p.succeeds ? "success" : "failure") + ", got " +
           describe(r) + "\n" + call();
  });
  require(!succeeded || mvt::test::identical_but_nan_payloads(p.outputs, r.outputs),
          [&] { return "results differ from the oracle's\n" + call(); });
  require(p.allocations == r.allocations, [&] {
    return "allocations differ from the growth of the work arrays: " +
           std::to_string(r.allocations.size()) + " made, " + std::to_string(p.allocations.size()) +
           " expected\n" + call();
  });
}

// The same request again, with another value in fresh variables and
// without nested calls: the same errors and the same bits.
void check_replay(int index, const std::vector<Value> &inputs, int input_count, int lhs,
                  const CallResult &first) {
  Session &s = session();
  host::set_fill_value(std::isnan(s.fill) ? -7.25 : nan_value);
  fz::allow_nested_calls(false);
  const CallResult again = host::call_with_input_count(index, inputs, input_count, lhs);
  fz::allow_nested_calls(true);
  host::set_fill_value(s.fill);
  require(same_errors(first, again) && mvt::test::identical(first.outputs, again.outputs), [&] {
    return "the same request gave another result: " + describe(first) + " / " + describe(again);
  });
}

// Requests run and how they ended, by function index (0 for any other),
// printed at exit when MVT_FUZZ_STATS is set: a run that never succeeds at
// an evaluation explores little.
struct Tally {
  long succeeded[5] = {};
  long failed[5] = {};
};

Tally &tally() {
  static Tally t;
  return t;
}

void count(int index, bool succeeded) {
  const int at = (index >= 1 && index <= 4) ? index : 0;
  (succeeded ? tally().succeeded : tally().failed)[at]++;
}

void print_tally() {
  for (int i = 0; i < 5; ++i) {
    std::fprintf(stderr, "%-14s %10ld succeeded %10ld failed\n",
                 i == 0 ? "other" : mvt::test::function_name(i), tally().succeeded[i],
                 tally().failed[i]);
  }
}

// Runs one request and checks everything about it; an evaluation that
// allocates nothing is run again (check_replay) unless replay is false.
CallResult request(int index, const std::vector<Value> &inputs, int input_count, int lhs,
                   bool replay = true) {
  Session &s = session();
  const RegistryBytes before = registry_bytes();
  require(before == mvt::test::registry_holding(s.expected.registry),
          "the registry is not what was set");
  const Prediction p =
      fz::predict(index, inputs, input_count, lhs, s.expected, s.faults, s.functions);
  CallResult r = host::call_with_input_count(index, inputs, input_count, lhs);
  const bool succeeded = r.errors.empty();
  count(index, succeeded);

  require(succeeded || r.outputs.empty(), "a failed request handed back outputs");
  require(index == index_J || r.allocations.empty(), "allocation outside mvt_J_sc");
  require(std::all_of(inputs.begin(), inputs.end(), fz::placeable) || r.count_checks.empty(),
          "the host ran the gateway on inputs it could not place");
  if (succeeded) {
    check_shapes(index, inputs, lhs, r);
  }
  check_registry(before, index, inputs, succeeded);
  check_against_oracle(p, r, succeeded, [&] { return describe(index, inputs, input_count, lhs); });
  s.expected = p.after;

  if (replay && (index == index_J || index == index_T) && r.allocations.empty()) {
    check_replay(index, inputs, input_count, lhs, r);
  }
  return r;
}

bool succeeds(const CallResult &r) { return r.errors.empty(); }

// ---------------------------------------------------------------------------
// Values from the fuzz input.

double number(FuzzedDataProvider &in) {
  static const double table[] = {0.0,       -0.0,       1.0,       -1.0,      0.5,    2.0,
                                 -3.0,      0.1,        1e300,     -1e300,    1e-310, DBL_MAX,
                                 inf_value, -inf_value, nan_value, -nan_value};
  const auto pick = in.ConsumeIntegral<std::uint8_t>();
  if (pick < 2 * std::size(table)) {
    return table[pick % std::size(table)];
  }
  if (pick < 240) {
    return (static_cast<int>(pick) - 100) / 8.0;
  }
  const auto bits = in.ConsumeIntegral<std::uint64_t>();
  double raw = 0.0;
  std::memcpy(&raw, &bits, sizeof raw);
  return raw;
}

// A ramp from a base, with a few entries replaced.
std::vector<double> numbers(FuzzedDataProvider &in, long long count) {
  std::vector<double> v(static_cast<std::size_t>(count));
  const double base = number(in);
  const double step = in.ConsumeIntegralInRange(-4, 4) / 4.0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = std::isfinite(base) ? base + step * static_cast<double>(i) : base;
  }
  const int replaced = in.ConsumeIntegralInRange(0, 3);
  for (int r = 0; r < replaced && !v.empty(); ++r) {
    v[in.ConsumeIntegralInRange<std::size_t>(0, v.size() - 1)] = number(in);
  }
  return v;
}

int huge_dimension(FuzzedDataProvider &in) {
  static const int table[] = {INT_MAX, INT_MAX - 1, 46341, 65536, 1 << 30, 1 << 20, INT_MAX / 3};
  return table[in.ConsumeIntegralInRange<std::size_t>(0, std::size(table) - 1)];
}

int dimension(FuzzedDataProvider &in, int small) {
  switch (in.ConsumeIntegralInRange(0, 15)) {
    case 12:
      return in.ConsumeIntegralInRange(0, 40);
    case 13:
      return huge_dimension(in);
    case 14:
      return in.ConsumeBool() ? -1 : INT_MIN;
    case 15:
      return 0;
    default:
      return in.ConsumeIntegralInRange(0, small);
  }
}

// A real matrix; one too large for its values to be generated has none,
// which the host must refuse.
Value real(FuzzedDataProvider &in, int rows, int cols) {
  if (rows < 0 || cols < 0) {
    return Value::real(rows, cols, {});
  }
  const long long count = static_cast<long long>(rows) * cols;
  if (count > largest_real) {
    return Value::real(rows, cols, {});
  }
  return Value::real(rows, cols, numbers(in, count));
}

Value any_value(FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return Value::string(in.ConsumeRandomLengthString(40));
    case 1:
      return Value::other(in.ConsumeBool() ? 'b' : 'i', dimension(in, 3), dimension(in, 3));
    default: {
      const int rows = dimension(in, 4);
      return real(in, rows, dimension(in, 4));
    }
  }
}

// ---------------------------------------------------------------------------
// Inputs of mvt_J_sc and mvt_T_sc: the right shapes for some N, C, T, then
// a few changes.

std::vector<Value> problem_inputs(FuzzedDataProvider &in, bool with_penalty) {
  const int n = in.ConsumeIntegralInRange(0, in.ConsumeBool() ? 4 : 12);
  const int c = in.ConsumeIntegralInRange(0, in.ConsumeBool() ? 3 : 8);
  const int t = in.ConsumeIntegralInRange(0, in.ConsumeBool() ? 6 : 24);
  std::vector<Value> v = {real(in, c, t), real(in, n, 1), real(in, n, t + 1), real(in, n, t + 1),
                          real(in, n, 1)};
  if (with_penalty) {
    v.push_back(real(in, 1, 1));
    v.push_back(real(in, 2 * n, 1));
  }
  return v;
}

// A dimension moved by step, kept within 0..INT_MAX.
int nudged(int dimension, int step) {
  const long long moved = static_cast<long long>(dimension) + step;
  return static_cast<int>(std::clamp<long long>(moved, 0, INT_MAX));
}

void change_input(FuzzedDataProvider &in, std::vector<Value> &v) {
  if (v.empty()) {
    return;
  }
  Value &x = v[in.ConsumeIntegralInRange<std::size_t>(0, v.size() - 1)];
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: {  // a row or a column fewer or more
      const int rows = nudged(x.rows, in.ConsumeIntegralInRange(-1, 1));
      x = real(in, rows, nudged(x.cols, in.ConsumeIntegralInRange(-1, 1)));
      break;
    }
    case 1:  // the same values, transposed
      x = Value::real(x.cols, x.rows, x.values);
      break;
    case 2:
      x = Value::string(in.ConsumeRandomLengthString(8));
      break;
    case 3:
      x = Value::other('b', x.rows, x.cols);
      break;
    case 4:  // no values, one dimension huge
      x = in.ConsumeBool() ? Value::real(0, huge_dimension(in), {})
                           : Value::real(huge_dimension(in), 0, {});
      break;
    case 5:  // a shape no store can hold, or none at all
      x = in.ConsumeBool() ? Value::other('b', huge_dimension(in), huge_dimension(in))
                           : Value::real(huge_dimension(in), huge_dimension(in), {});
      break;
    case 6:
      x = Value::real(in.ConsumeIntegralInRange(-2, 2), in.ConsumeIntegralInRange(-2, 2), {});
      break;
    default:
      x = any_value(in);
      break;
  }
}

// With no state and no control, a huge step count would be accepted and
// run for ever; the fuzzer keeps it to what runs in time, apart from the
// count whose T + 1 overflows.
void keep_runnable(std::vector<Value> &v) {
  if (v.size() >= 2 && v[0].type == 'd' && v[1].type == 'd' && v[0].rows == 0 && v[1].rows == 0 &&
      v[0].cols > 64 && v[0].cols != INT_MAX) {
    v[0] = Value::real(0, 64, {});
  }
}

int input_count_for(FuzzedDataProvider &in, std::size_t placed) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return in.ConsumeIntegralInRange(-3, 10);
    case 1:
      return INT_MIN;
    default:
      return static_cast<int>(placed);
  }
}

int output_count(FuzzedDataProvider &in, int most) {
  return in.ConsumeIntegralInRange(0, 7) == 0 ? in.ConsumeIntegralInRange(-2, most + 2)
                                              : in.ConsumeIntegralInRange(0, most);
}

void replace_values(Value &v, const std::function<double(double)> &by) {
  for (double &e : v.values) {
    e = by(e);
  }
}

// Values the entry functions accept: positive finite scales, a
// non-negative finite coefficient, no NaN in the bounds (an infinite bound
// is none) or the multipliers.  Without it most evaluations are refused.
void make_meaningful(std::vector<Value> &v) {
  replace_values(v[2], [](double e) { return std::isnan(e) ? -inf_value : e; });
  replace_values(v[3], [](double e) { return std::isnan(e) ? inf_value : e; });
  replace_values(v[4], [](double e) { return std::isfinite(e) && e != 0 ? std::fabs(e) : 1.0; });
  if (v.size() == 7) {
    replace_values(v[5], [](double e) { return std::isfinite(e) ? std::fabs(e) : 1.0; });
    replace_values(v[6], [](double e) { return std::isnan(e) ? 0.0 : e; });
  }
}

void problem_request(FuzzedDataProvider &in, int index) {
  const bool j = index == index_J;
  std::vector<Value> inputs = problem_inputs(in, j);
  if (in.ConsumeIntegralInRange(0, 3) > 0) {
    make_meaningful(inputs);
  }
  const int changes = in.ConsumeIntegralInRange(0, 7) < 5 ? 0 : in.ConsumeIntegralInRange(1, 3);
  for (int k = 0; k < changes; ++k) {
    change_input(in, inputs);
  }
  if (in.ConsumeIntegralInRange(0, 9) == 0) {
    in.ConsumeBool() ? inputs.pop_back() : inputs.push_back(any_value(in));
  }
  keep_runnable(inputs);
  const int count = input_count_for(in, inputs.size());
  request(index, inputs, count, output_count(in, j ? 3 : 2));
}

// ---------------------------------------------------------------------------
// mvt_setf_sc, mvt_washup_sc and calls of any kind.

std::string name(FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange(0, 15)) {
    case 0:
      return "";
    case 1:
      return "fz_never_defined";
    case 2:
      return longest_name;
    case 3:
      return longest_name + "x";  // 25 characters: refused
    case 4:
      return std::string("fz_f\0tail beyond the terminator\0", 32);
    case 5:
      return std::string(100, 'n');
    case 6:
      return in.ConsumeRandomLengthString(30);
    default: {
      const int role = in.ConsumeIntegralInRange(0, role_count - 1);
      return in.ConsumeBool() ? fz::fuzz_names()[role] : fz::canonical_names()[role];
    }
  }
}

std::vector<Value> name_values(const Names &names) {
  std::vector<Value> v;
  for (const std::string &n : names) {
    v.push_back(Value::string(n));
  }
  return v;
}

void names_request(FuzzedDataProvider &in) {
  std::vector<Value> inputs = name_values(fz::fuzz_names());
  const int renamed = in.ConsumeIntegralInRange(0, 8);
  for (int k = 0; k < renamed; ++k) {
    inputs[in.ConsumeIntegralInRange(0, role_count - 1)] = Value::string(name(in));
  }
  if (in.ConsumeIntegralInRange(0, 7) == 0) {
    inputs[in.ConsumeIntegralInRange(0, role_count - 1)] = any_value(in);
  }
  const int count = input_count_for(in, inputs.size());
  request(index_setf, inputs, count, output_count(in, 1));
}

void release_request(FuzzedDataProvider &in) {
  std::vector<Value> inputs;
  if (in.ConsumeIntegralInRange(0, 7) == 0) {
    inputs.push_back(any_value(in));
  }
  const int count = input_count_for(in, inputs.size());
  const int lhs = in.ConsumeIntegralInRange(0, 5) == 0 ? in.ConsumeIntegralInRange(-1, 3) : 1;
  request(index_washup, inputs, count, lhs);
}

void any_request(FuzzedDataProvider &in) {
  static const int indices[] = {1, 2, 3, 4, 0, 5, -1, INT_MAX, INT_MIN};
  const int index = indices[in.ConsumeIntegralInRange<std::size_t>(0, std::size(indices) - 1)];
  std::vector<Value> inputs(static_cast<std::size_t>(in.ConsumeIntegralInRange(0, 10)));
  for (Value &v : inputs) {
    v = any_value(in);
  }
  keep_runnable(inputs);
  const int count = input_count_for(in, inputs.size());
  request(index, inputs, count, in.ConsumeIntegralInRange(-2, 5));
}

// ---------------------------------------------------------------------------
// Model functions and faults.

// Mostly a call the library would run, were it not nested.
NestedCall nested_call(FuzzedDataProvider &in) {
  NestedCall n;
  if (in.ConsumeIntegralInRange(0, 3) > 0) {
    n.index = in.ConsumeIntegralInRange(1, 4);
    n.input_set = n.index - 1;  // see nested_inputs()
    n.outputs = n.index == index_washup
                    ? 1
                    : in.ConsumeIntegralInRange(0, mvt::test::most_outputs(n.index));
    return n;
  }
  static const int indices[] = {1, 2, 3, 4, 0, 5};
  n.index = indices[in.ConsumeIntegralInRange<std::size_t>(0, std::size(indices) - 1)];
  n.outputs = in.ConsumeIntegralInRange(0, 3);
  n.input_set = in.ConsumeIntegralInRange(0, 4);
  return n;
}

void change_behaviour(FuzzedDataProvider &in) {
  const int role = in.ConsumeIntegralInRange(0, role_count - 1);
  Behaviour b;
  b.kind = static_cast<Misbehaviour>(in.ConsumeIntegralInRange(0, fz::misbehaviour_count - 1));
  b.amount = in.ConsumeIntegralInRange(1, in.ConsumeBool() ? 3 : 300);
  b.special = number(in);
  static const double gains[] = {1.0, 0.5, -1.0, 0.0, 3.0};
  b.gain = gains[in.ConsumeIntegralInRange<std::size_t>(0, std::size(gains) - 1)];
  b.nested = nested_call(in);
  trail += "(" + fz::fuzz_names()[role] + " misbehaviour " +
           std::to_string(static_cast<int>(b.kind)) + " amount " + std::to_string(b.amount) +
           " special " + std::to_string(b.special) + ")";
  session().behaviours[role] = b;
  define_fuzz_function(role);
}

std::function<Value(const Value &)> output_change(FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
      return [](const Value &v) {
        std::vector<double> fewer(v.values);
        if (!fewer.empty()) {
          fewer.pop_back();
        }
        return Value::column(fewer);
      };
    case 1:
      return [](const Value &) { return Value::string("x"); };
    case 2:
      return [](const Value &v) { return Value::other('i', v.rows, v.cols); };
    case 3:
      return [](const Value &v) {
        return Value::real(1, static_cast<int>(v.values.size()), v.values);
      };
    case 4: {
      const double extra = number(in);
      return [extra](const Value &v) {
        std::vector<double> more(v.values);
        more.push_back(extra);
        return Value::column(more);
      };
    }
    default:
      return [](const Value &v) {
        return Value::real(v.rows, v.cols, std::vector<double>(v.values.size(), nan_value));
      };
  }
}

void arm_fault(FuzzedDataProvider &in) {
  Faults &f = session().faults;
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      f.refused_variable = in.ConsumeIntegralInRange(0, 60);
      host::refuse_variable(f.refused_variable);
      break;
    case 1:
      f.refused_allocation = in.ConsumeIntegralInRange(0, 6);
      host::refuse_allocation(f.refused_allocation);
      break;
    case 2: {
      const std::string n = name(in);
      const int nth = in.ConsumeIntegralInRange(0, 8);
      f.failures[n] = nth;
      host::fail_function(n, nth);
      break;
    }
    default: {
      const std::string n = name(in);
      const int nth = in.ConsumeIntegralInRange(0, 8);
      fz::OutputChange change{output_change(in), nth};
      f.changes[n] = change;
      host::alter_output(n, change.change, nth);
      break;
    }
  }
}

void clear_faults() {
  host::clear_faults();
  session().faults = Faults{};
  session().faults.allocation_limit = allocation_limit;
}

void forget_or_define(FuzzedDataProvider &in) {
  const int role = in.ConsumeIntegralInRange(0, role_count - 1);
  const std::string &n = fz::fuzz_names()[role];
  if (in.ConsumeBool()) {
    host::forget_function(n);
    session().functions.erase(n);
  } else {
    define_fuzz_function(role);
  }
}

void set_fill(FuzzedDataProvider &in) {
  session().fill = number(in);
  host::set_fill_value(session().fill);
}

// ---------------------------------------------------------------------------
// Nested calls: refused, leaving everything as it was.

std::vector<Value> nested_inputs(int set);

void run_nested_call(const NestedCall &n) {
  const RegistryBytes before = registry_bytes();
  const CallResult inner = host::call(n.index, nested_inputs(n.input_set), n.outputs);
  require(inner.error.has_value() && inner.outputs.empty(),
          [&] { return "a nested call was not refused: " + describe(inner); });
  require(inner.allocations.empty() && inner.runs.empty(), "a nested call reached the core");
  require(registry_bytes() == before, "a nested call changed the registry");
}

// ---------------------------------------------------------------------------
// The canonical request, whose results at start-up every later one must
// reproduce.

// Three steps, the fewest for which the adjoint recursion starts from a
// step it computed itself; it runs after every input, so it is kept small.
std::vector<Value> canonical_j_inputs() {
  return {Value::real(2, 3, {0.1, -0.2, 0.3, 0.05, -0.4, 0.2}),
          Value::column({0.3, -0.6, 0.9}),
          Value::real(3, 4, std::vector<double>(12, -0.5)),
          Value::real(3, 4, std::vector<double>(12, 0.5)),
          Value::column({1.0, 2.0, 0.5}),
          Value::scalar(4.0),
          Value::column({0.1, 0.0, 0.2, 0.0, 0.3, 0.05})};
}

std::vector<Value> canonical_t_inputs() {
  std::vector<Value> v = canonical_j_inputs();
  v.resize(5);
  return v;
}

std::vector<Value> nested_inputs(int set) {
  switch (set) {
    case 0:
      return canonical_j_inputs();
    case 1:
      return canonical_t_inputs();
    case 2:
      return name_values(fz::fuzz_names());
    case 3:
      return {};
    default:
      return {Value::scalar(1.0)};
  }
}

struct Canonical {
  std::vector<Value> j;
  std::vector<Value> t;
};

Canonical &canonical() {
  static Canonical results;
  return results;
}

CallResult canonical_request(int index, bool replay) {
  const bool j = index == index_J;
  const std::vector<Value> inputs = j ? canonical_j_inputs() : canonical_t_inputs();
  CallResult r = request(index, inputs, static_cast<int>(inputs.size()), j ? 3 : 2, replay);
  require(succeeds(r), [&] { return "the canonical request failed: " + describe(r); });
  return r;
}

void register_canonical_names() {
  const std::vector<Value> names = name_values(fz::canonical_names());
  require(succeeds(request(index_setf, names, role_count, 1)),
          "registering the canonical model failed");
}

// The state every input starts from: nothing held, the fuzzer's model
// functions registered, every function defined and behaving, no fault.
void start_input() {
  trail.clear();
  clear_faults();
  session().fill = nan_value;
  host::set_fill_value(nan_value);
  reset_fuzz_functions();
  require(succeeds(request(index_washup, {}, 0, 1)), "the release failed");
  const std::vector<Value> names = name_values(fz::fuzz_names());
  require(succeeds(request(index_setf, names, role_count, 1)),
          "registering the fuzzer's model failed");
}

// Whatever the input did, the canonical request gives its first results.
void end_input() {
  trail += " | canonical";
  clear_faults();
  session().fill = nan_value;
  host::set_fill_value(nan_value);
  register_canonical_names();
  // No replay: the bits must be those of start-up, which covers it.
  const CallResult j = canonical_request(index_J, false);
  require(mvt::test::identical(j.outputs, canonical().j), "the canonical mvt_J_sc changed");
  const CallResult t = canonical_request(index_T, false);
  require(mvt::test::identical(t.outputs, canonical().t), "the canonical mvt_T_sc changed");
}

void operation(FuzzedDataProvider &in) {
  static const char *const names[] = {"J",     "T",     "setf",  "washup", "any",
                                      "model", "fault", "clear", "define", "fill"};
  const int op = in.ConsumeIntegralInRange(0, 9);
  trail += std::string(" ") + names[op];
  switch (op) {
    case 0:
      problem_request(in, index_J);
      break;
    case 1:
      problem_request(in, index_T);
      break;
    case 2:
      names_request(in);
      break;
    case 3:
      release_request(in);
      break;
    case 4:
      any_request(in);
      break;
    case 5:
      change_behaviour(in);
      break;
    case 6:
      arm_fault(in);
      break;
    case 7:
      clear_faults();
      break;
    case 8:
      forget_or_define(in);
      break;
    default:
      set_fill(in);
      break;
  }
}

// The work arrays are released before the library is unloaded at exit;
// once its globals are gone nothing could free them.
void release_at_exit() {
  host::call(index_washup, {}, 1);
  if (std::getenv("MVT_FUZZ_STATS") != nullptr) {
    print_tally();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  Library &lib = library();
  lib.shared = std::make_unique<mvt::test::SharedLibrary>(MVT_LIBRARY_PATH);
  lib.registry = mvt::test::registry_entries(*lib.shared);
  for (int e = 0; e < role_count; ++e) {
    require(lib.registry[e] != nullptr, [&] {
      return std::string("no registry buffer ") + mvt::test::registry_buffer(static_cast<Role>(e));
    });
  }
  lib.begin_var = mvt::test::begin_var(*lib.shared);
  require(lib.begin_var != nullptr, "no BeginVar");
  host::set_gateway(lib.shared->gateway());
  host::set_allocation_limit(allocation_limit);
  host::set_run_inputs_recorded(false);
  fz::set_nested_caller(run_nested_call);
  // The library as loaded: empty registry, nothing held.
  session().expected = LibraryState{};
  define_fixed_functions();
  start_input();
  register_canonical_names();
  canonical().j = canonical_request(index_J, true).outputs;
  canonical().t = canonical_request(index_T, true).outputs;
  std::atexit(release_at_exit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  start_input();
  const int operations = in.ConsumeIntegralInRange(1, 24);
  for (int k = 0; k < operations && in.remaining_bytes() > 0; ++k) {
    operation(in);
  }
  end_input();
  if (std::getenv("MVT_FUZZ_TRAIL") != nullptr) {
    std::fprintf(stderr, "operations:%s\n", trail.c_str());
  }
  return 0;
}
