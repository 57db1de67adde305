// Memory that stays flat: 100,000 requests of changing sizes, releases and
// failures in one process, through the in-memory host.
//
// Shown, not assumed:
// - The library asks for storage exactly when a work array must grow: a
//   model of the five capacities predicts every allocation the host is
//   asked for, byte for byte, refusals included.  After a warm-up at the
//   largest sizes nothing is allocated until the next release; after a
//   release, exactly the re-growth.
// - A release gives back everything: the heap shrinks by at least the bytes
//   the work arrays held, and after every round it is back, to the byte, at
//   its size after the first round.
// - The resident size at the end is the resident size after the first round,
//   to less than a byte per request (resident_slack_kb).
// - Every successful request gives bit for bit the results of the first
//   request of the same shape, whatever happened in between.
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "comparison.h"
#include "input_sized_model.h"
#include "library_loader.h"
#include "memory_host.h"
#include "registry.h"
#include "roles.h"
#include "work_arrays.h"

#if defined(__SANITIZE_ADDRESS__)
#define MVT_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MVT_SOAK_ASAN 1
#endif
#endif
#if defined(MVT_SOAK_ASAN)
// The sanitizer runtime's count (gcc ships no header declaring it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define MVT_SOAK_HEAP_COUNT 1
#elif defined(MVT_SOAK_COUNTING_MALLOC)
#include "counting_malloc.h"
#define MVT_SOAK_HEAP_COUNT 1
#endif

namespace {

using mvt::memory_host::AllocationRequest;
using mvt::memory_host::CallResult;
using mvt::memory_host::Value;
using mvt::test::index_J;
using mvt::test::index_setf;
using mvt::test::index_T;
using mvt::test::index_washup;
using mvt::test::Shape;
using mvt::test::WorkArrays;
namespace host = mvt::memory_host;

constexpr int rounds = 100;
constexpr int requests_per_round = 1000;
constexpr int release_in_round_at = 500;

// ---------------------------------------------------------------------------
// Reporting.

int failures = 0;
// The request under way, for failure messages.  A fixed buffer: a string
// would keep a heap block whose size depends on the last text.
char where[128] = "";

__attribute__((format(printf, 1, 2))) void set_where(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(where, sizeof where, format, args);
  va_end(args);
}

void expect(bool condition, const std::string &what) {
  if (condition) {
    return;
  }
  if (++failures <= 20) {
    std::fprintf(stderr, "FAILED at %s: %s\n", where, what.c_str());
  }
}

// ---------------------------------------------------------------------------
// Memory as the process sees it.

// Bytes the program holds on the heap, exactly as asked for: counted by
// the allocator of counting_malloc.cpp or, under AddressSanitizer, whose
// allocator replaces the C library's, by the sanitizer.
#if defined(MVT_SOAK_HEAP_COUNT)
constexpr bool heap_counted = true;
#else
constexpr bool heap_counted = false;
#endif

std::size_t heap_bytes() {
#if defined(MVT_SOAK_ASAN)
  return __sanitizer_get_current_allocated_bytes();
#elif defined(MVT_SOAK_HEAP_COUNT)
  return mvt::soak::live_bytes();
#else
  return 0;
#endif
}

long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

// The C library's per-thread cache of freed blocks hands blocks back last
// in, first out, per size, without coalescing them: with it, where new
// blocks land drifts from round to round, and the heap's resident pages
// creep up (about a page every few rounds here) while the bytes held stay
// exactly the same.  Without it, freed blocks are coalesced and reused, and
// the footprint follows the blocks held.  The program runs itself again
// with the cache turned off when it is not already.
void run_without_thread_cache(char **argv) {
#if !defined(MVT_SOAK_ASAN)
  static const char setting[] = "glibc.malloc.tcache_count=0";
  const char *tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables != nullptr && std::strstr(tunables, setting) != nullptr) {
    return;
  }
  const std::string value = tunables != nullptr ? std::string(tunables) + ":" + setting : setting;
  setenv("GLIBC_TUNABLES", value.c_str(), 1);
  execv("/proc/self/exe", argv);
  std::fprintf(stderr, "cannot run again without the thread cache\n");
#else
  (void)argv;
#endif
}

