// Calls of model functions and routines (see call.h).
#include "model/call.h"

#include <algorithm>
#include <limits>

#include "callable.hxx"
#include "configvariable.hxx"
#include "context.hxx"
#include "overload.hxx"
#include "scilabexception.hxx"
#include "state.h"
extern "C" {
#include "lasterror.h"
#include "sciprint.h"
}

namespace mvt_scilab6 {

// Runs what a model name stands for and turns the outcome into a flag, a code or an exception. For
// Scilab functions the calls are layered: call_user_function does the call with its stack entry
// and recursion count, call_catching adds held arguments and turns an error into a CallFailure,
// and call_for_status also drops the recorded error lines. A linked routine goes through
// call_routine instead, on inputs laid out in this shared buffer. The next call_routine overwrites
// the buffer and may move it, so no pointer into it may be kept.
std::vector<double> routine_inputs_copy;

namespace {

using StepRoutine = void (*)(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out,
                             int *ierr);
using FinalRoutine = void (*)(int *n_etat, double *x, int *k, double *out, int *ierr);
using StepRoutineWithParameters = void (*)(int *n_cmd, int *n_etat, double *u, double *x, int *k,
                                           double *par, int *n_par, double *out, int *ierr);
using FinalRoutineWithParameters = void (*)(int *n_etat, double *x, int *k, double *par, int *n_par,
                                            double *out, int *ierr);

// The routine's output takes the place of its inputs in the store, and
// what it writes to its inputs must reach nobody: it is given copies, the
// control's values first, then the state's, then the parameters.
double *copy_inputs(const double *u, int n_cmd, const double *x, int n_etat,
                    const ParameterVector *parameters) {
  const int n_par = parameters == nullptr ? 0 : parameters->count;
  // With 2 controls, 3 states and 4 parameters this is 10: controls from index 0, states from 2,
  // parameters from 5, and one spare slot that keeps the buffer from being empty when every count
  // is 0.
  const std::size_t size = static_cast<std::size_t>(n_cmd) + n_etat + n_par + 1;
  // Grows only, so a solve's repeated calls stop allocating once the largest layout has been met.
  if (routine_inputs_copy.size() < size) {
    routine_inputs_copy.resize(size);
  }
  double *to = routine_inputs_copy.data();
  for (int i = 0; i < n_cmd; ++i) {  // a few values: a loop beats a call of memcpy
    to[i] = u[i];
  }
  for (int i = 0; i < n_etat; ++i) {
    to[n_cmd + i] = x[i];
  }
  for (int i = 0; i < n_par; ++i) {
    to[n_cmd + n_etat + i] = parameters->values[i];
  }
  return to;
}

// Holds the call stack entry and the recursion count of one call.
class CallBookkeeping {
 public:
  // Only the stack entry is made here; the recursion count must already have been raised, since
  // the destructor undoes both.
  explicit CallBookkeeping(types::Callable *function) {
    ConfigVariable::where_begin(0, 0, function);
  }
  ~CallBookkeeping() {
    ConfigVariable::where_end();
    ConfigVariable::decreaseRecursion();
  }
  CallBookkeeping(const CallBookkeeping &) = delete;
  CallBookkeeping &operator=(const CallBookkeeping &) = delete;
};

}  // namespace

// Keeps a reference to the caller's vector, not a copy: the vector must outlive this object and
// hold the same non-null values at its end, or the counts no longer pair up.
HeldArguments::HeldArguments(std::vector<types::InternalType *> &values) : values_(values) {
  for (types::InternalType *value : values_) {
    value->IncreaseRef();
  }
}

HeldArguments::~HeldArguments() {
  for (types::InternalType *value : values_) {
    value->DecreaseRef();
  }
}

// A function may hand back one of its inputs, which its owner still releases. With arguments {a,
// b} and results {b, c, null}, only c is killed.
void release_results(const std::vector<types::InternalType *> &results,
                     const std::vector<types::InternalType *> &arguments) {
  for (types::InternalType *result : results) {
    if (result != nullptr &&
        std::find(arguments.begin(), arguments.end(), result) == arguments.end()) {
      result->killMe();
    }
  }
}

bool call_user_function(types::Callable *function, std::vector<types::InternalType *> &in,
                        int outputs, std::vector<types::InternalType *> &out) {
  // Raised before the bookkeeping exists, so that a refused increase is not followed by a
  // decrease.
  if (!ConfigVariable::increaseRecursion()) {
    throw ast::RecursionException();
  }
  CallBookkeeping bookkeeping(function);
  types::optional_list options;
  try {
    return function->call(in, options, outputs, out) != types::Callable::Error;
  } catch (const ast::InternalError &error) {
    // The function's stack entry is still in place here, because bookkeeping is declared outside
    // the try. The name is set only when none is recorded, so in nested calls the innermost
    // function keeps the blame while the error passes outwards.
    ConfigVariable::fillWhereError(error.GetErrorLocation().first_line);
    if (ConfigVariable::getLastErrorFunction().empty()) {
      ConfigVariable::setLastErrorFunction(function->getName());
    }
    throw;
  }
}

bool call_catching(types::Callable *function, std::vector<types::InternalType *> &arguments,
                   int outputs, std::vector<types::InternalType *> &results, CallFailure &failure) {
  HeldArguments held(arguments);
  try {
    if (call_user_function(function, arguments, outputs, results)) {
      return true;
    }
    // The call reported an error without throwing, so what it said is read from Scilab's last
    // error.
    const wchar_t *last = getLastErrorMessage();
    failure.message = last == nullptr ? L"" : last;
    failure.number = getLastErrorNumber();
  } catch (const ast::InternalAbort &) {
    // An abort is no failure of the model: it goes on to the interpreter, with failure left as it
    // was. This handler must stay ahead of the one for ScilabException, which would swallow it.
    throw;
  } catch (const ast::ScilabException &error) {
    failure.message = error.GetErrorMessage();
    failure.number = error.GetErrorNumber();
  }
  return false;
}

bool call_for_status(types::Callable *function, std::vector<types::InternalType *> &arguments,
                     int outputs, std::vector<types::InternalType *> &results,
                     CallFailure &failure) {
  const bool ran = call_catching(function, arguments, outputs, results, failure);
  // Only a failed call clears the recorded lines; an abort leaves by exception and skips this.
  if (!ran) {
    ConfigVariable::resetWhereError();
  }
  return ran;
}

bool call_model_function(const ModelTarget &target, std::vector<types::InternalType *> &in,
                         int outputs, std::vector<types::InternalType *> &out) {
  const std::wstring &name = target.name;
  // A function already resolved wins; otherwise the name is looked up at each call, so one defined
  // since then is found.
  types::Callable *function = target.function != nullptr ? target.function : user_function(name);
  if (function != nullptr) {
    return call_user_function(function, in, outputs, out);
  }
  const std::wstring missing =
      L"No Scilab function or linked routine is named \"" + name + L"\".\n";
  types::InternalType *visible = symbol::Context::getInstance()->get(symbol::Symbol(name));
  if (visible != nullptr && visible->isCallable()) {
    // Only a local function of the library's own has that name: not run.
    throw ast::InternalError(missing);
  }
  // Printed before Overload::call, which may leave by an exception. An empty name would have
  // nothing to quote.
  if (!name.empty()) {
    sciprint("%ls", missing.c_str());
  }
  // Scilab says it in its own words too.
  return Overload::call(name, in, outputs, out) != types::Callable::Error;
}

int call_routine(LinkedRoutine routine, Role role, int n_cmd, int n_etat, const double *u,
                 const double *x, int k, double *out, long long count,
                 const ParameterVector *parameters) {
  // Counts and step go to the routine by address, so it gets local copies and cannot change the
  // caller's.
  int cmd_count = n_cmd;
  int etat_count = n_etat;
  int step = k;
  int ierr = 0;
  const bool with_control = mvt::takes_control(role);
  // Must come before out is filled, since out may lie over u and x: filled first, the routine
  // would read NaN as its state. For a role without control no control value is copied, so u may
  // be null, and the state starts at index 0.
  double *control = copy_inputs(u, with_control ? n_cmd : 0, x, n_etat, parameters);
  double *state = control + (with_control ? n_cmd : 0);
  double *par = state + n_etat;
  int par_count = parameters == nullptr ? 0 : parameters->count;
  // A value that the routine never writes stays NaN instead of showing what the store held before.
  std::fill(out, out + count, std::numeric_limits<double>::quiet_NaN());
  // The signature follows from whether parameters is null, not from their count: an empty vector
  // still selects the longer form, with a count of 0. The cast is unchecked, so the linked routine
  // must take exactly these arguments.
  if (parameters != nullptr && with_control) {
    reinterpret_cast<StepRoutineWithParameters>(routine)(&cmd_count, &etat_count, control, state,
                                                         &step, par, &par_count, out, &ierr);
  } else if (parameters != nullptr) {
    reinterpret_cast<FinalRoutineWithParameters>(routine)(&etat_count, state, &step, par,
                                                          &par_count, out, &ierr);
  } else if (with_control) {
    reinterpret_cast<StepRoutine>(routine)(&cmd_count, &etat_count, control, state, &step, out,
                                           &ierr);
  } else {
    reinterpret_cast<FinalRoutine>(routine)(&etat_count, state, &step, out, &ierr);
  }
  return ierr;
}

// Widening byte by byte holds for ASCII only. Caller mvt_J_sc, name f, ierr 2 and k 5 give:
// mvt_J_sc: The routine "f" set ierr = 2 at step 5.
std::wstring routine_failure(const char *caller, const std::wstring &name, int ierr, int k) {
  const std::string head = caller;  // one of our functions' names, in ASCII
  return std::wstring(head.begin(), head.end()) + L": The routine \"" + name + L"\" set ierr = " +
         std::to_wstring(ierr) + L" at step " + std::to_wstring(k) + L".\n";
}

}  // namespace mvt_scilab6
