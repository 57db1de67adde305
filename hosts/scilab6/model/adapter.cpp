// The user's model for the interior-point solver (see adapter.h).
#include "model/adapter.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "callable.hxx"
#include "model/call.h"
#include "model/text.h"
#include "model/values.h"

namespace mvt_scilab6 {
namespace {

types::Double *column(const double *values, int rows) {
  auto *matrix = new types::Double(rows, 1);
  std::copy(values, values + rows, matrix->get());
  return matrix;
}

const char solver_name[] = "mvt_ipm_sc";

}  // namespace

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
    const int ierr = call_routine(target.routine, host_role, controls_, states_, u, x, k, out,
                                  entries_.vector(host_role));
    if (ierr != 0) {
      const std::string line = routine_failure(solver_name, to_utf8(target.name).c_str(), ierr, k);
      fault(index, k, "ierr", std::to_wstring(ierr), from_utf8(line.data(), line.size()));
    }
    return ierr;
  }
  return run_function(target.function, index, u, x, k, out);
}

const ModelTarget *ScilabModel::notice_unlinked() {
  const ModelTarget *gone = targets_.unlinked_routine();
  if (gone != nullptr) {
    stopped_ = true;
  }
  return gone;
}

int ScilabModel::run_function(types::Callable *function, int role, const double *u, const double *x,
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
  CallFailure failure;
  const bool ran = call_for_status(function, arguments, 1, results, failure);
  int code = 0;
  if (!ran) {
    const std::wstring message = without_line_end(failure.message);
    fault(role, k, "error", message, message.empty() ? L"(no message)" : message);
    code = 1;
  } else {
    code = take_result(role, k, results.empty() ? nullptr : results[0], out);
  }
  if (const ModelTarget *gone = notice_unlinked()) {
    // Seen before any routine is called again.
    fault(role, k, "unlinked", gone->name,
          L"The routine \"" + gone->name + L"\" was unlinked while \"" + name(role) + L"\" ran.");
    code = unlinked_code;
  }
  release_results(results, arguments);
  for (std::size_t i = 0; i < own; ++i) {  // the parameters are the entries'
    arguments[i]->killMe();
  }
  return code;
}

// The first output, as many real values as the role writes.
int ScilabModel::take_result(int role, int k, types::InternalType *result, double *out) {
  const int wanted = mvt::ipm::result_size(static_cast<mvt::ipm::Role>(role), states_, controls_);
  types::Double *first = real_matrix(result);
  if (first == nullptr || first->getSize() != wanted) {
    const std::wstring got = first == nullptr ? std::wstring(L"no real matrix")
                                              : std::to_wstring(first->getSize()) + L" values";
    const std::wstring detail = got + L": " + std::to_wstring(wanted) + L" expected";
    fault(role, k, "size", detail, L"It returned " + detail + L".");
    return 2;
  }
  std::copy(first->get(), first->get() + wanted, out);
  return 0;
}

void ScilabModel::fault(int role, int k, const char *kind, const std::wstring &detail,
                        const std::wstring &line) {
  failure_.note_first(name(role), role, k, kind, detail, line);
}

}  // namespace mvt_scilab6
