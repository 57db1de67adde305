// mvt_ipm_sc: the interior-point solve of the whole trajectory
// (solver/interior_point.h) on the user's model, for mvt_solve_sc's
// method "ipm".
//
//   r = mvt_ipm_sc(names, init_etat, etatinf, etatsup, alpha, u0, settings)
//
// names are the eight model functions (Scilab functions or linked
// routines, resolved as a request resolves them): 8 strings, or a list of
// 8 entries, each a string or list("name", p1, ...) whose parameters
// follow k in every call (a routine's must be one real vector); settings
// a struct (ipm_settings.h): umin and umax C x T, tol, max_iter, hessian,
// display "off", "final" (nothing here: the caller prints the final
// sentence) or "iter" (a line per iteration), output a Scilab function
// stop = output(it) or [], stall a Scilab function stop = stall(u, x) or
// [], called once where the iterations first stall (see
// mvt::ipm::Options::stall): %t ends the solve there, failed.  r is a
// struct: u, x, J, status, message, hist (one row per iteration, the
// first point first: iteration, objective, primal and dual infeasibility,
// barrier parameter, step, regularisation, line-search trials, 1 in the
// restoration phase), iterations, primal, dual, gap (the duality gap
// relative to max(1, |J|)), mu_sup, mu_inf, control_mu_sup,
// control_mu_inf, costates, calls (per role, in the order of names),
// value_sweeps, derivative_sweeps, hessian_sweeps, failure (a struct name,
// role, step, kind, detail, or []: kind "error" with the function's
// message, "ierr" with the routine's code, "size" with the values
// returned, "unlinked" with the name of the routine that the function
// unlinked, "nan" or "inf"), output_failure ("" or how opts.output ended
// the solve, the words after "opts.output ": "failed: " and why, or
// "returned a constant: %t or %f expected."),
// indefinite (%t when the reduced Hessian was not positive definite at
// the point returned), rejected (a struct role, step, kind "nan" or "inf"
// of the last trial point rejected for a value that is not a number, or
// []), stall_iteration (the iteration at which stall was called, 0 when
// it was not), stall_stopped (%t when it ended the solve) and
// stall_failure ("" or why stall failed: the solve then ended there too).
// it.status in output is "running", or the status the solve ends with at
// that iteration.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bool.hxx"
#include "callable.hxx"
#include "failure_kinds.h"
#include "gateways/guard.h"
#include "gateways/host_functions.h"
#include "gateways/ipm_settings.h"
#include "interior_point.h"
#include "list.hxx"
#include "model/call.h"
#include "model/failure.h"
#include "model/parameters.h"
#include "model/scopes.h"
#include "model/target.h"
#include "model/text.h"
#include "model/values.h"
#include "scilabexception.hxx"
#include "struct.hxx"
extern "C" {
#include "Scierror.h"
#include "api_scilab.h"
#include "lasterror.h"
#include "sciprint.h"
}

