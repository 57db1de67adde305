// mvt_model_sc: what a model name stands for, found as the library's
// requests find it, and a linked routine run as they run it, for Scilab
// code that evaluates the model itself (mvt_check_sc).
//
//   [kind, fn] = mvt_model_sc(name)
//     kind "function" (fn is the Scilab function), "routine" (a linked
//     routine; fn is []) or "" (neither).
//   y = mvt_model_sc(name, role, u, x, k, p1, ...)  roles L, L_u, L_x, f, f_u, f_x
//   y = mvt_model_sc(name, role, x, k, p1, ...)     roles phi, phi_x
//     name may also be an entry list("name", q1, ...) as the other
//     functions take it: its parameters q1, ... come before p1, ...
//     runs what name stands for in that role: the Scilab function, with
//     the scopes of the mvt_* functions hidden from it and the parameters
//     p1, ... after k (y its first output, as it is), or the routine (y
//     shaped as the role's output, NaN where the routine wrote nothing),
//     with its second signature when one real vector of parameters
//     follows k.
//     A Scilab function may take a row of steps k, one per column of u
//     and x (the vectorized form); a routine takes one step.
//   [names, params, kinds, refusal] = mvt_model_sc(entries, "model")
//     the model's eight entries (8 strings, or a list of 8 entries, each a
//     string or list("name", p1, ...)) read, resolved and checked once:
//     names the 1 x 8 names, params a list of 8 lists (the parameters of
//     each, list() for a plain name), kinds 1 x 8 "function", "routine"
//     or "" (neither), as [kind] = mvt_model_sc(name) says.  Entries that
//     are malformed, or a routine's parameters that are not one real
//     vector, are refused: the error says why, naming input argument #1;
//     with refusal asked, its words (without this function's name) come
//     back there instead ("" when none) and the other outputs are [].
//   t = mvt_model_sc([], table)   one of the host's tables (tables.cpp)
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "callable.hxx"
#include "gateways/guard.h"
#include "gateways/host_functions.h"
#include "list.hxx"
#include "model/adapter.h"
#include "model/call.h"
#include "model/derived.h"
#include "model/failure.h"
#include "model/parameters.h"
#include "model/scopes.h"
#include "model/text.h"
#include "model/values.h"
#include "role_table.h"
#include "scilabexception.hxx"
extern "C" {
#include "Scierror.h"
#include "api_scilab.h"
#include "lasterror.h"
}

