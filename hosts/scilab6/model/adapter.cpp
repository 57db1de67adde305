// The user's model as the host runs it (see adapter.h).
#include "model/adapter.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "callable.hxx"
#include "configvariable.hxx"
#include "model/text.h"
#include "model/values.h"
#include "scilabexception.hxx"
extern "C" {
#include "lasterror.h"
}

namespace mvt_scilab6 {
namespace {

using mvt::FailureKind;

types::Double *column(const double *values, int rows) {
  auto *matrix = new types::Double(rows, 1);
  std::copy(values, values + rows, matrix->get());
  return matrix;
}

std::wstring wide(const char *text) {
  return from_utf8(text, std::char_traits<char>::length(text));
}

}  // namespace

// ---------------------------------------------------------------------------
// One call in a role.

void ModelCall::fail(const std::wstring &name, int role, double step, FailureKind kind,
                     const std::wstring &detail, const std::wstring &line) {
  kind_ = kind;
  line_ = line;
  const std::wstring said = line.empty() ? std::wstring(L"(no message)") : line;
  if (report_ == as_status) {
    record_.note_first(name, role, step, mvt::failure_kind_name(kind), detail,
                       said);  // the solve's first
  } else {
    record_.note(name, role, step, mvt::failure_kind_name(kind), detail, said);
  }
}

void ModelCall::refuse(const std::wstring &name, int role, double step, const std::wstring &line) {
  number_ = 999;
  fail(name, role, step, FailureKind::error, line, line);
}

bool ModelCall::function(const ModelTarget &target, int role, double step,
                         std::vector<types::InternalType *> &arguments,
                         std::vector<types::InternalType *> &results, int outputs) {
  bool ran = false;
  {
    HeldArguments held(arguments);
    try {
      ran = call_model_function(target, arguments, outputs, results);
      if (!ran) {
        const wchar_t *last = getLastErrorMessage();
        line_ = last == nullptr ? L"" : last;
        number_ = getLastErrorNumber();
      }
    } catch (const ast::InternalAbort &) {
      throw;  // abort or exit: not a failure of the function, the end of the script
    } catch (const ast::ScilabException &error) {
      line_ = error.GetErrorMessage();
      number_ = error.GetErrorNumber();
    } catch (const std::exception &error) {
      line_ = wide(error.what());
      number_ = 0;
    }
  }
  if (!ran) {
    if (report_ == as_status) {
      ConfigVariable::resetWhereError();
    }
    const std::wstring message = without_line_end(line_);
    fail(target.name, role, step, FailureKind::error, message, message);
    line_ = line_.empty() ? message : line_;
  }
  const ModelTarget *gone = targets_ == nullptr ? nullptr : targets_->unlinked_routine();
  if (gone != nullptr) {
    // Seen before any routine is called again.
    number_ = 999;
    fail(target.name, role, step, FailureKind::unlinked, gone->name,
         wide(caller_) + L": The routine \"" + gone->name + L"\" was unlinked while \"" +
             target.name + L"\" ran.\n");
    return false;
  }
  return ran;
}

int ModelCall::routine(const ModelTarget &target, Role role, int n_cmd, int n_etat, const double *u,
                       const double *x, int k, double *out, const ParameterVector *parameters) {
  const int ierr = call_routine(target.routine, role, n_cmd, n_etat, u, x, k, out, parameters);
  if (ierr != 0) {
    const std::string line = routine_failure(caller_, to_utf8(target.name).c_str(), ierr, k);
    number_ = 999;
    fail(target.name, static_cast<int>(role), k, FailureKind::ierr, std::to_wstring(ierr),
         from_utf8(line.data(), line.size()));
  }
  return ierr;
}

bool ModelCall::values(const std::wstring &name, int role, int k, types::InternalType *result,
                       int wanted, double *out) {
  types::Double *first = real_matrix(result);
  if (first == nullptr || first->getSize() != wanted) {
    const std::wstring got = first == nullptr ? std::wstring(L"no real matrix")
                                              : std::to_wstring(first->getSize()) + L" values";
    const std::wstring detail = got + L": " + std::to_wstring(wanted) + L" expected";
    number_ = 999;
    fail(name, role, k, FailureKind::size, detail, L"It returned " + detail + L".");
    return false;
  }
  std::copy(first->get(), first->get() + wanted, out);
  return true;
}

// ---------------------------------------------------------------------------
// The model of a solve.

ModelRefusal ScilabModel::read(types::InternalType *names) {
  const int bad = entries_.read(names);
  if (bad == 0) {
    return {ModelRefusal::not_names, -1};
  }
  return bad > 0 ? ModelRefusal{ModelRefusal::entry, bad - 1} : ModelRefusal{};
}

ModelRefusal ScilabModel::resolve(int states, int controls) {
  states_ = states;
  controls_ = controls;
  for (int i = 0; i < role_count; ++i) {
    const auto role = static_cast<Role>(i);
    found_[i] = &targets_.of(role, entries_.name(role));
  }
  for (int i = 0; i < role_count; ++i) {
    if (found_[i]->function == nullptr && found_[i]->routine == nullptr) {
      return {ModelRefusal::missing, i};
    }
  }
  for (int i = 0; i < role_count; ++i) {
    if (found_[i]->function == nullptr && entries_.refused_for_routine(static_cast<Role>(i))) {
      return {ModelRefusal::routine_parameters, i};
    }
  }
  return {};
}

int ScilabModel::evaluate(mvt::ipm::Role role, const double *u, const double *x, int k,
                          double *out) {
  const int index = static_cast<int>(role);
  if (stopped_) {
    return unlinked_code;  // a routine may be gone: nothing is called any more
  }
  const ModelTarget &target = *found_[index];
  if (target.routine != nullptr) {
    const auto host_role = static_cast<Role>(index);
    return call_.routine(target, host_role, controls_, states_, u, x, k, out,
                         entries_.vector(host_role));
  }
  return run_function(target, index, u, x, k, out);
}

void ScilabModel::probing(bool on) {
  if (on) {
    before_probe_ = failure_;
  } else if (!unlinked_by_model()) {
    failure_ = before_probe_;
  }
}

const ModelTarget *ScilabModel::notice_unlinked() {
  const ModelTarget *gone = targets_.unlinked_routine();
  if (gone != nullptr) {
    stopped_ = true;
  }
  return gone;
}

int ScilabModel::run_function(const ModelTarget &target, int role, const double *u, const double *x,
                              int k, double *out) {
  std::vector<types::InternalType *> arguments;
  if (u != nullptr) {
    arguments.push_back(column(u, controls_));
  }
  arguments.push_back(column(x, states_));
  arguments.push_back(new types::Double(static_cast<double>(k)));
  const std::size_t own = arguments.size();
  const Parameters &parameters = entries_.parameters(static_cast<Role>(role));
  arguments.insert(arguments.end(), parameters.begin(), parameters.end());
  std::vector<types::InternalType *> results;
  int code = 0;
  if (!call_.function(target, role, k, arguments, results)) {
    code = call_.kind() == FailureKind::unlinked ? unlinked_code : 1;
  } else if (!call_.values(
                 target.name, role, k, results.empty() ? nullptr : results[0],
                 mvt::ipm::result_size(static_cast<mvt::ipm::Role>(role), states_, controls_),
                 out)) {
    code = 2;
  }
  if (call_.kind() == FailureKind::unlinked && code == unlinked_code) {
    stopped_ = true;
  }
  release_results(results, arguments);
  for (std::size_t i = 0; i < own; ++i) {  // the parameters are the entries'
    arguments[i]->killMe();
  }
  return code;
}

}  // namespace mvt_scilab6
