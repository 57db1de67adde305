// The in-memory interpreter: records, services and the C++ API of
// memory_host.h.
#include "memory_host.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <memory>

#include "interf/stack1.h"
#include "positions.h"
#include "stack-def.h"

extern "C" {
STACK_struct C2F(stack);
INTERSCI_struct C2F(intersci);
COM_struct C2F(com);
}

namespace {

using mvt::hosts::max_position;
using mvt::hosts::Positions;
using mvt::hosts::Slot;
using mvt::memory_host::AllocationRequest;
using mvt::memory_host::CallResult;
using mvt::memory_host::CountCheck;
using mvt::memory_host::Error;
using mvt::memory_host::Function;
using mvt::memory_host::FunctionRun;
using mvt::memory_host::Gateway;
using mvt::memory_host::Outcome;
using mvt::memory_host::Service;
using mvt::memory_host::Value;
using mvt::memory_host::VariableRequest;

constexpr long long store_size = vsiz;

// Error numbers, as the interpreter gives them.
constexpr int undefined_error = 4;
constexpr int stack_error = 17;
constexpr int input_count_error = 77;
constexpr int output_count_error = 78;
constexpr int gateway_error = 999;
constexpr int user_error = 10000;

// ---------------------------------------------------------------------------
// Frames: the variables of one call, where positions.h places them.

struct Frame {
  // Starts at double 1 for an outermost call; start_nested_call replaces it with one based above
  // the caller's variables.
  Positions positions;
  std::string fname;  // the function sci_gateway is running
};

// What belongs to one call and is kept aside while a nested call runs.
struct CallState {
  Frame frame;
  std::vector<Value> outputs;
  std::vector<Error> errors;
  // Both copies are filled by start_nested_call alone; while a call runs, its live values are in
  // the global com_ and intersci_.
  COM_struct com{};
  INTERSCI_struct intersci{};
};

struct OutputChange {
  std::function<Value(const Value &)> change;
  int nth_run = 0;
};

struct FunctionFailure {
  int nth_run = 0;
  std::string message;
};

struct Faults {
  // Compared with counts that start at 1, so 0 matches no request.
  int refused_variable = 0;
  int refused_allocation = 0;
  std::map<std::string, FunctionFailure> failures;
  std::map<std::string, OutputChange> changes;
};

// The records of the outermost call, nested calls included.
struct Log {
  std::vector<CountCheck> count_checks;
  std::vector<VariableRequest> variables;
  std::vector<FunctionRun> runs;
  std::vector<AllocationRequest> allocations;
};

// Reset by start_outermost_call and shared by the nested calls, so the nth request or run is
// counted over the whole nest.
struct Counters {
  int variables_created = 0;
  int allocations = 0;
  std::map<std::string, int> runs_of;
};

struct Host {
  Gateway gateway = nullptr;
  // Shared, so that a function redefined while it runs lives on until it
  // returns, without a copy at every run.
  std::map<std::string, std::shared_ptr<const Function>> functions;
  Faults faults;
  CallState current;
  // Above 0 while a gateway runs; call_with_input_count takes a call made then as nested.
  int depth = 0;
  Counters counters;
  Log log;
  // Not in Counters, so it keeps growing from one outermost call to the next.
  std::size_t allocations_since_load = 0;
  std::size_t allocation_limit = 0;  // bytes; 0: none
  bool recording = true;
  bool recording_run_inputs = true;
  std::deque<std::vector<Value>> input_buffers;  // by depth, see input_buffer()
  // What a created variable holds until the gateway writes it; NaN makes a value read too early
  // show up in the results.
  double fill_value = std::numeric_limits<double>::quiet_NaN();
};

Host &host() {
  static Host instance;
  return instance;
}

Frame &frame() { return host().current.frame; }

// ---------------------------------------------------------------------------
// Errors.

void report(int number, std::string message) {
  host().current.errors.push_back(Error{number, std::move(message)});
}

// fname is empty until sci_gateway runs in this call, so errors met while placing inputs carry no
// prefix.
std::string prefixed(const std::string &message) {
  const std::string &fname = frame().fname;
  return fname.empty() ? message : fname + ": " + message;
}

void report_stack_exceeded() {
  report(stack_error, prefixed("stack size exceeded (Use stacksize function to increase it).\n"));
}

// ---------------------------------------------------------------------------
// Value store.

// Doubles taken by a value; -1 when its shape is not acceptable.
long long doubles_for(const Value &value) {
  if (value.type == 'c') {
    // Rounds up to whole doubles with one byte more for the closing NUL: 7 bytes give 15 / 8 = 1
    // double, 8 bytes give 16 / 8 = 2, and an empty text still takes 1.
    return static_cast<long long>((value.text.size() + sizeof(double)) / sizeof(double));
  }
  if (value.rows < 0 || value.cols < 0) {
    return -1;
  }
  if (value.type != 'd') {
    return 0;
  }
  // Widened before multiplying, so that large int dimensions do not overflow; a matrix whose shape
  // disagrees with its number of values is turned down.
  const long long count = static_cast<long long>(value.rows) * value.cols;
  return count == static_cast<long long>(value.values.size()) ? count : -1;
}

void write_value(const Slot &slot, const Value &value) {
  if (value.type == 'c') {
    char *to = mvt::hosts::bytes(slot);
    std::memcpy(to, value.text.data(), value.text.size());
    to[value.text.size()] = '\0';
  } else if (value.type == 'd') {
    std::copy(value.values.begin(), value.values.end(), mvt::hosts::values(slot));
  }
}

// Places a value at position, above the lower positions; the positions
// above are forgotten.  False when it does not fit.
bool place(Frame &f, int position, const Value &value) {
  long long free = 0;
  // reserve refuses a negative count, so the -1 of an unacceptable shape ends here like a value
  // too large, before anything held is changed.
  Slot *slot = f.positions.reserve(position, doubles_for(value), &free);
  if (slot == nullptr) {
    return false;
  }
  slot->type = value.type;
  slot->rows = value.rows;
  slot->cols = value.cols;
  slot->data = mvt::hosts::data_position(value.type, slot->first);
  write_value(*slot, value);
  return true;
}

// The variable as a value, into v, whose storage is reused.
void read_into(const Slot &slot, Value &v) {
  // A string's shape is rebuilt from its bytes, not taken from the slot: the text runs to the
  // first NUL, rows becomes its length in bytes and cols 1. Values and text are both set or
  // cleared, since v may still hold another variable from an earlier run.
  v.type = slot.type;
  if (slot.type == 'c') {
    const char *from = mvt::hosts::bytes(slot);
    v.text.assign(from, std::strlen(from));
    v.rows = static_cast<int>(v.text.size());
    v.cols = 1;
    v.values.clear();
    return;
  }
  v.rows = slot.rows;
  v.cols = slot.cols;
  v.text.clear();
  if (slot.type != 'd') {
    v.values.clear();
    return;
  }
  const double *from = mvt::hosts::values(slot);
  v.values.assign(from, from + (slot.end - slot.first));
}

Value read_value(const Slot &slot) {
  Value v;
  read_into(slot, v);
  return v;
}

// Null for a position out of range as well as for an empty one, so callers need no range check of
// their own.
const Slot *slot_at(int position) { return frame().positions.held(position); }

// ---------------------------------------------------------------------------
// Services.

int check_count(bool of_inputs, const std::string &fname, int count, int min, int max) {
  // Both bounds are allowed. The check is recorded whether it passes or not; a failure also
  // reports the range, as "2 to 4" for min 2 and max 4, or "2" when the two are equal.
  const bool passed = count >= min && count <= max;
  if (host().recording) {
    host().log.count_checks.push_back(CountCheck{of_inputs, count, min, max, passed});
  }
  if (passed) {
    return 1;
  }
  const std::string range =
      min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
  const char *what = of_inputs ? "input" : "output";
  report(of_inputs ? input_count_error : output_count_error,
         fname + ": Wrong number of " + what + " argument(s): " + range + " expected.\n");
  return 0;
}

std::string wrong_type_message(int position, char wanted) {
  const std::string expected = wanted == 'c' ? "A string expected.\n" : "A real matrix expected.\n";
  return prefixed("Wrong type for input argument #" + std::to_string(position) + ": " + expected);
}

// The first complaint that applies is the one reported: nothing at the position, then a type code
// other than 'd' or 'c', then a variable of another type. On refusal m, n and l keep what they
// held, and the record has shape and data position 0.
int get_input(int position, char wanted, int *m, int *n, int *l) {
  VariableRequest request{Service::getrhsvar, position, wanted, 0, 0, 0, false};
  const Slot *slot = slot_at(position);
  if (slot == nullptr) {
    report(gateway_error, prefixed("Input argument #" + std::to_string(position) + " missing.\n"));
  } else if (wanted != 'd' && wanted != 'c') {
    report(gateway_error, prefixed(std::string("Type code \"") + wanted + "\" not supported.\n"));
  } else if (slot->type != wanted) {
    report(gateway_error, wrong_type_message(position, wanted));
  } else {
    request.granted = true;
    request.rows = slot->rows;
    request.cols = slot->cols;
    request.data = slot->data;
    *m = request.rows;
    *n = request.cols;
    *l = request.data;
  }
  if (host().recording) {
    host().log.variables.push_back(request);
  }
  return request.granted ? 1 : 0;
}

// Reports why a createvar_ cannot be served; true when it can.
bool variable_acceptable(int position, char type, long long count) {
  if (!Positions::valid(position)) {
    report(gateway_error, prefixed("Variable position " + std::to_string(position) +
                                   " outside 1 to " + std::to_string(max_position) + ".\n"));
    return false;
  }
  if (type != 'd') {
    report(gateway_error, prefixed(std::string("Type code \"") + type + "\" not supported.\n"));
    return false;
  }
  // A count of -1 stands for a negative dimension. Passing here means the count fits an empty
  // store; whether it fits above the lower positions is settled by reserve.
  if (count < 0 || count > store_size) {
    report_stack_exceeded();
    return false;
  }
  return true;
}

int create_variable(int position, char type, int rows, int cols, int *l) {
  Host &h = host();
  VariableRequest request{Service::createvar, position, type, rows, cols, 0, false};
  // Counted before any check, so a request turned down for its position or type also uses up a
  // number of refuse_variable's count.
  const int nth = ++h.counters.variables_created;
  // The signs are tested first because two negative dimensions would multiply to a positive count:
  // -1 by -2 would pass for 2 doubles.
  const long long count = (rows < 0 || cols < 0) ? -1 : static_cast<long long>(rows) * cols;
  if (variable_acceptable(position, type, count)) {
    long long free = 0;
    // An injected refusal skips reserve, so position and those above it keep their variables, just
    // as when the store really lacks room.
    Slot *slot = nth == h.faults.refused_variable
                     ? nullptr
                     : frame().positions.reserve(position, count, &free);
    if (slot == nullptr) {
      report_stack_exceeded();
    } else {
      const long long first = slot->first;
      *slot = Slot{'d', rows, cols, mvt::hosts::data_position('d', first), first, slot->end, 0};
      // Overwrites what earlier variables left in these doubles, which reserve does not touch.
      std::fill_n(mvt::hosts::values(*slot), count, h.fill_value);
      request.granted = true;
      request.data = slot->data;
      *l = request.data;
    }
  }
  if (h.recording) {
    h.log.variables.push_back(request);
  }
  return request.granted ? 1 : 0;
}

// With nth_selected 0 every run is meant; with 2, the second run of that name alone.
bool run_selected(int nth_selected, int nth) { return nth_selected == 0 || nth_selected == nth; }

// Runs the named function on copies of the inputs; the outcome, faults
// applied.
Outcome invoke(const std::string &name, const std::vector<Value> &inputs) {
  Host &h = host();
  const auto found = h.functions.find(name);
  if (found == h.functions.end()) {
    return Outcome::failure("Undefined variable: " + name + "\n");
  }
  // A run made to fail by a fault is counted too, while a call of an undefined name is not. With a
  // failure armed for run 1 and a change for run 2, the second attempt is the one altered.
  const int nth = ++h.counters.runs_of[name];
  const auto failure = h.faults.failures.find(name);
  if (failure != h.faults.failures.end() && run_selected(failure->second.nth_run, nth)) {
    return Outcome::failure(failure->second.message);
  }
  // This share keeps the function alive while it runs; found is not used afterwards, as the
  // function may have erased its own entry.
  const std::shared_ptr<const Function> function = found->second;
  Outcome outcome = (*function)(inputs);
  const auto change = h.faults.changes.find(name);
  // Applied to a successful run's first output, the one run_function places. The change is looked
  // up after the run, so one armed by the function itself already counts.
  if (!outcome.error && !outcome.outputs.empty() && change != h.faults.changes.end() &&
      run_selected(change->second.nth_run, nth)) {
    outcome.outputs[0] = change->second.change(outcome.outputs[0]);
  }
  return outcome;
}

// Reads count variables from position first upwards: first 5 and count 3 read positions 5, 6 and
// 7. Elements already in inputs are overwritten in place to reuse their storage. At a gap the
// error is reported and inputs keeps those read so far.
bool collect_inputs(int first, int count, std::vector<Value> &inputs) {
  if (count < 0) {
    report(gateway_error, "Negative input count " + std::to_string(count) + ".\n");
    return false;
  }
  std::size_t read = 0;
  for (int i = 0; i < count; ++i) {
    const Slot *slot = slot_at(first + i);
    if (slot == nullptr) {
      report(gateway_error,
             prefixed("No variable at position " + std::to_string(first + i) + ".\n"));
      inputs.resize(read);
      return false;
    }
    if (read == inputs.size()) {
      inputs.emplace_back();
    }
    read_into(*slot, inputs[read++]);
  }
  // Drops the elements left from an earlier run that had more inputs.
  inputs.resize(read);
  return true;
}

// The inputs of a run at this depth of nesting, when no record keeps them:
// their storage serves again at the next run.
std::vector<Value> &input_buffer(int depth) {
  // One buffer for each depth, because a function may call the gateway again while it still reads
  // its own inputs; the nested run is one level deeper and fills another buffer.
  std::deque<std::vector<Value>> &buffers = host().input_buffers;
  while (buffers.size() <= static_cast<std::size_t>(depth)) {
    buffers.emplace_back();  // a deque keeps the others where they are
  }
  return buffers[static_cast<std::size_t>(depth)];
}

// Output 1 goes to position first, its values from the data position the
// input there had: the positions below have not moved since.
bool place_output(int position, const Value &output) {
  // Placing also empties the positions above: with inputs at 5, 6 and 7, the output takes 5, and 6
  // and 7 hold nothing afterwards.
  if (place(frame(), position, output)) {
    return true;
  }
  report_stack_exceeded();
  return false;
}

// Collects the inputs, runs the function and puts its first output where its first input was. The
// number of outputs asked for is recorded but does not affect the run. Returns 1 once the output
// is placed; every 0 returned here comes after a reported error.
int run_function(int first, const std::string &name, int outputs, int inputs_count) {
  Host &h = host();
  const bool keep_inputs = h.recording && h.recording_run_inputs;
  std::vector<Value> fresh;
  std::vector<Value> &inputs = keep_inputs ? fresh : input_buffer(h.depth);
  const bool have_inputs = collect_inputs(first, inputs_count, inputs);
  // Recorded before it runs, so that nested runs come after it; its inputs
  // are moved in once it has run.
  const std::size_t at = h.log.runs.size();
  // An index rather than a reference, as runs recorded by nested calls can make the vector
  // reallocate.
  if (h.recording) {
    h.log.runs.push_back(FunctionRun{
        name, static_cast<unsigned long>(name.size()), first, inputs_count, outputs, {}, false});
  }
  if (!have_inputs) {
    if (keep_inputs) {
      h.log.runs[at].inputs = std::move(inputs);
    }
    return 0;
  }
  // The inputs must stay in place until this returns, since the function receives them by
  // reference; only then may they move into the record.
  const Outcome outcome = invoke(name, inputs);
  if (keep_inputs) {
    h.log.runs[at].inputs = std::move(inputs);
  }
  if (outcome.error) {
    // The same lookup as in invoke tells an unknown name from a function that ran and failed.
    report(h.functions.count(name) != 0 ? user_error : undefined_error, *outcome.error);
    return 0;
  }
  if (outcome.outputs.empty()) {
    report(gateway_error, "Function " + name + " gave no output.\n");
    return 0;
  }
  if (!place_output(first, outcome.outputs[0])) {
    return 0;
  }
  if (h.recording) {
    h.log.runs[at].succeeded = true;
  }
  return 1;
}

void hand_back_outputs() {
  // An outputs count of 0 or less still hands back one output, if the gateway designated one.
  const int asked = std::max(1, C2F(com).lhs);
  for (int j = 1; j <= asked && j <= max_position; ++j) {
    // The positions are taken in order, and the first 0 ends the list: with lhsvar 4, 0, 6 and
    // three outputs asked for, only position 4 is read. A designated position that holds nothing
    // is an error, and the outputs before it are kept.
    const int position = C2F(intersci).lhsvar[j - 1];
    if (position == 0) {
      return;
    }
    const Slot *slot = slot_at(position);
    if (slot == nullptr) {
      report(gateway_error, prefixed("Output #" + std::to_string(j) + " designates position " +
                                     std::to_string(position) + ", which holds nothing.\n"));
      return;
    }
    host().current.outputs.push_back(read_value(*slot));
  }
}

// ---------------------------------------------------------------------------
// Calls.

struct LogMarks {
  // Sizes of the log's lists when a call starts; a nested call's own records are those from there
  // on.
  std::size_t count_checks;
  std::size_t variables;
  std::size_t runs;
  std::size_t allocations;
};

LogMarks marks_of(const Log &log) {
  return LogMarks{log.count_checks.size(), log.variables.size(), log.runs.size(),
                  log.allocations.size()};
}

// The records from mark on; an outermost call takes them all, as nothing
// reads them afterwards.
template <class T>
std::vector<T> since(std::vector<T> &records, std::size_t mark, bool outermost) {
  // A nested call copies instead, because its records must also stay in the log for the outermost
  // call's result.
  if (outermost) {
    std::vector<T> all;
    all.swap(records);
    return all;
  }
  return std::vector<T>(records.begin() + static_cast<std::ptrdiff_t>(mark), records.end());
}

// Restarts the counts that the nth faults are compared with. The armed faults, the defined
// functions and allocations_since_load carry over.
void start_outermost_call() {
  Host &h = host();
  h.counters = Counters{};
  h.log = Log{};
  h.current = CallState{};
}

// Keeps the caller's call aside; the nested call's data go above it.
CallState start_nested_call() {
  Host &h = host();
  // Read before the state is moved away below. If the caller's variables end with double 10, top
  // gives 11 and the nested call's first variable starts at Stk[10], so the caller's data stay
  // intact in the shared store.
  const long long base = h.current.frame.positions.top();
  h.current.com = C2F(com);
  h.current.intersci = C2F(intersci);
  CallState caller = std::move(h.current);
  h.current = CallState{};
  h.current.frame.positions = Positions(base);
  return caller;
}

// Must come after result_of_call, since it discards the nested call's outputs and errors along
// with its frame. The globals are restored too, as the caller's gateway goes on reading them.
void end_nested_call(CallState caller) {
  Host &h = host();
  h.current = std::move(caller);
  C2F(com) = h.current.com;
  C2F(intersci) = h.current.intersci;
}

bool place_inputs(const std::vector<Value> &inputs) {
  if (inputs.size() > static_cast<std::size_t>(max_position)) {
    report(gateway_error, "More than " + std::to_string(max_position) + " inputs.\n");
    return false;
  }
  Frame &f = frame();
  // In ascending order, because placing a position empties those above it.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const int position = static_cast<int>(i) + 1;
    if (!place(f, position, inputs[i])) {
      report_stack_exceeded();
      return false;
    }
  }
  return true;
}

