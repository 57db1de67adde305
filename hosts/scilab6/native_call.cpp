// Model names resolved for a request (see native_call.h), and the call of a
// linked routine on the bridge's variables in the value store.
#include "native_call.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "../../src/Avec_contraintes/fonctions.h"
#include "model_failure.h"
#include "request.h"
#include "scopes.h"
#include "stack-c.h"
#include "text.h"

// Scilab's headers after the library's: both define C2F alike.
#include "callable.hxx"
#include "configvariable.hxx"
#include "context.hxx"
#include "overload.hxx"
#include "scilabexception.hxx"
extern "C" {
#include "sciprint.h"
}

namespace mvt_scilab6 {
namespace {

// ---------------------------------------------------------------------------
// Roles.  The bridge names a function by handing the registry entry itself.

const char *const registry[role_count] = {L_name,     L_cmd_name,  L_etat_name, f_name,
                                          f_cmd_name, f_etat_name, phi_name,    phi_etat_name};

// Addresses are compared, not text, so a copy of a registry name gives -1. The index found is also
// the Role value, which find relies on when it casts it.
int role_of_entry(const char *name) {
  for (int i = 0; i < role_count; ++i) {
    if (registry[i] == name) {
      return i;
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------
// The user's Scilab function.

types::InternalType *value_of(symbol::Variable &variable, const symbol::ScopedVariable &scoped) {
  // Where a scope sees the name as global, the shared global value counts, not the pointer stored
  // for that scope.
  if (variable.isGlobal() && scoped.m_globalVisible) {
    return variable.getGlobalValue();
  }
  return scoped.m_pIT;
}

// The innermost function value of variable at level at most `level`, or
// else the function of that name in a library (genlib), which Scilab finds
// only when no variable of that name is visible.  The variable's values
// are stacked by level; those set aside are put back in order.
types::Callable *innermost_function(symbol::Variable &variable, int level,
                                    const symbol::Symbol &key) {
  // Filled from the innermost value outwards. With values at levels 5, 3 and 1 and a limit of 2,
  // those at 5 and 3 are set aside, and the one at 1 is taken if it is a function.
  std::vector<symbol::ScopedVariable *> above;
  types::Callable *found = nullptr;
  while (!variable.empty() && found == nullptr) {
    symbol::ScopedVariable *scoped = variable.top();
    types::InternalType *value = value_of(variable, *scoped);
    if (scoped->m_iLevel <= level && value != nullptr && value->isCallable()) {
      found = value->getAs<types::Callable>();
    } else {
      above.push_back(scoped);
      variable.pop();
    }
  }
  if (found == nullptr) {
    // The loop found nothing, so the variable is empty by now and get can answer only from the
    // libraries. This lookup therefore has to come before the values are put back.
    types::InternalType *value = symbol::Context::getInstance()->get(key);
    if (value != nullptr && value->isCallable()) {
      found = value->getAs<types::Callable>();
    }
  }
  // Deepest first: level 3 goes back before level 5, so the innermost value ends on top again.
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    variable.put(*it);
  }
  return found;
}

// ---------------------------------------------------------------------------
// Linked routines.

LinkedRoutine linked_routine(const std::wstring &name) {
  // getEntryPoint takes a pointer to writable characters, hence a terminated copy of the name.
  std::vector<wchar_t> wide(name.begin(), name.end());
  wide.push_back(L'\0');
  // link fills functionPtr but leaves bOK false: the pointer tells.
  ConfigVariable::EntryPointStr *entry = ConfigVariable::getEntryPoint(wide.data());
  return entry == nullptr ? nullptr : entry->functionPtr;
}

using StepRoutine = void (*)(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out,
                             int *ierr);
using FinalRoutine = void (*)(int *n_etat, double *x, int *k, double *out, int *ierr);

// The two phi roles get neither n_cmd nor u and are called through FinalRoutine, the others
// through StepRoutine.
bool takes_control(Role role) { return role != Role::phi && role != Role::phi_x; }

// Copies of the routine's inputs: its output takes the place of the
// bridge's variables in the store.
std::vector<double> control_copy;
// Kept from call to call to avoid allocating; the contents matter only within one call_routine.
std::vector<double> state_copy;

// The extra element keeps the result non-null even when count is 0. call_routine picks the
// routine's signature by whether control is null, so a step routine with no controls must still
// get a pointer.
double *copy_of(std::vector<double> &copy, const double *values, int count) {
  if (copy.size() < static_cast<std::size_t>(count) + 1) {
    copy.resize(static_cast<std::size_t>(count) + 1);
  }
  double *to = copy.data();
  for (int i = 0; i < count; ++i) {  // a few values: a loop beats a call of memcpy
    to[i] = values[i];
  }
  return to;
}

double *store_at(long long first) { return C2F(stack).Stk + (first - 1); }

// Holds the call stack entry and the recursion count of one call.
class CallBookkeeping {
 public:
  // increaseRecursion must have succeeded beforehand: the constructor does not count the call, but
  // the destructor takes one count back.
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

// ---------------------------------------------------------------------------

types::Callable *user_function(const std::wstring &name) {
  if (name.empty()) {
    return nullptr;
  }
  const symbol::Symbol key(name);
  symbol::Variable *variable = symbol::Context::getInstance()->getOrCreate(key);
  return innermost_function(*variable, user_level(), key);
}

ModelTarget resolve_model(const std::wstring &name) {
  ModelTarget target;
  target.function = user_function(name);
  if (target.function != nullptr) {
    // This reference keeps the function alive if model code clears or redefines its variable
    // meanwhile; release_target gives it back.
    target.function->IncreaseRef();
  } else if (!name.empty()) {
    target.routine = linked_routine(name);
  }
  return target;
}

void release_target(ModelTarget &target) {
  if (target.function != nullptr) {
    // killMe deletes only an object without references, so ours has to go first. Resetting the
    // target afterwards makes a second release do nothing.
    target.function->DecreaseRef();
    target.function->killMe();
  }
  target = ModelTarget{};
}

ModelTargets::~ModelTargets() {
  for (ModelTarget &target : targets_) {
    release_target(target);
  }
}

const ModelTarget *ModelTargets::find(const char *name, std::size_t size) {
  const int index = role_of_entry(name);
  if (index < 0) {
    return nullptr;
  }
  // Set on cached lookups too, so role() matches the latest successful find; a null result leaves
  // the earlier role in place.
  role_ = static_cast<Role>(index);
  // A name that stands for nothing yields an empty target, so a separate flag is needed to
  // remember that it was already looked up.
  if (!resolved_[index]) {
    targets_[index] = resolve_model(from_utf8(name, size));
    resolved_[index] = true;
  }
  return &targets_[index];
}

// Only a reference to the caller's vector is kept: it must outlive this object and hold the same
// elements until the destructor runs, or the counts no longer balance.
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

bool call_user_function(types::Callable *function, std::vector<types::InternalType *> &in,
                        int outputs, std::vector<types::InternalType *> &out) {
  // A refusal throws before bookkeeping exists, so no count is taken back that was never added.
  if (!ConfigVariable::increaseRecursion()) {
    throw ast::RecursionException();
  }
  CallBookkeeping bookkeeping(function);
  types::optional_list options;
  try {
    return function->call(in, options, outputs, out) != types::Callable::Error;
  } catch (const ast::InternalError &error) {
    // bookkeeping is declared outside the try block, so the function's entry is still on the call
    // stack when the error line is filled in.
    ConfigVariable::fillWhereError(error.GetErrorLocation().first_line);
    if (ConfigVariable::getLastErrorFunction().empty()) {
      ConfigVariable::setLastErrorFunction(function->getName());
    }
    throw;
  }
}

bool call_model_function(const ModelTarget *target, const std::wstring &name,
                         std::vector<types::InternalType *> &in, int outputs,
                         std::vector<types::InternalType *> &out) {
  // A target without a function is not looked up again; only a null target leads to a lookup by
  // name.
  types::Callable *function = target != nullptr ? target->function : user_function(name);
  if (function != nullptr) {
    return call_user_function(function, in, outputs, out);
  }
  const std::wstring missing =
      L"No Scilab function or linked routine is named \"" + name + L"\".\n";
  // Unlike user_function, get applies no level limit, so it can find a function that user_function
  // passed over.
  types::InternalType *visible = symbol::Context::getInstance()->get(symbol::Symbol(name));
  if (visible != nullptr && visible->isCallable()) {
    // Only a local function of the library's own has that name: not run.
    throw ast::InternalError(missing);
  }
  if (!name.empty()) {
    sciprint("%ls", missing.c_str());
  }
  // Scilab says it in its own words too.
  return Overload::call(name, in, outputs, out) != types::Callable::Error;
}

int call_routine(LinkedRoutine routine, Role role, int n_cmd, int n_etat, const double *u,
                 const double *x, int k, double *out) {
  // The routine receives addresses, so it may write to these locals without changing the caller's
  // values.
  int cmd_count = n_cmd;
  int etat_count = n_etat;
  int step = k;
  int ierr = 0;
  // Both copies must be made before out is filled with NaN, since out may overlap x and u. Values
  // the routine leaves unset then show up as NaN.
  double *state = copy_of(state_copy, x, n_etat);
  double *control = takes_control(role) ? copy_of(control_copy, u, n_cmd) : nullptr;
  const OutputShape shape = output_shape(role, n_cmd, n_etat);
  std::fill(out, out + static_cast<long>(shape.rows) * shape.cols,
            std::numeric_limits<double>::quiet_NaN());
  if (control != nullptr) {
    reinterpret_cast<StepRoutine>(routine)(&cmd_count, &etat_count, control, state, &step, out,
                                           &ierr);
  } else {
    reinterpret_cast<FinalRoutine>(routine)(&etat_count, state, &step, out, &ierr);
  }
  return ierr;
}

std::string routine_failure(const char *caller, const char *name, int ierr, int k) {
  char line[160];
  // snprintf cuts the line at 159 characters when the names are long.
  std::snprintf(line, sizeof line, "%s: The routine \"%s\" set ierr = %d at step %d.\n", caller,
                name, ierr, k);
  return line;
}

bool run_routine(Request &request, int first, const char *name, Role role, LinkedRoutine routine,
                 int inputs) {
  const bool with_control = takes_control(role);
  if (inputs != (with_control ? 3 : 2)) {
    return false;
  }
  // With first = 5, a step role has control at 5, state at 6 and step at 7; a phi role has state
  // at 5 and step at 6, and control then merely names the state slot again.
  const Slot &control = request.positions.at(first);
  const Slot &state = request.positions.at(with_control ? first + 1 : first);
  const Slot &step = request.positions.at(first + inputs - 1);
  if (control.type != 'd' || state.type != 'd' || step.type != 'd' || step.end <= step.first) {
    return false;
  }
  const int n_cmd = with_control ? control.rows * control.cols : 0;
  const int n_etat = state.rows * state.cols;
  // Sizes, step and pointers are all taken before reserve, which resets the slots that control,
  // state and step refer to.
  const int k = static_cast<int>(*store_at(step.first));
  const double *u = with_control ? store_at(control.first) : nullptr;
  const double *x = store_at(state.first);
  const OutputShape shape = output_shape(role, n_cmd, n_etat);
  const long count = static_cast<long>(shape.rows) * shape.cols;
  long long free = 0;
  Slot *slot = request.positions.reserve(first, count, &free);
  if (slot == nullptr) {
    sciprint(
        "%s: Output argument #1 of \"%s\" does not fit the value store: %ld values, %lld free.\n",
        request.fname, name, count, free);
    return false;
  }
  slot->type = 'd';
  slot->rows = shape.rows;
  slot->cols = shape.cols;
  slot->data = data_position('d', slot->first);
  // reserve moves no data, so u and x still point at the inputs although their slots are gone. The
  // output may start on top of them, which call_routine allows for by copying first.
  const int ierr = call_routine(routine, role, n_cmd, n_etat, u, x, k, store_at(slot->first));
  if (ierr != 0) {
    const std::string line = routine_failure(request.fname, name, ierr, k);
    sciprint("%s", line.c_str());
    note_failed_routine(name, k, line);
    return false;
  }
  return true;
}

}  // namespace mvt_scilab6