// Slack for the resident size, in kB: what the heap count above cannot
// see (memory mapped outside malloc, a heap that fragments without end)
// must not grow by one byte per request.  The heap itself is compared to
// the byte.  The resident size moves a little even so, by pages of the C
// library's own and of a heap whose blocks land elsewhere from round to
// round: none at all with glibc 2.36 (Debian 12), 32 kB over the run with
// glibc 2.41 (Debian 13).  A leak that matters is far above the slack:
// one lost block of the smallest kind (32 bytes) per request adds 3 MB
// over the 99,000 requests after the first round, one per 16 requests
// twice the slack.
constexpr long resident_slack_kb = static_cast<long>(rounds) * requests_per_round / 1024;

// ---------------------------------------------------------------------------
// The input-sized model of the test support, one set of functions for every
// shape, whose dynamics may try to call the library back.

// Set while a request runs whose dynamics try to call the library back.
bool nested_attempts = false;
int nested_refusals = 0;
int nested_attempts_made = 0;

void attempt_nested_call(int k) {
  ++nested_attempts_made;
  const CallResult inner =
      (k % 2 == 0) ? host::call(index_washup, {}, 1)
                   : host::call(index_setf, std::vector<Value>(8, Value::string("soak_f")), 1);
  if (inner.error && inner.outputs.empty()) {
    ++nested_refusals;
  }
}

using mvt::test::Role;

const mvt::test::Names model_names = mvt::test::names_with_prefix("soak_");

const std::string &name_of(Role role) { return model_names[static_cast<int>(role)]; }

void install_model() {
  mvt::test::define_input_sized_model(model_names);
  const host::Function dynamics = mvt::test::input_sized_function(Role::f);
  host::define_function(name_of(Role::f), [dynamics](const std::vector<Value> &inputs) {
    const auto step = mvt::test::step_inputs(inputs);
    if (nested_attempts && step) {
      attempt_nested_call(step->k);
    }
    return dynamics(inputs);
  });
}

std::vector<Value> model_name_values(const std::string &f_u = name_of(Role::f_u)) {
  std::vector<Value> names;
  for (const std::string &name : model_names) {
    names.push_back(Value::string(name));
  }
  names[static_cast<int>(Role::f_u)] = Value::string(f_u);
  return names;
}

// ---------------------------------------------------------------------------
// Problems.

// Every shape fits, array by array, in the work arrays of the largest.
const Shape largest{8, 4, 40};
const Shape shapes[] = {{1, 1, 0},  {1, 1, 1}, {2, 1, 3}, {3, 2, 10}, {5, 3, 20},
                        {8, 4, 40}, {4, 4, 5}, {8, 1, 2}, {1, 4, 40}, {2, 3, 0}};
constexpr int shape_count = static_cast<int>(sizeof(shapes) / sizeof(shapes[0]));
// Small to large, after a release in the middle of a round.
const Shape growth_ladder[] = {{1, 1, 1}, {2, 1, 3}, {3, 2, 10}, {5, 3, 20}, {8, 4, 40}};

Value matrix(int rows, int cols, double (*entry)(int)) {
  std::vector<double> v(static_cast<std::size_t>(rows) * cols);
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = entry(static_cast<int>(i));
  }
  return Value::real(rows, cols, v);
}

// Tight bounds, so that penalty terms are active at some steps.
std::vector<Value> t_inputs(const Shape &s) {
  return {matrix(s.c, s.t, [](int i) { return 0.3 * std::sin(1.0 + i); }),
          matrix(s.n, 1, [](int i) { return 0.4 - 0.15 * i; }),
          matrix(s.n, s.t + 1, [](int) { return -0.3; }),
          matrix(s.n, s.t + 1, [](int) { return 0.3; }),
          matrix(s.n, 1, [](int i) { return 1.0 + 0.25 * i; })};
}