void run_gateway() {
  Host &h = host();
  if (h.gateway == nullptr) {
    report(gateway_error, "No gateway set.\n");
    return;
  }
  // Raised just around the gateway and lowered even after an exception; left too high, the next
  // outermost call would be taken for a nested one.
  ++h.depth;
  try {
    h.gateway();
  } catch (...) {
    report(gateway_error, "The gateway let an exception escape.\n");
  }
  --h.depth;
  // Once the gateway has returned, as the Scilab 6 host does.
  try {
    hand_back_outputs();
  } catch (...) {
    // nothing can be handed back
  }
}

CallResult result_of_call(const LogMarks &marks, bool outermost) {
  Host &h = host();
  CallResult result;
  result.outputs = std::move(h.current.outputs);
  result.errors = std::move(h.current.errors);
  // All errors are returned in errors; error is the last one reported.
  if (!result.errors.empty()) {
    result.error = result.errors.back();
  }
  result.count_checks = since(h.log.count_checks, marks.count_checks, outermost);
  result.variables = since(h.log.variables, marks.variables, outermost);
  result.runs = since(h.log.runs, marks.runs, outermost);
  result.allocations = since(h.log.allocations, marks.allocations, outermost);
  // A moved-from vector has no guaranteed content, so both are emptied explicitly.
  h.current.outputs.clear();
  h.current.errors.clear();
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// The gateway interface.  No exception leaves a service.

extern "C" {

// The name comes with its length and need not end in a NUL. An exception gives 0, the same answer
// as a failed check.
int C2F(checkrhs)(char *fname, int *imin, int *imax, unsigned long fname_len) try {
  return check_count(true, std::string(fname, fname_len), C2F(com).rhs, *imin, *imax);
} catch (...) {
  return 0;
}

int C2F(checklhs)(char *fname, int *imin, int *imax, unsigned long fname_len) try {
  return check_count(false, std::string(fname, fname_len), C2F(com).lhs, *imin, *imax);
} catch (...) {
  return 0;
}

int C2F(getrhsvar)(int *number, char *type, int *m, int *n, int *lr,
                   unsigned long /*type_len*/) try {
  return get_input(*number, type[0], m, n, lr);
} catch (...) {
  return 0;
}

int C2F(createvar)(int *number, char *type, int *m, int *n, int *lr,
                   unsigned long /*type_len*/) try {
  return create_variable(*number, type[0], *m, *n, lr);
} catch (...) {
  return 0;
}

int C2F(scistring)(int *ifirst, char *name, int *mlhs, int *mrhs, unsigned long name_len) try {
  return run_function(*ifirst, std::string(name, name_len), *mlhs, *mrhs);
} catch (const std::exception &e) {
  // An exception thrown by a model function arrives here, as invoke does not catch it, and becomes
  // an error of the call instead of passing through the library.
  report(user_error, e.what());
  return 0;
} catch (...) {
  return 0;
}

int Scierror(int iv, const char *fmt, ...) {
  // Once to measure, once to format.
  va_list args;
  va_start(args, fmt);
  // clang-analyzer 14 does not see the va_start just above.
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
  const int length = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  // The format could not be applied, so its raw text is reported instead.
  if (length < 0) {
    report(iv, fmt);
    return 0;
  }
  // One byte more than the measured length, for the NUL that vsnprintf writes; the reported string
  // leaves it out.
  std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
  va_start(args, fmt);
  std::vsnprintf(text.data(), text.size(), fmt, args);
  va_end(args);
  try {
    report(iv, std::string(text.data(), static_cast<std::size_t>(length)));
  } catch (...) {
    // nothing can be recorded
  }
  return 0;
}

int sci_gateway(char *name, GT F) try {
  // Every entry function takes its name; the table declares it without.
  const auto entry = reinterpret_cast<int (*)(char *)>(reinterpret_cast<void (*)()>(F));
  // Set before the entry function runs, so that the messages of the services it uses start with
  // its name.
  frame().fname = name;
  // Clears old designations, so that an entry function which sets none hands back nothing.
  std::fill(std::begin(C2F(intersci).lhsvar), std::end(C2F(intersci).lhsvar), 0);
  entry(name);
  return 0;
} catch (...) {
  return 0;
}

// A plain host offers only the services every host offers.
#if !defined(MVT_PLAIN_HOST)
int C2F(mvt_varinfo)(int *position, char *type, int *m, int *n) {
  // A query without side effects: an empty position gives 0 with no error reported, type, m and n
  // are left alone, and nothing is recorded.
  const Slot *slot = slot_at(*position);
  if (slot == nullptr) {
    return 0;
  }
  *type = slot->type;
  *m = slot->rows;
  *n = slot->cols;
  return 1;
}

int C2F(mvt_allocation_hook)(size_t bytes) try {
  Host &h = host();
  ++h.allocations_since_load;
  const int nth = ++h.counters.allocations;
  // The limit itself is still granted: with a limit of 1024, a request for 1024 bytes passes and
  // one for 1025 is refused. A request must pass both this and the nth refusal.
  const bool within_limit = h.allocation_limit == 0 || bytes <= h.allocation_limit;
  const bool granted = nth != h.faults.refused_allocation && within_limit;
  if (h.recording) {
    h.log.allocations.push_back(AllocationRequest{bytes, granted});
  }
  return granted ? 1 : 0;
} catch (...) {
  return 0;
}
#endif

}  // extern "C"

// ---------------------------------------------------------------------------
// The C++ API.

namespace mvt::memory_host {

void set_gateway(Gateway gateway) { host().gateway = gateway; }

void define_function(const std::string &name, Function function) {
  // Replaces an existing definition; a run under way holds its own share of the old one.
  host().functions[name] = std::make_shared<const Function>(std::move(function));
}

void forget_function(const std::string &name) { host().functions.erase(name); }

void forget_functions() { host().functions.clear(); }

CallResult call(int index, const std::vector<Value> &inputs, int outputs) {
  return call_with_input_count(index, inputs, static_cast<int>(inputs.size()), outputs);
}

// input_count goes into com_.rhs as given while all of inputs are placed, so the count the gateway
// sees can differ from what the positions hold.
CallResult call_with_input_count(int index, const std::vector<Value> &inputs, int input_count,
                                 int outputs) {
  Host &h = host();
  const bool outermost = h.depth == 0;
  CallState caller;
  if (outermost) {
    start_outermost_call();
  } else {
    caller = start_nested_call();
  }
  // Taken after the log is reset, so an outermost call's marks are all 0.
  const LogMarks marks = marks_of(h.log);
  // Cleared after start_nested_call has saved the caller's values, which would otherwise be lost.
  C2F(intersci) = INTERSCI_struct{};
  C2F(com) = COM_struct{};
  C2F(com).fin = index;
  C2F(com).rhs = input_count;
  C2F(com).lhs = outputs;
  // When the inputs do not fit, the gateway is not run and the result carries the error alone.
  if (place_inputs(inputs)) {
    run_gateway();
  }
  CallResult result = result_of_call(marks, outermost);
  if (!outermost) {
    end_nested_call(std::move(caller));
  }
  return result;
}

// Looks in the current call's frame. An outermost call's frame stays after it returns, until the
// next one starts, so its variables can still be read then.
std::optional<Value> variable_at(int position) {
  const Slot *slot = slot_at(position);
  if (slot == nullptr) {
    return std::nullopt;
  }
  return read_value(*slot);
}

void set_fill_value(double value) { host().fill_value = value; }

// Turns off the log alone; the counts behind the faults, the outputs and the errors go on as
// before.
void set_recording(bool on) { host().recording = on; }

void set_run_inputs_recorded(bool on) { host().recording_run_inputs = on; }

// Stays armed until changed or cleared, and as the counts restart, it strikes again in each later
// outermost call that gets that far.
void refuse_variable(int nth) { host().faults.refused_variable = nth; }

void refuse_allocation(int nth) { host().faults.refused_allocation = nth; }

// One failure is kept for each name; arming another replaces it. The function itself is not run
// when the failure strikes.
void fail_function(const std::string &name, int nth_run, std::string message) {
  host().faults.failures[name] = FunctionFailure{nth_run, std::move(message)};
}

void alter_output(const std::string &name, std::function<Value(const Value &)> change,
                  int nth_run) {
  host().faults.changes[name] = OutputChange{std::move(change), nth_run};
}

// The allocation limit is kept outside Faults and stays in force; set_allocation_limit(0) lifts
// it.
void clear_faults() { host().faults = Faults{}; }

std::size_t allocation_count() { return host().allocations_since_load; }

void set_allocation_limit(std::size_t bytes) { host().allocation_limit = bytes; }

}  // namespace mvt::memory_host