namespace mvt_scilab6 {
namespace {

const char fname[] = "mvt_ipm_sc";

using mvt::failure_kind_name;
using mvt::FailureKind;

// The kind of a value that is not finite: "nan" or "inf".
std::string not_a_number_kind(bool not_a_number) {
  return failure_kind_name(not_a_number ? FailureKind::nan : FailureKind::inf);
}
constexpr int input_count = 7;
constexpr int settings_position = 7;

types::InternalType *value(scilabVar var) { return reinterpret_cast<types::InternalType *>(var); }

types::Double *column(const double *values, int rows, int cols = 1) {
  auto *matrix = new types::Double(rows, cols);
  std::copy(values, values + static_cast<std::ptrdiff_t>(rows) * cols, matrix->get());
  return matrix;
}

types::Double *matrix_of(const std::vector<double> &values, int rows, int cols) {
  return column(values.data(), rows, cols);
}

// An error's message as a sentence of the caller's: without the line
// ends that Scierror's messages carry.
std::wstring without_line_end(std::wstring message) {
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
    message.pop_back();
  }
  return message;
}

// A value that opts.output returned instead of %t or %f, in the words of
// typeof: "a constant", "a string", "a 1-by-2 boolean matrix".
std::wstring described(types::InternalType *value) {
  if (value->isBool()) {
    auto *b = value->getAs<types::Bool>();
    return L"a " + std::to_wstring(b->getRows()) + L"-by-" + std::to_wstring(b->getCols()) +
           L" boolean matrix";
  }
  return L"a " + value->getTypeStr();
}

// Whether value is one of values (a function may return its argument).
bool contains(const std::vector<types::InternalType *> &values, const types::InternalType *value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Releases what a function returned, but not its own arguments handed back.
void release_results(const std::vector<types::InternalType *> &results,
                     const std::vector<types::InternalType *> &arguments) {
  for (types::InternalType *result : results) {
    if (result != nullptr && !contains(arguments, result)) {
      result->killMe();
    }
  }
}

// What a callback's first result says: %t (stop), %f (go on), or neither
// (no value, or one that is not a boolean scalar).
enum class Verdict { stop, go_on, none, not_boolean };

Verdict verdict_of(const std::vector<types::InternalType *> &results) {
  types::InternalType *first = results.empty() ? nullptr : results[0];
  if (first == nullptr) {
    return Verdict::none;
  }
  if (!first->isBool() || first->getAs<types::Bool>()->getSize() != 1) {
    return Verdict::not_boolean;
  }
  return first->getAs<types::Bool>()->get(0) != 0 ? Verdict::stop : Verdict::go_on;
}

// What went wrong in a model call, for the caller's report.
struct ModelFault {
  bool present = false;
  std::wstring name;
  int role = 0;
  int step = 0;
  std::string kind;
  std::wstring detail;
};

// The eight resolved names, held for the solve.
class Targets {
 public:
  // Resolved as a request resolves its names, kept for the solve.
  explicit Targets(const std::vector<std::wstring> &names) {
    for (int i = 0; i < role_count; ++i) {
      const std::wstring &name = names[static_cast<std::size_t>(i)];
      std::vector<char> narrow(utf8_size(name.c_str()) + 1);
      write_utf8(name.c_str(), narrow.data());
      found_[i] = &resolved_.of(static_cast<Role>(i), narrow.data(), narrow.size() - 1);
    }
  }
  const ModelTarget &operator[](int role) const { return *found_[role]; }
  // A routine held that its name no longer stands for (see
  // ModelTargets::unlinked_routine), or null.
  const ModelTarget *unlinked_routine() const { return resolved_.unlinked_routine(); }
  int missing() const {
    for (int i = 0; i < role_count; ++i) {
      if (found_[i]->function == nullptr && found_[i]->routine == nullptr) {
        return i;
      }
    }
    return -1;
  }

 private:
  ModelTargets resolved_;
  const ModelTarget *found_[role_count] = {};
};

// The user's model as the solver calls it: a Scilab function on fresh
// arguments (u, x, k), or a linked routine on copies, in one role.
class ScilabModel final : public mvt::ipm::TrajectoryModel {
 public:
  ScilabModel(const Targets &targets, const std::vector<std::wstring> &names,
              const std::vector<Parameters> &parameters, int states, int controls)
      : targets_(targets),
        names_(names),
        parameters_(parameters),
        states_(states),
        controls_(controls) {
    for (int i = 0; i < role_count; ++i) {
      const Parameters &given = parameters_[static_cast<std::size_t>(i)];
      with_vector_[i] = !given.empty() && parameter_vector(given, &vectors_[i]);
    }
  }

  int evaluate(mvt::ipm::Role role, const double *u, const double *x, int k, double *out) override {
    const int index = static_cast<int>(role);
    if (stopped_) {
      return unlinked_code;  // a routine may be gone: nothing is called any more
    }
    const ModelTarget &target = targets_[index];
    if (target.routine != nullptr) {
      const int ierr = call_routine(target.routine, static_cast<Role>(index), controls_, states_, u,
                                    x, k, out, with_vector_[index] ? &vectors_[index] : nullptr);
      if (ierr != 0) {
        fault(index, k, FailureKind::ierr, std::to_wstring(ierr));
      }
      return ierr;
    }
    return run_function(target.function, index, u, x, k, out);
  }

  const ModelFault &fault() const { return fault_; }

  // A routine held that its name no longer stands for, or null; when there
  // is one, every call stops from now on, before it could be called again.
  const ModelTarget *notice_unlinked() {
    const ModelTarget *gone = targets_.unlinked_routine();
    if (gone != nullptr) {
      stopped_ = true;
    }
    return gone;
  }
  // A model function unlinked a routine: whatever the solver made of its
  // failed calls, the solve failed there.
  bool unlinked_by_model() const {
    return fault_.present && fault_.kind == failure_kind_name(FailureKind::unlinked);
  }

 private:
  static constexpr int unlinked_code = 3;

  int run_function(types::Callable *function, int role, const double *u, const double *x, int k,
                   double *out) {
    std::vector<types::InternalType *> arguments;
    if (u != nullptr) {
      arguments.push_back(column(u, controls_));
    }
    arguments.push_back(column(x, states_));
    arguments.push_back(new types::Double(static_cast<double>(k)));
    const std::size_t own = arguments.size();
    const Parameters &parameters = parameters_[static_cast<std::size_t>(role)];
    arguments.insert(arguments.end(), parameters.begin(), parameters.end());
    std::vector<types::InternalType *> results;
    CallFailure failure;
    const bool ran = call_for_status(function, arguments, 1, results, failure);
    int code = 0;
    if (!ran) {
      fault(role, k, FailureKind::error, without_line_end(failure.message));
      code = 1;
    } else {
      code = take_result(role, k, results, out);
    }
    if (const ModelTarget *gone = notice_unlinked()) {
      // Seen before any routine is called again.
      fault(role, k, FailureKind::unlinked, gone->name);
      code = unlinked_code;
    }
    release_results(results, arguments);
    for (std::size_t i = 0; i < own; ++i) {  // the parameters are the caller's
      arguments[i]->killMe();
    }
    return code;
  }

  // The first output, as many real values as the role writes.
  int take_result(int role, int k, const std::vector<types::InternalType *> &results, double *out) {
    const int wanted = mvt::ipm::result_size(static_cast<mvt::ipm::Role>(role), states_, controls_);
    types::Double *first = results.empty() ? nullptr : real_matrix(results[0]);
    if (first == nullptr || first->getSize() != wanted) {
      const std::wstring got = first == nullptr ? std::wstring(L"no real matrix")
                                                : std::to_wstring(first->getSize()) + L" values";
      fault(role, k, FailureKind::size, got + L": " + std::to_wstring(wanted) + L" expected");
      return 2;
    }
    std::copy(first->get(), first->get() + wanted, out);
    return 0;
  }

  void fault(int role, int k, FailureKind kind, const std::wstring &detail) {
    if (fault_.present) {
      return;
    }
    fault_ = ModelFault{
        true, names_[static_cast<std::size_t>(role)], role, k, failure_kind_name(kind), detail};
  }

  const Targets &targets_;
  const std::vector<std::wstring> &names_;
  const std::vector<Parameters> &parameters_;
  ParameterVector vectors_[role_count];
  bool with_vector_[role_count] = {};
  int states_;
  int controls_;
  ModelFault fault_;
  bool stopped_ = false;
};

// opts.output: the iteration as a struct; %t stops the solve, as does a
// routine of the model that it unlinked (ulink), before it is called again.
class OutputCall {
 public:
  OutputCall(types::Callable *function, ScilabModel &model) : function_(function), model_(model) {}

  bool operator()(const mvt::ipm::Iteration &row, const std::vector<double> &u,
                  const std::vector<double> &x, int states, int controls, int steps) {
    auto *it = new types::Struct(1, 1);
    const auto field = [it](const wchar_t *name, types::InternalType *field_value) {
      it->addField(name);
      it->get(0)->set(name, field_value);
    };
    field(L"method", new types::String(L"ipm"));
    field(L"iteration", new types::Double(row.iteration));
    field(L"objective", new types::Double(row.objective));
    field(L"violation", new types::Double(row.primal));
    field(L"dual", new types::Double(row.dual));
    field(L"mu", new types::Double(row.mu));
    field(L"step", new types::Double(row.step));
    field(L"u", matrix_of(u, controls, steps));
    field(L"x", matrix_of(x, states, steps + 1));
    const std::string status = mvt::ipm::status_name(row.status);
    field(L"status", new types::String(std::wstring(status.begin(), status.end()).c_str()));
    std::vector<types::InternalType *> arguments{it};
    std::vector<types::InternalType *> results;
    CallFailure failure;
    const bool ran = call_for_status(function_, arguments, 1, results, failure);
    const Verdict verdict = ran ? verdict_of(results) : Verdict::none;
    if (!ran) {
      failure_ = L"failed: " + without_line_end(failure.message);
    } else if (verdict == Verdict::none) {
      failure_ = L"failed: Wrong number of output arguments.";
    } else if (verdict == Verdict::not_boolean) {
      failure_ = L"returned " + described(results[0]) + L": %t or %f expected.";
    }
    release_results(results, arguments);
    it->killMe();
    if (const ModelTarget *gone = model_.notice_unlinked()) {
      failure_ =
          L"failed: it unlinked the routine \"" + gone->name +
          L"\" of the model, which the solve runs; the solve stopped before calling it again";
      return true;
    }
    return verdict != Verdict::go_on;
  }

  const std::wstring &failure() const { return failure_; }

 private:
  types::Callable *function_;
  ScilabModel &model_;
  std::wstring failure_;
};

// stall: called with the point where the iterations stall; %t ends the
// solve, as do its failure and a routine of the model that it unlinked.
class StallCall {
 public:
  StallCall(types::Callable *function, ScilabModel &model) : function_(function), model_(model) {}

  bool operator()(const std::vector<double> &u, const std::vector<double> &x, int states,
                  int controls, int steps) {
    std::vector<types::InternalType *> arguments{matrix_of(u, controls, steps),
                                                 matrix_of(x, states, steps + 1)};
    std::vector<types::InternalType *> results;
    CallFailure failure;
    const bool ran = call_for_status(function_, arguments, 1, results, failure);
    const Verdict verdict = ran ? verdict_of(results) : Verdict::none;
    if (!ran) {
      failure_ = without_line_end(failure.message);
    } else if (verdict == Verdict::none || verdict == Verdict::not_boolean) {
      failure_ = L"returned no %t or %f";
    }
    release_results(results, arguments);
    for (types::InternalType *argument : arguments) {
      argument->killMe();
    }
    if (const ModelTarget *gone = model_.notice_unlinked()) {
      failure_ = L"it unlinked the routine \"" + gone->name + L"\" of the model";
      return true;
    }
    return verdict != Verdict::go_on;
  }

  const std::wstring &failure() const { return failure_; }

 private:
  types::Callable *function_;
  ScilabModel &model_;
  std::wstring failure_;
};

// Prints the solver's lines, but not its last one (the result's
// sentence, which the caller words itself).
class Log {
 public:
  void line(const std::string &text) {
    if (held_) {
      sciprint("%s\n", last_.c_str());
    }
    last_ = text;
    held_ = true;
  }

 private:
  std::string last_;
  bool held_ = false;
};

struct Inputs {
  std::vector<std::wstring> names;
  std::vector<Parameters> parameters;  // borrowed from names' entries
  mvt::ipm::Problem problem;
  IpmSettings settings;
};

bool refuse_type(int position, const char *what) {
  Scierror(999, "%s: Wrong type for input argument #%d: %s expected.\n", fname, position, what);
  return false;
}

bool refuse_size(int position, const char *what) {
  Scierror(999, "%s: Wrong size for input argument #%d: %s expected.\n", fname, position, what);
  return false;
}

// The values of a real matrix argument of rows x cols (rows * cols values
// when cols is 0).
bool read_matrix(scilabVar *in, int position, int rows, int cols, std::vector<double> &to) {
  types::Double *matrix = real_matrix(value(in[position - 1]));
  if (matrix == nullptr) {
    return refuse_type(position, "A real matrix");
  }
  const bool fits = cols == 0 ? matrix->getSize() == rows
                              : matrix->getRows() == rows && matrix->getCols() == cols;
  if (!fits) {
    char what[80];
    if (cols == 0) {
      std::snprintf(what, sizeof what, "%d values", rows);
    } else {
      std::snprintf(what, sizeof what, "A %d-by-%d matrix", rows, cols);
    }
    return refuse_size(position, what);
  }
  to.assign(matrix->get(), matrix->get() + matrix->getSize());
  return true;
}

bool read_names(scilabVar *in, Inputs &inputs) {
  types::InternalType *given = value(in[0]);
  inputs.parameters.assign(role_count, Parameters());
  if (given != nullptr && given->getType() == types::InternalType::ScilabList &&
      given->getAs<types::List>()->getSize() == role_count) {
    auto *entries = given->getAs<types::List>();
    for (int i = 0; i < role_count; ++i) {
      std::wstring name;
      if (!split_entry(entries->get(i), &name, &inputs.parameters[static_cast<std::size_t>(i)])) {
        Scierror(999, "%s: Wrong type for input argument #%d: names(%d): %s expected.\n", fname, 1,
                 i + 1, entry_refusal);
        return false;
      }
      inputs.names.push_back(name);
    }
    return true;
  }
  if (given == nullptr || !given->isString() ||
      given->getAs<types::String>()->getSize() != role_count) {
    const std::string what = std::to_string(role_count) + " names or a list of " +
                             std::to_string(role_count) + " entries";
    return refuse_type(1, what.c_str());
  }
  types::String *strings = given->getAs<types::String>();
  for (int i = 0; i < role_count; ++i) {
    inputs.names.emplace_back(strings->get(i));
  }
  return true;
}

bool read_settings(scilabVar *in, Inputs &inputs) {
  mvt::ipm::Problem &p = inputs.problem;
  if (!read_ipm_settings(fname, settings_position, value(in[settings_position - 1]), p.c, p.t,
                         &inputs.settings)) {
    return false;
  }
  p.control_lower = std::move(inputs.settings.control_lower);
  p.control_upper = std::move(inputs.settings.control_upper);
  return true;
}

// Finite values of argument position (what, as Scilab names it).
bool refuse_nonfinite(int position, const char *what, const std::vector<double> &values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i])) {
      Scierror(999,
               "%s: Wrong value for input argument #%d: %s(%d) is %s; finite values expected.\n",
               fname, position, what, static_cast<int>(i) + 1,
               std::isnan(values[i]) ? "Nan" : (values[i] > 0 ? "Inf" : "-Inf"));
      return false;
    }
  }
  return true;
}