std::vector<Value> j_inputs(const Shape &s) {
  std::vector<Value> in = t_inputs(s);
  in.push_back(Value::scalar(3.0));
  in.push_back(matrix(2 * s.n, 1, [](int i) { return 0.05 * (i % 3); }));
  return in;
}

// ---------------------------------------------------------------------------
// Requests and what each must give.

enum class Kind {
  evaluate,
  bound_values,
  nested_attempts,
  failing_final_gradient,
  failing_dynamics,
  refused_bridge_variable,
  refused_result,
  undersized_alpha,
  wrong_input_count,
  short_final_gradient,
  output_of_other_type,
  names,
  long_name,
  washup_with_input,
};
constexpr int kind_count = 14;

struct Expected {
  bool succeeds = true;
  bool evaluates = false;  // mvt_J_sc reaches the core (and grows)
  int refused_allocation = 0;
  std::optional<std::string> message;  // the error shown, when known exactly
};

struct Soak {
  WorkArrays arrays;
  // Results of the first successful mvt_J_sc and mvt_T_sc of each shape.
  std::map<int, std::vector<Value>> first_results[2];
  bool warm = false;  // work arrays at the largest sizes since the last release
  std::vector<std::string> registry_expected;
  std::array<const char *, mvt::test::role_count> registry{};
  long requests = 0;
};

bool has_shape(const Value &v, long long rows, long long cols) {
  return v.type == 'd' && v.rows == rows && v.cols == cols;
}

void check_outputs(Soak &soak, int index, int shape_index, const CallResult &r) {
  const Shape &s = shapes[shape_index];
  if (index == index_J) {
    expect(r.outputs.size() == 3 && has_shape(r.outputs[0], 1, 1) &&
               has_shape(r.outputs[1], s.c, s.t) && has_shape(r.outputs[2], s.n, s.t + 1),
           "mvt_J_sc outputs of the wrong number or shape");
  } else {
    expect(r.outputs.size() == 2 && has_shape(r.outputs[0], 2LL * s.n * (s.t + 1), 1) &&
               has_shape(r.outputs[1], s.n, s.t + 1),
           "mvt_T_sc outputs of the wrong number or shape");
  }
  auto &first = soak.first_results[index == index_J ? 0 : 1];
  const auto known = first.find(shape_index);
  if (known == first.end()) {
    first.emplace(shape_index, r.outputs);
  } else {
    expect(mvt::test::identical(r.outputs, known->second), "results differ from the first ones");
  }
}

void check_registry(const Soak &soak) {
  for (int e = 0; e < mvt::test::role_count; ++e) {
    expect(soak.registry[e] != nullptr && soak.registry_expected[e] == soak.registry[e],
           "registry entry " + std::to_string(e) + " changed");
  }
}

void check_result(Soak &soak, int index, int shape_index, const Expected &x, const CallResult &r) {
  if (x.succeeds) {
    expect(!r.error, "unexpected error: " + (r.error ? r.error->message : std::string()));
    if (!r.error && (index == index_J || index == index_T)) {
      check_outputs(soak, index, shape_index, r);
    }
  } else {
    expect(r.error.has_value(), "no error reported");
    expect(r.outputs.empty(), "a failed request handed back outputs");
    if (x.message && r.error) {
      expect(r.error->message == *x.message, "error \"" + r.error->message + "\"");
    }
  }
  const std::vector<AllocationRequest> predicted =
      x.evaluates ? soak.arrays.grow(shapes[shape_index], {x.refused_allocation})
                  : std::vector<AllocationRequest>{};
  expect(r.allocations == predicted, "allocations differ from the growth of the work arrays");
  expect(!soak.warm || r.allocations.empty(), "allocation after the warm-up at the largest sizes");
  check_registry(soak);
}

std::string internal_error(int index) {
  return std::string(mvt::test::function_name(index)) + ": Internal error \r\n";
}

int shape_index_of(const Shape &s) {
  for (int i = 0; i < shape_count; ++i) {
    if (shapes[i].n == s.n && shapes[i].c == s.c && shapes[i].t == s.t) {
      return i;
    }
  }
  return -1;
}

