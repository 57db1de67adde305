// What one evaluation costs through the in-memory host, with model functions
// written in C++ that do as little as they can: answer prebuilt values of
// the right sizes.
//
//   BM_FunctionFloor   one model function called straight, as the host
//                      calls it: the floor under a model call
//   BM_ModelCall/T     mvt_J_sc with N = C = 1; per_call is the time of one
//                      model call through the bridge and the host
//   BM_ModelCallRecorded/T
//                      the same with the host recording every service it
//                      serves, as it does for the tests (the other
//                      benchmarks switch the records off)
//   BM_Evaluation      one mvt_J_sc for (N, C, T) from (2, 1, 10) to
//                      (200, 20, 1000)
//   BM_FirstEvaluation mvt_washup_sc then mvt_J_sc: the work arrays are
//                      obtained afresh every time
//   BM_Core            J_sc_GRAD called straight, outside any request: the
//                      bridge then returns at once, so what is left is the
//                      core's own work (ordering, penalties, adjoint and
//                      gradient products) beside its T*N*(N+C) arithmetic
//
// Counters:
//   per_call     seconds per model call (6*T calls per evaluation)
//   per_step     seconds per step of the horizon
//   lib_allocs   work-array allocations the library announced to the host,
//                per evaluation (0 once an evaluation of that size has run)
//   host_news    C++ heap allocations per evaluation in the whole process
//                (the host's own, mostly: the library allocates nothing
//                with new)
//   madd_rate    T*N*(N+C) multiply-adds of the adjoint and gradient
//                products, per second of the core's time
//
// The figures are reported, never judged.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "heap_count.h"
#include "library_loader.h"
#include "memory_host.h"
#include "roles.h"

namespace {

using mvt::memory_host::CallResult;
using mvt::memory_host::Outcome;
using mvt::memory_host::Value;
using mvt::test::index_J;
using mvt::test::index_setf;
using mvt::test::index_washup;
using mvt::test::Role;

using CoreFunction = void (*)(double *cmdt, int *n_pas, int *n_cmd, int *n_etat, double *init_etat,
                              double *etatinf, double *etatsup, double *alpha, double c, double *p,
                              double *etat, double *grd, double *FI, int last);

struct Library {
  mvt::test::SharedLibrary shared{MVT_LIBRARY_PATH};
  CoreFunction core = nullptr;

