// scistring_: runs what a model name stands for, a user's Scilab function or
// a linked routine, on variables of the value store and places its first
// output where the library reads it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <string>

#include "interface/request.h"
#include "model/adapter.h"
#include "model/call.h"
#include "model/failure.h"
#include "model/parameters.h"
#include "model/text.h"

// Scilab's headers after the library's: both define C2F alike.
#include "model/values.h"
#include "scilabexception.hxx"
extern "C" {
#include "lasterror.h"
#include "sciprint.h"
}

namespace mvt_scilab6 {
namespace {

// ---------------------------------------------------------------------------
// Arguments.

types::Double *real_argument(ModelArguments &arguments, int index, const Slot &slot) {
  types::Double *value = index < max_kept_arguments ? arguments.kept[index] : nullptr;
  if (value == nullptr || value->getRows() != slot.rows || value->getCols() != slot.cols) {
    value = new types::Double(slot.rows, slot.cols);
    if (index < max_kept_arguments) {
      if (arguments.kept[index] != nullptr) {
        arguments.kept[index]->killMe();
      }
      arguments.kept[index] = value;
    }
  }
  const long count = static_cast<long>(slot.rows) * slot.cols;
  std::memcpy(value->get(), values(slot), count * sizeof(double));
  return value;
}

types::InternalType *argument(ModelArguments &arguments, int index, const Slot &slot) {
  if (slot.type == 'd') {
    return real_argument(arguments, index, slot);
  }
  if (slot.type == 'c') {
    const char *bytes = mvt::hosts::bytes(slot);
    return new types::String(from_utf8(bytes, std::strlen(bytes)).c_str());
  }
  return nullptr;
}

bool is_kept(const ModelArguments &arguments, const types::InternalType *value) {
  return value != nullptr && std::find(std::begin(arguments.kept), std::end(arguments.kept),
                                       value) != std::end(arguments.kept);
}

bool is_argument(const ModelArguments &arguments, const types::InternalType *value) {
  return std::find(arguments.in.begin(), arguments.in.end(), value) != arguments.in.end();
}

// Frees the outputs and the arguments built for this call alone.  A kept
// argument that the function stored somewhere (a global, say) now belongs
// there and is not refilled again.
void release_call_values(ModelArguments &arguments) {
  // An output may hold an argument (a list of it, say): freeing the output
  // must not free the argument with it, so the arguments are held meanwhile.
  for (types::InternalType *value : arguments.in) {
    value->IncreaseRef();
  }
  for (std::size_t i = 0; i < arguments.out.size(); ++i) {
    types::InternalType *value = arguments.out[i];
    bool seen = is_argument(arguments, value);
    for (std::size_t j = 0; j < i && !seen; ++j) {
      seen = arguments.out[j] == value;
    }
    if (value != nullptr && !seen) {
      value->killMe();
    }
  }
  arguments.out.clear();
  for (types::InternalType *value : arguments.in) {
    value->DecreaseRef();
  }
  for (types::InternalType *value : arguments.in) {
    if (!is_kept(arguments, value)) {
      value->killMe();
    }
  }
  arguments.in.clear();
  for (types::Double *&kept : arguments.kept) {
    if (kept != nullptr && kept->isRef()) {
      kept = nullptr;
    }
  }
}

// ---------------------------------------------------------------------------
// The call.

// Shows what a failed call said, as it said it.
void show(const std::wstring &message) {
  if (message.empty()) {
    return;
  }
  const bool ends_line = message.back() == L'\n';
  sciprint("%ls%s", message.c_str(), ends_line ? "" : "\n");
}

// ---------------------------------------------------------------------------
// The first output.

char kind_letter(types::InternalType *value) {
  if (value->isDouble()) {
    return 'z';  // complex, or not a plain matrix
  }
  if (value->isString()) {
    return 'c';
  }
  if (value->isBool()) {
    return 'b';
  }
  if (value->isInt()) {
    return 'i';
  }
  return 'o';
}

void report_no_room(const Request &request, const char *name, long count, long long free) {
  sciprint(
      "%s: Output argument #1 of \"%s\" does not fit the value store: %ld values, %lld free.\n",
      request.fname, name, count, free);
}

// Records the output at position first: a real matrix with its values at
// the data position that the input there had (positions below first have
// not moved, so that is where placing it at first starts), anything else by
// its kind and shape alone.
bool place_output(Request &request, int first, types::InternalType *value, const char *name) {
  Positions &positions = request.positions;
  long long free = 0;
  if (value == nullptr) {
    positions.clear_from(first);  // the function gave no output
    return true;
  }
  types::Double *matrix = real_matrix(value);
  const long count = matrix == nullptr ? 0 : static_cast<long>(matrix->getSize());
  Slot *slot = positions.reserve(first, count, &free);
  if (slot == nullptr) {
    report_no_room(request, name, count, free);
    return false;
  }
  slot->data = data_position('d', slot->first);
  if (matrix == nullptr) {
    slot->type = kind_letter(value);
    if (value->isGenericType()) {
      slot->rows = value->getAs<types::GenericType>()->getRows();
      slot->cols = value->getAs<types::GenericType>()->getCols();
    }
    return true;
  }
  slot->type = 'd';
  slot->rows = matrix->getRows();
  slot->cols = matrix->getCols();
  std::memcpy(values(*slot), matrix->get(), count * sizeof(double));
  return true;
}

// Runs the routine of role on the variables of the request from position
// first on, and places its output at first as a Scilab function's output
// is placed.  A role given parameters runs the routine's second signature
// on them, which must be one real vector (seen when they were recorded).
bool run_routine(Request &request, ModelCall &call, int first, const char *name,
                 const ModelTarget &target, Role role, int inputs) {
  const bool with_control = mvt::takes_control(role);
  if (inputs != mvt::input_count(role)) {
    return false;
  }
  const Slot &control = request.positions.at(first);
  const Slot &state = request.positions.at(with_control ? first + 1 : first);
  const Slot &step = request.positions.at(first + inputs - 1);
  if (control.type != 'd' || state.type != 'd' || step.type != 'd' || step.end <= step.first) {
    return false;
  }
  const int n_cmd = with_control ? control.rows * control.cols : 0;
  const int n_etat = state.rows * state.cols;
  const int k = static_cast<int>(*values(step));
  if (model_parameters.refused_for_routine(role)) {
    char line[200];
    std::snprintf(line, sizeof line, "%s: names(%d) (\"%s\"): %s.\n", request.fname,
                  static_cast<int>(role) + 1, name, routine_parameters_refusal);
    call.refuse(target.name, static_cast<int>(role), k, from_utf8(line, std::strlen(line)));
    show(call.line());
    return false;
  }
  const double *u = with_control ? values(control) : nullptr;
  const double *x = values(state);
  const mvt::OutputShape shape = mvt::output_shape(role, n_cmd, n_etat);
  const long count = static_cast<long>(shape.rows) * shape.cols;
  long long free = 0;
  Slot *slot = request.positions.reserve(first, count, &free);
  if (slot == nullptr) {
    report_no_room(request, name, count, free);
    return false;
  }
  slot->type = 'd';
  slot->rows = shape.rows;
  slot->cols = shape.cols;
  slot->data = data_position('d', slot->first);
  if (call.routine(target, role, n_cmd, n_etat, u, x, k, values(*slot),
                   model_parameters.vector(role)) != 0) {
    show(call.line());
    return false;
  }
  return true;
}

// The step of a call, the last of its own arguments: NaN when it is no
// real number.
double step_of(const ModelArguments &arguments, int inputs) {
  types::Double *step = inputs < 1 ? nullptr : real_matrix(arguments.in[inputs - 1]);
  return step != nullptr && step->getSize() == 1 ? step->get(0)
                                                 : std::numeric_limits<double>::quiet_NaN();
}

// Runs a Scilab function, or else what the name stands for in Scilab's
// own terms, on the variables from position first on and then the
// parameters (held by their record, never freed here).  A function that
// unlinked a routine that the request holds (ulink) fails the request
// before that routine's address, which may be gone, is called.
bool run_function(Request &request, ModelCall &call, int first, const char *name,
                  const ModelTarget &target, int role, int outputs, int inputs,
                  const Parameters &parameters) {
  ModelArguments &arguments = request.arguments;
  arguments.in.clear();
  arguments.out.clear();
  for (int i = 0; i < inputs; ++i) {
    types::InternalType *value = argument(arguments, i, request.positions.at(first + i));
    if (value == nullptr) {
      release_call_values(arguments);
      return false;
    }
    arguments.in.push_back(value);
  }
  arguments.in.insert(arguments.in.end(), parameters.begin(), parameters.end());
  request.scopes.hide();
  bool placed =
      call.function(target, role, step_of(arguments, inputs), arguments.in, arguments.out, outputs);
  if (placed) {
    resetError();  // whatever the function caught itself is over
    types::InternalType *output = arguments.out.empty() ? nullptr : arguments.out[0];
    placed = place_output(request, first, output, name);
  } else {
    show(call.line());
  }
  release_call_values(arguments);
  return placed;
}

bool run_model_function(Request &request, int first, const char *name, std::size_t size,
                        int outputs, int inputs) {
  if (!Positions::valid(first) || inputs < 0 || first + inputs - 1 > max_position) {
    return false;
  }
  forget_model_failure();
  ModelCall call(request.fname, &request.targets, failure_record(), ModelCall::as_error);
  const int role = registry_role(name);
  if (role < 0) {  // no registry entry: a Scilab function, found when it is run
    ModelTarget by_name;
    by_name.name = from_utf8(name, size);
    return run_function(request, call, first, name, by_name, role, outputs, inputs, Parameters());
  }
  if (model_parameters.released(static_cast<Role>(role))) {
    // Run without them, a routine of the second signature would read its
    // output as its parameters.
    char line[240];
    std::snprintf(line, sizeof line, "%s: names(%d) (\"%s\"): %s.\n", request.fname, role + 1, name,
                  released_parameters_refusal);
    const Slot &step = request.positions.at(first + inputs - 1);
    const bool known = inputs > 0 && step.type == 'd' && step.end > step.first;
    call.refuse(from_utf8(name, size), role, known ? static_cast<int>(*values(step)) : -1,
                from_utf8(line, std::strlen(line)));
    show(call.line());
    return false;
  }
  const ModelTarget &target = request.targets.of(static_cast<Role>(role), name, size);
  if (target.function == nullptr && target.routine != nullptr) {
    return run_routine(request, call, first, name, target, static_cast<Role>(role), inputs);
  }
  return run_function(request, call, first, name, target, role, outputs, inputs,
                      model_parameters.of(static_cast<Role>(role)));
}

}  // namespace

ModelArguments::~ModelArguments() {
  for (types::Double *value : kept) {
    if (value != nullptr) {
      value->killMe();
    }
  }
}

}  // namespace mvt_scilab6

using namespace mvt_scilab6;

extern "C" int C2F(scistring)(int *ifirst, char *name, int *mlhs, int *mrhs,
                              unsigned long name_len) {
  Request *request = request_under_way("scistring_");
  if (request == nullptr) {
    return 0;
  }
  try {
    return run_model_function(*request, *ifirst, name, name_len, *mlhs, *mrhs) ? 1 : 0;
  } catch (const ast::InternalAbort &) {
    request->interruption = std::current_exception();  // raised again past the library
  } catch (const std::exception &error) {
    sciprint("%s: %s\n", request->fname, error.what());
  } catch (...) {
  }
  release_call_values(request->arguments);
  return 0;
}