// Runs one request of a kind on a shape and checks it.
void run(Soak &soak, Kind kind, int shape_index, int variant) {
  const Shape &s = shapes[shape_index];
  ++soak.requests;
  host::clear_faults();
  Expected x;
  int index = index_J;
  std::vector<Value> inputs = j_inputs(s);
  switch (kind) {
    case Kind::evaluate:
      x.evaluates = true;
      break;
    case Kind::bound_values:
      index = index_T;
      inputs = t_inputs(s);
      break;
    case Kind::nested_attempts:
      x.evaluates = true;
      nested_attempts = true;
      break;
    case Kind::failing_final_gradient:  // runs once in every evaluation
      host::fail_function(name_of(Role::phi_x));
      x = Expected{false, true, 0, internal_error(index_J)};
      break;
    case Kind::failing_dynamics: {  // runs T times: the request may not reach the failure
      index = index_T;
      inputs = t_inputs(s);
      const int nth = 1 + variant % 2;
      host::fail_function(name_of(Role::f), nth);
      x = Expected{s.t < nth, false, 0, internal_error(index_T)};
      break;
    }
    case Kind::refused_bridge_variable:  // createvar 1 to 3 make the results
      host::refuse_variable(4 + variant % 3);
      x = Expected{false, true, 0, internal_error(index_J)};
      break;
    case Kind::refused_result:
      host::refuse_variable(1 + variant % 3);
      x = Expected{false, false, 0, std::nullopt};
      break;
    case Kind::undersized_alpha:
      inputs[4] = Value::column(std::vector<double>(static_cast<std::size_t>(s.n - 1), 1.0));
      x = Expected{false, false, 0, std::nullopt};
      break;
    case Kind::wrong_input_count:
      inputs.pop_back();
      x = Expected{false, false, 0, std::nullopt};
      break;
    case Kind::short_final_gradient:
      host::alter_output(name_of(Role::phi_x), [](const Value &v) {
        std::vector<double> shorter(v.values.begin(), v.values.end() - 1);
        return Value::column(shorter);
      });
      x = Expected{false, true, 0, std::nullopt};
      break;
    case Kind::output_of_other_type:
      host::alter_output(name_of(Role::phi), [](const Value &) { return Value::other('b', 1, 1); });
      x = Expected{false, true, 0, std::nullopt};
      break;
    case Kind::names:
      index = index_setf;
      inputs = model_name_values();
      break;
    case Kind::long_name:
      index = index_setf;
      inputs = model_name_values(name_of(Role::f_u) + "_with_a_name_longer_than_24");
      x = Expected{false, false, 0, std::nullopt};
      break;
    case Kind::washup_with_input:
      index = index_washup;
      inputs = {Value::scalar(1.0)};
      x = Expected{false, false, 0, std::nullopt};
      break;
  }
  nested_refusals = 0;
  nested_attempts_made = 0;
  const CallResult r = host::call(index, inputs, mvt::test::most_outputs(index));
  if (kind == Kind::nested_attempts) {
    nested_attempts = false;
    expect(nested_attempts_made == s.t && nested_refusals == nested_attempts_made,
           "a nested call was not refused");
  }
  check_result(soak, index, shape_index, x, r);
}

// An evaluation at shape s whose nth allocation (0: none) is refused.
void evaluate_growing(Soak &soak, const Shape &s, int refused_nth) {
  ++soak.requests;
  host::clear_faults();
  host::refuse_allocation(refused_nth);
  Expected x;
  x.evaluates = true;
  if (refused_nth > 0) {
    x = Expected{false, true, refused_nth, std::string("mvt_J_sc: No more memory.\n")};
  }
  const CallResult r = host::call(index_J, j_inputs(s), 3);
  host::clear_faults();
  check_result(soak, index_J, shape_index_of(s), x, r);
  if (!r.error && s.n == largest.n && s.c == largest.c && s.t == largest.t) {
    soak.warm = true;
  }
}

void release(Soak &soak) {
  ++soak.requests;
  const CallResult r = host::call(index_washup, {}, 1);
  expect(!r.error && r.outputs.empty() && r.allocations.empty(), "release failed");
  soak.arrays.release();
  soak.warm = false;
}