  Library() {
    core = reinterpret_cast<CoreFunction>(shared.symbol("J_sc_GRAD"));
    if (core == nullptr) {
      throw std::runtime_error(std::string(MVT_LIBRARY_PATH) + " exports no J_sc_GRAD");
    }
    mvt::memory_host::set_gateway(shared.gateway());
    // The host keeps no records of its calls unless a benchmark asks.
    mvt::memory_host::set_recording(false);
  }
};

Library &library() {
  static Library loaded;
  return loaded;
}

void fail_on_error(const CallResult &result, const char *what) {
  if (result.error) {
    std::fprintf(stderr, "%s: %s", what, result.error->message.c_str());
    std::abort();
  }
}

// ---------------------------------------------------------------------------
// The model: every function answers a prebuilt value.  The dynamics answer a
// fixed state and the state Jacobian has entries 1/(2N), so that the adjoint
// stays bounded over any horizon.

const mvt::test::Names model_names = mvt::test::names_with_prefix("b_");

mvt::memory_host::Function answering(Value value) {
  auto outcome = std::make_shared<const Outcome>(Outcome::of(std::move(value)));
  return [outcome](const std::vector<Value> & /*inputs*/) { return *outcome; };
}

Value filled(int rows, int cols, double value) {
  return Value::real(rows, cols, std::vector<double>(static_cast<std::size_t>(rows) * cols, value));
}

// Installs the model for sizes N and C and registers its names.
void install_model(int n, int c) {
  library();
  const auto define = [](Role role, Value answer) {
    mvt::memory_host::define_function(model_names[static_cast<int>(role)],
                                      answering(std::move(answer)));
  };
  define(Role::L, Value::scalar(0.25));
  define(Role::L_u, filled(c, 1, 0.125));
  define(Role::L_x, filled(n, 1, 0.125));
  define(Role::f, filled(n, 1, 0.5));
  define(Role::f_u, filled(n, c, 0.25));
  define(Role::f_x, filled(n, n, 0.5 / n));
  define(Role::phi, Value::scalar(0.5));
  define(Role::phi_x, filled(n, 1, 0.25));
  std::vector<Value> names;
  for (const std::string &name : model_names) {
    names.push_back(Value::string(name));
  }
  fail_on_error(mvt::memory_host::call(index_setf, names, 1), "mvt_setf_sc");
}

// The seven inputs of mvt_J_sc: bounds loose enough that no penalty term is
// active, though every one is still tested.
std::vector<Value> problem(int n, int c, int t) {
  return {filled(c, t, 0.1), filled(n, 1, 0.5),   filled(n, t + 1, -1e3), filled(n, t + 1, 1e3),
          filled(n, 1, 1.0), Value::scalar(10.0), filled(2 * n, 1, 0.0)};
}

CallResult evaluate(const std::vector<Value> &inputs) {
  return mvt::memory_host::call(index_J, inputs, 3);
}

void wash_up() { fail_on_error(mvt::memory_host::call(index_washup, {}, 1), "mvt_washup_sc"); }

double per_evaluation(long long count, const benchmark::State &state) {
  return static_cast<double>(count) / static_cast<double>(state.iterations());
}

// ---------------------------------------------------------------------------
// Benchmarks.

void BM_FunctionFloor(benchmark::State &state) {
  const mvt::memory_host::Function f = answering(filled(1, 1, 0.5));
  const std::vector<Value> inputs = {Value::scalar(0.1), Value::scalar(0.5), Value::scalar(0.0)};
  for ([[maybe_unused]] auto _ : state) {
    Outcome outcome = f(inputs);
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_FunctionFloor);

// A whole mvt_J_sc at one size; the first evaluation of the size runs
// before the timing.
void run_evaluations(benchmark::State &state, int n, int c, int t) {
  install_model(n, c);
  const std::vector<Value> inputs = problem(n, c, t);
  fail_on_error(evaluate(inputs), "mvt_J_sc");
  const std::size_t allocations_before = mvt::memory_host::allocation_count();
  const long long news_before = mvt::bench::heap_allocation_count();
  for ([[maybe_unused]] auto _ : state) {
    CallResult result = evaluate(inputs);
    benchmark::DoNotOptimize(result);
  }
  const long long news = mvt::bench::heap_allocation_count() - news_before;
  const auto allocations =
      static_cast<long long>(mvt::memory_host::allocation_count() - allocations_before);
  const double calls = 6.0 * t;
  state.counters["per_call"] = benchmark::Counter(
      calls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["lib_allocs"] = per_evaluation(allocations, state);
  state.counters["host_news"] = per_evaluation(news, state);
}

void BM_ModelCall(benchmark::State &state) {
  run_evaluations(state, 1, 1, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ModelCall)
    ->ArgName("T")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

// The same with the host keeping its records of every call, as the tests
// have it.
void BM_ModelCallRecorded(benchmark::State &state) {
  library();
  mvt::memory_host::set_recording(true);
  run_evaluations(state, 1, 1, static_cast<int>(state.range(0)));
  mvt::memory_host::set_recording(false);
}
BENCHMARK(BM_ModelCallRecorded)->ArgName("T")->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Evaluation(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const int c = static_cast<int>(state.range(1));
  const int t = static_cast<int>(state.range(2));
  run_evaluations(state, n, c, t);
  state.counters["per_step"] = benchmark::Counter(
      t, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// (N, C) = (2, 1), (20, 2), (200, 20), each for T = 10, 100, 1000.
void evaluation_sizes(benchmark::internal::Benchmark *b) {
  const int sizes[][2] = {{2, 1}, {20, 2}, {200, 20}};
  for (const auto &size : sizes) {
    for (const int t : {10, 100, 1000}) {
      b->Args({size[0], size[1], t});
    }
  }
}
BENCHMARK(BM_Evaluation)
    ->ArgNames({"N", "C", "T"})
    ->Apply(evaluation_sizes)
    ->Unit(benchmark::kMillisecond);

void BM_FirstEvaluation(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const int c = static_cast<int>(state.range(1));
  const int t = static_cast<int>(state.range(2));
  install_model(n, c);
  const std::vector<Value> inputs = problem(n, c, t);
  const std::size_t allocations_before = mvt::memory_host::allocation_count();
  for ([[maybe_unused]] auto _ : state) {
    wash_up();
    CallResult result = evaluate(inputs);
    benchmark::DoNotOptimize(result);
  }
  const auto allocations =
      static_cast<long long>(mvt::memory_host::allocation_count() - allocations_before);
  state.counters["lib_allocs"] = per_evaluation(allocations, state);
}
BENCHMARK(BM_FirstEvaluation)
    ->ArgNames({"N", "C", "T"})
    ->Args({2, 1, 10})
    ->Args({200, 20, 1000})
    ->Unit(benchmark::kMillisecond);

void BM_Core(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const int c = static_cast<int>(state.range(1));
  const int t = static_cast<int>(state.range(2));
  install_model(n, c);
  std::vector<Value> inputs = problem(n, c, t);
  // One evaluation through the host sizes the work arrays and fills them
  // with the model's values; its trajectory is the one the core then reads.
  const CallResult first = evaluate(inputs);
  fail_on_error(first, "mvt_J_sc");
  std::vector<double> etat = first.outputs[2].values;
  std::vector<double> grd(static_cast<std::size_t>(c) * t);
  double FI = 0.0;
  int npas = t;
  int ncmd = c;
  int netat = n;
  const CoreFunction core = library().core;
  const std::size_t allocations_before = mvt::memory_host::allocation_count();
  for ([[maybe_unused]] auto _ : state) {
    core(inputs[0].values.data(), &npas, &ncmd, &netat, inputs[1].values.data(),
         inputs[2].values.data(), inputs[3].values.data(), inputs[4].values.data(),
         inputs[5].values[0], inputs[6].values.data(), etat.data(), grd.data(), &FI, 0);
    benchmark::DoNotOptimize(FI);
    benchmark::ClobberMemory();
  }
  const auto allocations =
      static_cast<long long>(mvt::memory_host::allocation_count() - allocations_before);
  const double arithmetic = static_cast<double>(t) * n * (n + c);
  state.counters["per_step"] = benchmark::Counter(
      t, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["madd_rate"] =
      benchmark::Counter(arithmetic, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["lib_allocs"] = per_evaluation(allocations, state);
}
BENCHMARK(BM_Core)
    ->ArgNames({"N", "C", "T"})
    ->Args({2, 1, 10})
    ->Args({2, 1, 1000})
    ->Args({20, 2, 1000})
    ->Args({200, 20, 10})
    ->Args({200, 20, 1000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
