// An interpreter that lives in memory: the records and services of the
// gateway interface (stack-def.h, interf/stack1.h) with a value store, call
// frames and "interpreter functions" that are C++ callables defined by name.
//
// One host per process: the records are process-wide, so is everything
// below.  A call runs one of the library's functions through its gateway,
// as the interpreter does, and records every service it serves so that a
// test, a fuzzer or a benchmark can look at what the library asked for.
// Faults can be injected: a refused variable, a refused allocation, a
// function that fails or answers with another value.
//
// The host uses nothing but the C++17 standard library; loading the library
// under test is the business of the test support (tests/support).
#ifndef MVT_MEMORY_HOST_H
#define MVT_MEMORY_HOST_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine.h"

namespace mvt::memory_host {

// A value of the interpreter: a real matrix (type 'd'), a string ('c'), or
// a value of some other type (any other code), which only has a shape.
struct Value {
  char type = 'd';
  int rows = 0;
  int cols = 0;
  std::vector<double> values;  // real: rows * cols values, column-major
  std::string text;            // string

  static Value real(int rows, int cols, std::vector<double> values) {
    Value v;
    v.rows = rows;
    v.cols = cols;
    v.values = std::move(values);
    return v;
  }
  static Value column(std::vector<double> values) {
    const int rows = static_cast<int>(values.size());
    return real(rows, 1, std::move(values));
  }
  static Value scalar(double value) { return real(1, 1, {value}); }
  static Value string(std::string text) {
    Value v;
    v.type = 'c';
    v.rows = static_cast<int>(text.size());
    v.cols = 1;
    v.text = std::move(text);
    return v;
  }
  static Value other(char type, int rows, int cols) {
    Value v;
    v.type = type;
    v.rows = rows;
    v.cols = cols;
    return v;
  }
};

// What an interpreter function gives back: its outputs (none at all is a
// failure, as in the interpreter), or an error message of its own.
struct Outcome {
  std::vector<Value> outputs;
  std::optional<std::string> error;

  static Outcome of(Value output) {
    Outcome outcome;  // not from a list, which would copy the value
    outcome.outputs.push_back(std::move(output));
    return outcome;
  }
  static Outcome failure(std::string message) { return Outcome{{}, std::move(message)}; }
  static Outcome nothing() { return Outcome{}; }
};

// An interpreter function: takes copies of its input values.  It may call
// the library again through call() (a nested call).
using Function = std::function<Outcome(const std::vector<Value> &inputs)>;

// The library's gateway function, mirvast_.
using Gateway = int (*)();

// An error as the interpreter shows it.
struct Error {
  int number = 0;
  std::string message;
};

// A checkrhs_ or checklhs_ that the host served.
struct CountCheck {
  bool of_inputs = true;  // checkrhs_ (true) or checklhs_ (false)
  int count = 0;          // the count the host compared: com_.rhs or com_.lhs
  int min = 0;
  int max = 0;
  bool passed = false;
};

enum class Service { getrhsvar, createvar };

// A getrhsvar_ or createvar_ that the host served.
struct VariableRequest {
  Service service = Service::getrhsvar;
  int position = 0;
  char type = 0;
  int rows = 0;  // as handed back (getrhsvar_) or asked for (createvar_)
  int cols = 0;
  int data = 0;  // data position handed back, 0 when refused
  bool granted = false;
};

// A scistring_ that the host served.
struct FunctionRun {
  std::string name;  // the first name_length bytes of the name given
  unsigned long name_length = 0;
  int first_position = 0;
  int input_count = 0;
  int output_count = 0;
  std::vector<Value> inputs;  // the values at the input positions
  bool succeeded = false;
};

// An allocation the library announced through mvt_allocation_hook_.
struct AllocationRequest {
  std::size_t bytes = 0;
  bool granted = false;

  bool operator==(const AllocationRequest &other) const {
    return bytes == other.bytes && granted == other.granted;
  }
};

// Everything one call produced.  The records of a call include those of
// the calls nested in it.
struct CallResult {
  std::vector<Value> outputs;  // as handed back by sci_gateway
  std::vector<Error> errors;   // every error reported, in order
  std::optional<Error> error;  // the last of them, the one shown
  std::vector<CountCheck> count_checks;
  std::vector<VariableRequest> variables;
  std::vector<FunctionRun> runs;
  std::vector<AllocationRequest> allocations;
};

// The gateway that call() goes through.
MVT_HOST_API void set_gateway(Gateway gateway);

// Interpreter functions, by name.
MVT_HOST_API void define_function(const std::string &name, Function function);
MVT_HOST_API void forget_function(const std::string &name);
MVT_HOST_API void forget_functions();

// Runs the library's function number index (com_.fin) on inputs placed at
// positions 1.., with com_.rhs = inputs.size() and com_.lhs = outputs.  An
// outermost call starts a fresh frame, fresh records and fresh fault
// counters; a nested call (from an interpreter function) keeps the caller's
// frame, records and com_/intersci_ aside and places its variables above
// the caller's data.
MVT_HOST_API CallResult call(int index, const std::vector<Value> &inputs, int outputs);

// The same with com_.rhs set to input_count whatever the inputs placed.
MVT_HOST_API CallResult call_with_input_count(int index, const std::vector<Value> &inputs,
                                              int input_count, int outputs);

// The variable at a position of the current frame (after an outermost call:
// the frame that call left).
MVT_HOST_API std::optional<Value> variable_at(int position);

// Value written into every real variable that createvar_ creates, so that
// values nobody wrote stand out.  A quiet NaN unless set.
MVT_HOST_API void set_fill_value(double value);

// Faults.  Counts start again at every outermost call; faults last until
// clear_faults().  A refusal of the nth of 0 refuses nothing; a failure or
// an altered output of the nth run of 0 is one at every run.
MVT_HOST_API void refuse_variable(int nth);    // the nth createvar_
MVT_HOST_API void refuse_allocation(int nth);  // the nth allocation announced
MVT_HOST_API void fail_function(const std::string &name, int nth_run = 0,
                                std::string message = "error raised by the test");
// The output of the named function's nth run goes through change first.
MVT_HOST_API void alter_output(const std::string &name, std::function<Value(const Value &)> change,
                               int nth_run = 0);
MVT_HOST_API void clear_faults();

// Whether calls keep their records (count checks, variables, runs,
// allocations); on unless switched off, e.g. for a benchmark.
MVT_HOST_API void set_recording(bool on);

// Whether the records of function runs keep their inputs
// (FunctionRun::inputs); on unless switched off, e.g. for a fuzzer, which
// does not read them: off, the host reuses their storage from run to run.
MVT_HOST_API void set_run_inputs_recorded(bool on);

// Allocations announced since the host was loaded.
MVT_HOST_API std::size_t allocation_count();

// Every allocation announced of more than this many bytes is refused, as
// by an interpreter short of memory; 0, the default, sets no limit.  Not a
// fault: clear_faults() leaves it.
MVT_HOST_API void set_allocation_limit(std::size_t bytes);

}  // namespace mvt::memory_host

#endif