bool read_inputs(int nin, scilabVar *in, Inputs &inputs) {
  if (nin != input_count) {
    Scierror(999, "%s: Wrong number of input argument(s): %d expected.\n", fname, input_count);
    return false;
  }
  mvt::ipm::Problem &p = inputs.problem;
  types::Double *x0 = real_matrix(value(in[1]));
  types::Double *u0 = real_matrix(value(in[5]));
  if (x0 == nullptr || u0 == nullptr) {
    return refuse_type(x0 == nullptr ? 2 : 6, "A real matrix");
  }
  p.n = x0->getSize();
  p.c = u0->getRows();
  p.t = u0->getCols();
  if (p.n < 1 || p.c < 1 || p.t < 1) {
    return refuse_size(p.n < 1 ? 2 : 6, "A non-empty matrix");
  }
  return read_names(in, inputs) && read_matrix(in, 2, p.n, 0, p.initial_state) &&
         read_matrix(in, 3, p.n, p.t + 1, p.state_lower) &&
         read_matrix(in, 4, p.n, p.t + 1, p.state_upper) && read_matrix(in, 5, p.n, 0, p.alpha) &&
         read_matrix(in, 6, p.c, p.t, p.initial_controls) &&
         refuse_nonfinite(2, "init_etat", p.initial_state) &&
         refuse_nonfinite(6, "u0", p.initial_controls) && read_settings(in, inputs);
}

