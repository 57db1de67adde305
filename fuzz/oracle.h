// What a request must give, worked out without the library: the checks of
// the entry functions, the bridge's handling of a model function's output,
// the host's injected faults, and through the test support the order of
// the model calls, the penalty and the adjoint recursion (reference.h) and
// the growth of the work arrays (work_arrays.h).  The fuzzer compares
// every request with it.
#ifndef MVT_FUZZ_ORACLE_H
#define MVT_FUZZ_ORACLE_H

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "memory_host.h"
#include "model.h"
#include "work_arrays.h"

namespace mvt::fuzz {

using memory_host::AllocationRequest;

// What the library holds between requests.
struct LibraryState {
  Names registry;
  test::WorkArrays arrays;
};

// The host's faults as armed, mirrored.  Counts as in the host: per
// outermost call, from 1; an nth of 0 for a refusal means none, for a
// failing or altered function every run.
struct OutputChange {
  std::function<Value(const Value &)> change;
  int nth_run = 0;
};
struct Faults {
  std::size_t allocation_limit = 0;  // bytes, 0: none (set_allocation_limit)
  int refused_variable = 0;
  int refused_allocation = 0;
  std::map<std::string, int> failures;
  std::map<std::string, OutputChange> changes;
};

// The interpreter functions defined in the host, by name.
using Functions = std::map<std::string, Function>;

struct Prediction {
  bool succeeds = false;
  std::vector<Value> outputs;                  // as handed back, on success
  std::vector<AllocationRequest> allocations;  // the allocation requests made
  LibraryState after;                          // the library's state afterwards
};

// The outcome of calling function index with the inputs placed at
// positions 1.., com_.rhs = input_count and com_.lhs = outputs.
Prediction predict(int index, const std::vector<Value> &inputs, int input_count, int outputs,
                   const LibraryState &before, const Faults &faults, const Functions &functions);

// Whether the host can place a value at all.
bool placeable(const Value &value);

}  // namespace mvt::fuzz

#endif