// Bound values at the smallest shape: no allocation, and afterwards the
// host holds the same records whatever came before.
void settle(Soak &soak) { run(soak, Kind::bound_values, 0, 0); }

struct RoundEnd {
  std::size_t heap_held;
  std::size_t heap_released;
  long resident_kb;
};

// Ends a round with a release, measuring the heap around it.
RoundEnd end_round(Soak &soak) {
  settle(soak);
  const std::size_t held = heap_bytes();
  const std::size_t arrays = soak.arrays.held_bytes();
  release(soak);
  settle(soak);
  const std::size_t released = heap_bytes();
  if (heap_counted) {
    expect(held - released == arrays, "the release freed " + std::to_string(held - released) +
                                          " bytes for " + std::to_string(arrays) +
                                          " bytes of work arrays");
  }
  return RoundEnd{held, released, resident_kb()};
}

void run_round(Soak &soak, int round) {
  // Start: nothing held.  A refused allocation part-way, then the warm-up.
  set_where("round %d start", round);
  evaluate_growing(soak, largest, 1 + round % 5);
  evaluate_growing(soak, largest, 0);
  const int mixed = requests_per_round - 2 - 1 - static_cast<int>(std::size(growth_ladder)) - 3;
  for (int m = 0; m < mixed; ++m) {
    if (m == release_in_round_at) {
      set_where("round %d release and re-growth", round);
      release(soak);
      for (const Shape &s : growth_ladder) {
        evaluate_growing(soak, s, 0);
      }
    }
    const Kind kind = static_cast<Kind>(m % kind_count);
    const int shape_index = (m / kind_count + round) % shape_count;
    const Shape &s = shapes[shape_index];
    set_where("round %d request %d kind %d N=%d C=%d T=%d", round, m, m % kind_count, s.n, s.c,
              s.t);
    run(soak, kind, shape_index, m / kind_count);
  }
}

}  // namespace

int main(int /*argc*/, char **argv) {
  run_without_thread_cache(argv);
  mvt::test::SharedLibrary library(MVT_LIBRARY_PATH);
  host::set_gateway(library.gateway());
  install_model();

  Soak soak;
  soak.registry = mvt::test::registry_entries(library);
  soak.registry_expected.assign(model_names.begin(), model_names.end());
  set_where("registering the model");
  const CallResult names = host::call(index_setf, model_name_values(), 1);
  expect(!names.error, "mvt_setf_sc failed");

  std::optional<RoundEnd> first;
  RoundEnd last{};
  for (int round = 0; round < rounds; ++round) {
    run_round(soak, round);
    set_where("round %d end", round);
    last = end_round(soak);
    if (!first) {
      first = last;
    }
    expect(!heap_counted || last.heap_released == first->heap_released,
           "heap after the release: " + std::to_string(last.heap_released) + " bytes, " +
               std::to_string(first->heap_released) + " after the first round");
  }
  set_where("end");
  ++soak.requests;  // the registration
  expect(soak.requests == rounds * requests_per_round + 1, "request count");
  if (!heap_counted) {
    std::printf("heap not counted: a sanitizer's allocator without a count of its own\n");
  }
#if defined(MVT_SOAK_ASAN)
  // The sanitizer keeps freed blocks in quarantine: the resident size says
  // nothing about the program's own use.
  std::printf("resident size not compared under AddressSanitizer\n");
#else
  expect(last.resident_kb - first->resident_kb <= resident_slack_kb,
         "resident size grew from " + std::to_string(first->resident_kb) + " kB to " +
             std::to_string(last.resident_kb) + " kB");
#endif
  std::printf(
      "soak: %ld requests; %zu allocations announced; heap %zu bytes after every release "
      "(%zu with the work arrays); resident %ld kB after the first round, %ld kB at the end\n",
      soak.requests, host::allocation_count(), first->heap_released, first->heap_held,
      first->resident_kb, last.resident_kb);
  return failures == 0 ? 0 : 1;
}