types::Double *history_of(const mvt::ipm::Result &r) {
  const int rows = static_cast<int>(r.history.size());
  constexpr int cols = 9;
  auto *hist = new types::Double(rows, cols);
  double *h = hist->get();
  for (int i = 0; i < rows; ++i) {
    const mvt::ipm::Iteration &row = r.history[static_cast<std::size_t>(i)];
    const double values[cols] = {static_cast<double>(row.iteration),
                                 row.objective,
                                 row.primal,
                                 row.dual,
                                 row.mu,
                                 row.step,
                                 row.regularisation,
                                 static_cast<double>(row.trials),
                                 row.restoration ? 1.0 : 0.0};
    for (int j = 0; j < cols; ++j) {
      h[i + static_cast<std::ptrdiff_t>(j) * rows] = values[j];
    }
  }
  return hist;
}

types::InternalType *fault_of(const ModelFault &fault, const mvt::ipm::Result &r) {
  if (!r.has_failure) {
    return types::Double::Empty();
  }
  auto *s = new types::Struct(1, 1);
  const auto field = [s](const wchar_t *name, types::InternalType *field_value) {
    s->addField(name);
    s->get(0)->set(name, field_value);
  };
  const bool reported = fault.present;
  const int role = reported ? fault.role : static_cast<int>(r.failure.role);
  const int step = reported ? fault.step : r.failure.step;
  const std::string kind = reported ? fault.kind : not_a_number_kind(r.failure.not_a_number);
  field(L"role", new types::Double(role + 1));
  field(L"step", new types::Double(step));
  field(L"kind", new types::String(std::wstring(kind.begin(), kind.end()).c_str()));
  field(L"detail", new types::String(reported ? fault.detail.c_str() : L""));
  return s;
}