namespace mvt_scilab6 {
namespace {

const char fname[] = "mvt_model_sc";

// The role named so in the role table, or -1.
int role_index(const wchar_t *name) {
  for (int i = 0; i < role_count; ++i) {
    const char *role = mvt::role_table[i].name;
    std::size_t at = 0;
    while (role[at] != '\0' && name[at] == static_cast<wchar_t>(role[at])) {
      ++at;
    }
    if (role[at] == '\0' && name[at] == L'\0') {
      return i;
    }
  }
  return -1;
}

// "\"L\", \"L_u\", ... or \"phi_x\"": the roles' names as an error lists them.
std::string role_list() {
  std::string list;
  for (int i = 0; i < role_count; ++i) {
    list += i == 0 ? "" : i + 1 < role_count ? ", " : " or ";
    list += std::string("\"") + mvt::role_table[i].name + "\"";
  }
  return list;
}

types::InternalType *value(scilabVar var) { return reinterpret_cast<types::InternalType *>(var); }

scilabVar var(types::InternalType *value) { return reinterpret_cast<scilabVar>(value); }

int describe(const std::wstring &name, int nout, scilabVar *out) {
  if (nout > 2) {
    Scierror(999, "%s: Wrong number of output argument(s): %d to %d expected.\n", fname, 1, 2);
    return STATUS_ERROR;
  }
  ModelTarget target = resolve_model(name);
  const wchar_t *kind = target.function != nullptr  ? L"function"
                        : target.routine != nullptr ? L"routine"
                                                    : L"";
  out[0] = var(new types::String(kind));
  if (nout == 2) {
    out[1] = var(target.function != nullptr ? static_cast<types::InternalType *>(target.function)
                                            : types::Double::Empty());
  }
  release_target(target);
  return STATUS_OK;
}

// Whether the second input asks for the model's entries ("model").
bool is_model_request(scilabVar asked) {
  types::String *text = single_string(value(asked));
  return text != nullptr && same_text(text->get(0), L"model");
}

// Why entries are no model (the words after "fname: "), or "" with
// entries read and the names resolved in targets.
std::wstring model_refusal(types::InternalType *given, ModelEntries &entries,
                           ModelTargets &targets) {
  const std::wstring count = std::to_wstring(role_count);
  const bool strings = given != nullptr && given->isString();
  const bool list = given != nullptr && given->getType() == types::InternalType::ScilabList;
  if (strings && given->getAs<types::String>()->getSize() != role_count) {
    return L"Wrong size for input argument #1: " + count + L" names expected.";
  }
  if (!strings && !list) {
    return L"Wrong type for input argument #1: A string vector or a list expected.";
  }
  if (list && given->getAs<types::List>()->getSize() != role_count) {
    return L"Wrong size for input argument #1: A list of " + count + L" entries expected.";
  }
  const int bad = entries.read(given);
  if (bad > 0) {
    return L"Wrong type for input argument #1: names(" + std::to_wstring(bad) + L"): " +
           from_utf8(entry_refusal, std::strlen(entry_refusal)) + L" expected.";
  }
  for (int i = 0; i < role_count; ++i) {
    const auto role = static_cast<Role>(i);
    const ModelTarget &target = targets.of(role, entries.name(role));
    if (target.function == nullptr && target.routine != nullptr &&
        entries.refused_for_routine(role)) {
      return L"Wrong value for input argument #1: names(" + std::to_wstring(i + 1) + L") (\"" +
             entries.name(role) + L"\"): " +
             from_utf8(routine_parameters_refusal, std::strlen(routine_parameters_refusal)) + L".";
    }
  }
  return L"";
}

int describe_model(types::InternalType *given, int nout, scilabVar *out) {
  if (nout > 4) {
    Scierror(999, "%s: Wrong number of output argument(s): %d to %d expected.\n", fname, 1, 4);
    return STATUS_ERROR;
  }
  ModelEntries entries;
  ModelTargets targets;
  const std::wstring refusal = model_refusal(given, entries, targets);
  if (!refusal.empty() && nout < 4) {
    Scierror(999, "%s: %ls\n", fname, refusal.c_str());
    return STATUS_ERROR;
  }
  if (!refusal.empty()) {
    for (int i = 0; i < 3; ++i) {
      out[i] = var(types::Double::Empty());
    }
    out[3] = var(new types::String(refusal.c_str()));
    return STATUS_OK;
  }
  auto *names = new types::String(1, role_count);
  auto *params = new types::List();
  auto *kinds = new types::String(1, role_count);
  for (int i = 0; i < role_count; ++i) {
    const auto role = static_cast<Role>(i);
    names->set(i, entries.name(role).c_str());
    auto *own = new types::List();
    for (types::InternalType *parameter : entries.parameters(role)) {
      own->append(parameter);
    }
    params->append(own);
    const ModelTarget &target = targets.of(role, entries.name(role));
    kinds->set(i, target.function != nullptr  ? L"function"
                  : target.routine != nullptr ? L"routine"
                                              : L"");
  }
  out[0] = var(names);
  if (nout > 1) {
    out[1] = var(params);
  } else {
    params->killMe();
  }
  if (nout > 2) {
    out[2] = var(kinds);
  } else {
    kinds->killMe();
  }
  if (nout > 3) {
    out[3] = var(new types::String(L""));
  }
  return STATUS_OK;
}

types::Double *real_input(scilabVar *in, int position) {
  types::Double *matrix = real_matrix(value(in[position - 1]));
  if (matrix == nullptr) {
    Scierror(999, "%s: Wrong type for input argument #%d: A real matrix expected.\n", fname,
             position);
  }
  return matrix;
}

// Raises the error of a failed call as the function's own (999 when it has
// no number).
int raise_failure(const ModelCall &call) {
  Scierror(call.number() > 0 ? call.number() : 999, "%ls", call.line().c_str());
  return STATUS_ERROR;
}

// Runs the function of target on its arguments as a request runs a model
// function: with the scopes of our functions hidden, so that it sees the
// variables that it sees when the user calls it.
int run_function(ModelCall &call, const ModelTarget &target, Role role, double step,
                 std::vector<types::InternalType *> arguments, scilabVar *out) {
  std::vector<types::InternalType *> results;
  bool ran = false;
  {
    HiddenScopes scopes;
    scopes.hide();
    ran = call.function(target, static_cast<int>(role), step, arguments, results);
  }
  if (!ran) {
    release_results(results, arguments);
    return raise_failure(call);
  }
  auto is_argument = [&arguments](const types::InternalType *result) {
    return std::find(arguments.begin(), arguments.end(), result) != arguments.end();
  };
  types::InternalType *first = results.empty() ? nullptr : results[0];
  for (std::size_t i = 1; i < results.size(); ++i) {
    if (results[i] != first && !is_argument(results[i])) {
      results[i]->killMe();
    }
  }
  if (first == nullptr) {
    Scierror(999, "%s: \"%ls\" returned no value.\n", fname, target.name.c_str());
    return STATUS_ERROR;
  }
  // An argument handed back is the caller's value: a copy goes out.
  out[0] = var(is_argument(first) ? first->clone() : first);
  return STATUS_OK;
}

// The parameters of a call: those of the entry list, then those after k.
Parameters call_parameters(const Parameters &from_entry, int first, int nin, scilabVar *in) {
  Parameters parameters = from_entry;
  for (int i = first; i < nin; ++i) {
    parameters.push_back(value(in[i]));
  }
  return parameters;
}

int run(const wchar_t *wide_name, const Parameters &entry_parameters, Role role, int nin,
        scilabVar *in, scilabVar *out) {
  const bool with_control = mvt::takes_control(role);
  const int expected = 2 + mvt::input_count(role);
  if (nin < expected) {
    Scierror(999, "%s: Wrong number of input argument(s): at least %d expected.\n", fname,
             expected);
    return STATUS_ERROR;
  }
  types::Double *u = with_control ? real_input(in, 3) : nullptr;
  types::Double *x = real_input(in, expected - 1);
  types::Double *k = real_input(in, expected);
  if ((with_control && u == nullptr) || x == nullptr || k == nullptr) {
    return STATUS_ERROR;
  }
  // A routine writes as many values as u and x hold, and reads u: neither
  // may be empty.  The step is an int, as the library hands it.
  for (const auto &[vector, position] : {std::pair{u, 3}, std::pair{x, expected - 1}}) {
    if (vector != nullptr && vector->getSize() == 0) {
      Scierror(999, "%s: Wrong size for input argument #%d: A non-empty vector expected.\n", fname,
               position);
      return STATUS_ERROR;
    }
  }
  // A Scilab function of the vectorized form takes a row of steps, one per
  // column of u and x; its failure is then on the steps of a pass (-1).
  const bool steps_row = k->getRows() == 1 && k->getSize() > 1;
  if (k->getSize() != 1 && !steps_row) {
    Scierror(999, "%s: Wrong size for input argument #%d: A real scalar expected.\n", fname,
             expected);
    return STATUS_ERROR;
  }
  for (int i = 0; i < k->getSize(); ++i) {
    const double step = k->get(i);
    if (!(step >= 0 && step <= INT_MAX && step == std::floor(step))) {
      Scierror(999, "%s: Wrong value for input argument #%d: An integer from 0 to %d expected.\n",
               fname, expected, INT_MAX);
      return STATUS_ERROR;
    }
  }
  const double k_value = steps_row ? -1.0 : k->get(0);
  const Parameters given = call_parameters(entry_parameters, expected, nin, in);
  // Each run forgets the failure record, and one that fails leaves its own.
  forget_model_failure();
  ModelCall call(fname, nullptr, failure_record(), ModelCall::as_error);
  Derivation derivation;
  if (read_derivation(wide_name, given, &derivation) && derivation.role == role) {
    // A derived role: its base function run here, as run_function runs
    // one; a routine's failure is said as mvt_derive_sc's.
    ModelCall derived(derived_caller, nullptr, failure_record(), ModelCall::as_error);
    types::Double *result = nullptr;
    {
      HiddenScopes scopes;
      scopes.hide();
      result = derive_value(derived, derivation, u, x, k);
    }
    if (result == nullptr) {
      return raise_failure(derived);
    }
    out[0] = var(result);
    return STATUS_OK;
  }
  ModelTarget target = resolve_model(wide_name);
  if (target.function != nullptr) {
    std::vector<types::InternalType *> arguments;
    for (int i = 2; i < expected; ++i) {
      arguments.push_back(value(in[i]));
    }
    arguments.insert(arguments.end(), given.begin(), given.end());
    int status = STATUS_ERROR;
    try {
      status = run_function(call, target, role, k_value, std::move(arguments), out);
    } catch (...) {
      release_target(target);
      throw;
    }
    release_target(target);
    return status;
  }
  if (target.routine == nullptr) {
    Scierror(999,
             "%s: Wrong value for input argument #%d: \"%ls\" is neither a Scilab function nor a "
             "linked routine.\n",
             fname, 1, target.name.c_str());
    return STATUS_ERROR;
  }
  if (steps_row) {  // a routine runs on one step, as the library hands it
    Scierror(999, "%s: Wrong size for input argument #%d: A real scalar expected.\n", fname,
             expected);
    return STATUS_ERROR;
  }
  ParameterVector parameters;
  if (!given.empty() && !parameter_vector(given, &parameters)) {
    // The parameters came from the entry, or from the arguments after k.
    const int position = entry_parameters.empty() ? expected + 1 : 1;
    Scierror(999, "%s: Wrong value for input argument #%d: %s.\n", fname, position,
             routine_parameters_refusal);
    return STATUS_ERROR;
  }
  const int n_cmd = u == nullptr ? 0 : u->getSize();
  const int n_etat = x->getSize();
  const mvt::OutputShape shape = mvt::output_shape(role, n_cmd, n_etat);
  std::vector<double> values(static_cast<std::size_t>(shape.rows) * shape.cols);
  if (call.routine(target, role, n_cmd, n_etat, u == nullptr ? nullptr : u->get(), x->get(),
                   static_cast<int>(k_value), shape, values.data(),
                   given.empty() ? nullptr : &parameters) != 0) {
    return raise_failure(call);
  }
  auto *result = new types::Double(shape.rows, shape.cols);
  std::copy(values.begin(), values.end(), result->get());
  out[0] = var(result);
  return STATUS_OK;
}

int serve(int nin, scilabVar *in, int nopt, int nout, scilabVar *out) {
  if (nopt > 0) {
    Scierror(999, "%s: Wrong number of input argument(s): named arguments are not accepted.\n",
             fname);
    return STATUS_ERROR;
  }
  if (nin < 1) {  // a role with too few inputs is refused by its count
    Scierror(999, "%s: Wrong number of input argument(s): %d or at least %d expected.\n", fname, 1,
             4);
    return STATUS_ERROR;
  }
  if (nin == 2 && is_model_request(in[1])) {
    return describe_model(value(in[0]), nout, out);
  }
  std::wstring name;
  Parameters entry_parameters;
  if (!split_entry(value(in[0]), &name, &entry_parameters)) {
    Scierror(999, "%s: Wrong type for input argument #%d: %s expected.\n", fname, 1, entry_refusal);
    return STATUS_ERROR;
  }
  if (nin == 1) {
    return describe(name, nout, out);
  }
  if (nout > 1) {
    Scierror(999, "%s: Wrong number of output argument(s): %d expected.\n", fname, 1);
    return STATUS_ERROR;
  }
  types::String *role = single_string(value(in[1]));
  const int index = role == nullptr ? -1 : role_index(role->get(0));
  if (index < 0) {
    Scierror(999, "%s: Wrong value for input argument #%d: %s expected.\n", fname, 2,
             role_list().c_str());
    return STATUS_ERROR;
  }
  return run(name.c_str(), entry_parameters, static_cast<Role>(index), nin, in, out);
}

}  // namespace

int model_gateway(scilabEnv /*env*/, int nin, scilabVar *in, int nopt, scilabOpt /*opt*/, int nout,
                  scilabVar *out) {
  return guarded(fname, [&] {
    if (nopt == 0 && is_table_request(nin, in)) {
      return table_request(in, nout, out);  // reads only: never refused
    }
    return refused_inside_user_code() ? STATUS_ERROR : serve(nin, in, nopt, nout, out);
  });
}

}  // namespace mvt_scilab6