// The last trial point rejected for a value that is not a number: role,
// step and kind ("nan" or "inf"), or [].
types::InternalType *rejected_of(const mvt::ipm::Result &r) {
  if (!r.has_rejected) {
    return types::Double::Empty();
  }
  auto *s = new types::Struct(1, 1);
  const auto field = [s](const wchar_t *name, types::InternalType *field_value) {
    s->addField(name);
    s->get(0)->set(name, field_value);
  };
  field(L"role", new types::Double(static_cast<int>(r.rejected.role) + 1));
  field(L"step", new types::Double(r.rejected.step));
  const std::string kind = not_a_number_kind(r.rejected.not_a_number);
  field(L"kind", new types::String(std::wstring(kind.begin(), kind.end()).c_str()));
  return s;
}

types::Struct *result_of(const mvt::ipm::Result &r, const mvt::ipm::Problem &p,
                         const ModelFault &fault, const std::wstring &output_failure,
                         const std::wstring &stall_failure) {
  auto *s = new types::Struct(1, 1);
  const auto field = [s](const wchar_t *name, types::InternalType *field_value) {
    s->addField(name);
    s->get(0)->set(name, field_value);
  };
  const std::string status = mvt::ipm::status_name(r.status);
  field(L"u", matrix_of(r.u, p.c, p.t));
  field(L"x", matrix_of(r.x, p.n, p.t + 1));
  field(L"J", new types::Double(r.has_failure ? std::nan("") : r.objective));
  field(L"status", new types::String(std::wstring(status.begin(), status.end()).c_str()));
  field(L"message", new types::String(from_utf8(r.message.data(), r.message.size()).c_str()));
  field(L"hist", history_of(r));
  field(L"iterations", new types::Double(r.iterations));
  field(L"primal", new types::Double(r.primal));
  field(L"dual", new types::Double(r.dual));
  field(L"gap", new types::Double(r.gap));
  field(L"mu_sup", matrix_of(r.mu_sup, p.n, p.t + 1));
  field(L"mu_inf", matrix_of(r.mu_inf, p.n, p.t + 1));
  field(L"control_mu_sup", matrix_of(r.control_mu_sup, p.c, p.t));
  field(L"control_mu_inf", matrix_of(r.control_mu_inf, p.c, p.t));
  field(L"costates", matrix_of(r.costates, p.n, r.costates.empty() ? 0 : p.t));
  std::vector<double> calls(r.calls.begin(), r.calls.end());
  field(L"calls", matrix_of(calls, 1, role_count));
  field(L"value_sweeps", new types::Double(static_cast<double>(r.value_sweeps)));
  field(L"derivative_sweeps", new types::Double(static_cast<double>(r.derivative_sweeps)));
  field(L"hessian_sweeps", new types::Double(static_cast<double>(r.hessian_sweeps)));
  field(L"failure", fault_of(fault, r));
  field(L"output_failure", new types::String(output_failure.c_str()));
  field(L"indefinite", new types::Bool(r.indefinite ? 1 : 0));
  field(L"rejected", rejected_of(r));
  field(L"stall_iteration", new types::Double(r.stall_iteration));
  field(L"stall_stopped", new types::Bool(r.stopped_at_stall ? 1 : 0));
  field(L"stall_failure", new types::String(stall_failure.c_str()));
  return s;
}

int serve(int nin, scilabVar *in, int nopt, int nout, scilabVar *out) {
  if (nopt > 0) {
    Scierror(999,
             "%s: Wrong input arguments: named arguments are not accepted; %d positional "
             "arguments expected.\n",
             fname, input_count);
    return STATUS_ERROR;
  }
  if (nout > 1) {
    Scierror(999, "%s: Wrong number of output argument(s): %d expected.\n", fname, 1);
    return STATUS_ERROR;
  }
  Inputs inputs;
  if (!read_inputs(nin, in, inputs)) {
    return STATUS_ERROR;
  }
  forget_model_failure();
  const Targets targets(inputs.names);
  const int missing = targets.missing();
  if (missing >= 0) {
    Scierror(999,
             "%s: Wrong value for input argument #%d: \"%ls\" is neither a Scilab function nor a "
             "linked routine.\n",
             fname, 1, inputs.names[static_cast<std::size_t>(missing)].c_str());
    return STATUS_ERROR;
  }
  for (int i = 0; i < role_count; ++i) {
    const Parameters &given = inputs.parameters[static_cast<std::size_t>(i)];
    ParameterVector vector;
    if (targets[i].function == nullptr && !given.empty() && !parameter_vector(given, &vector)) {
      Scierror(999, "%s: Wrong value for input argument #%d: names(%d) (\"%ls\"): %s.\n", fname, 1,
               i + 1, inputs.names[static_cast<std::size_t>(i)].c_str(),
               routine_parameters_refusal);
      return STATUS_ERROR;
    }
  }
  ScilabModel model(targets, inputs.names, inputs.parameters, inputs.problem.n, inputs.problem.c);
  Log log;
  mvt::ipm::Options &options = inputs.settings.options;
  if (inputs.settings.print_iterations) {
    options.log = [&log](const std::string &text) { log.line(text); };
  }
  OutputCall output(inputs.settings.output, model);
  if (inputs.settings.output != nullptr) {
    const mvt::ipm::Problem &p = inputs.problem;
    options.monitor = [&output, &p](const mvt::ipm::Iteration &row, const std::vector<double> &u,
                                    const std::vector<double> &x) {
      return output(row, u, x, p.n, p.c, p.t);
    };
  }
  // The user's functions see the user's variables, none of ours; stall
  // is ours (mvt_solve_sc's test), run with them in sight again.
  HiddenScopes scopes;
  StallCall stall(inputs.settings.stall, model);
  if (inputs.settings.stall != nullptr) {
    const mvt::ipm::Problem &p = inputs.problem;
    options.stall = [&stall, &p, &scopes](const std::vector<double> &u,
                                          const std::vector<double> &x) {
      scopes.restore();
      const bool stop = stall(u, x, p.n, p.c, p.t);
      scopes.hide();
      return stop;
    };
  }
  mvt::ipm::Result result;
  {
    scopes.hide();
    try {
      result = mvt::ipm::solve(model, inputs.problem, options);
    } catch (const std::invalid_argument &refused) {
      scopes.restore();
      Scierror(999, "%s: Wrong value for input argument: %s.\n", fname, refused.what());
      return STATUS_ERROR;
    }
  }
  if (model.unlinked_by_model()) {
    result.status = mvt::ipm::Status::failed;
    result.has_failure = true;
  }
  out[0] = reinterpret_cast<scilabVar>(
      result_of(result, inputs.problem, model.fault(), output.failure(), stall.failure()));
  return STATUS_OK;
}

}  // namespace

int ipm_gateway(scilabEnv /*env*/, int nin, scilabVar *in, int nopt, scilabOpt /*opt*/, int nout,
                scilabVar *out) {
  return guarded(fname, [&] {
    return refused_inside_user_code() ? STATUS_ERROR : serve(nin, in, nopt, nout, out);
  });
}

}  // namespace mvt_scilab6
