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
// sentence) or "iter" (a line per iteration), vectorized (optional, %f
// when absent: the model's Scilab functions take the steps of a whole
// pass, model/vectorized.h), output a Scilab function
// stop = output(it), list(f, data) for stop = f(it, data), or [], stall
// a Scilab function stop = stall(u, x) or [], called once where the
// iterations first stall (see mvt::ipm::Options::stall): %t ends the
// solve there, failed.  r is a
// struct: u, x, J, status, message, hist (one row per iteration, the
// first point first: iteration, objective, primal and dual infeasibility,
// barrier parameter, step, regularisation, line-search trials, 1 in the
// restoration phase), iterations, primal, dual, gap (the duality gap
// relative to max(1, |J|)), mu_sup, mu_inf, control_mu_sup,
// control_mu_inf, costates, calls (the steps evaluated per role, in the
// order of names), batches (the solver's requests for them, one per role
// and pass: with settings.vectorized, the calls of each Scilab function),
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
// stall_failure ("" or why stall failed: the solve then ended there too),
// hessian (the second derivatives of the solve: settings.hessian, or the
// mode that "automatic" chose, "differences" or "bfgs-then-differences")
// and hessian_switch (the first iteration made with differences after
// BFGS updates, 0 when none was).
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
#include "model/adapter.h"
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

// The API's opaque handles are Scilab's internal value objects; the cast takes no reference and
// changes no ownership.
types::InternalType *value(scilabVar var) { return reinterpret_cast<types::InternalType *>(var); }

// Copies the numbers into a new Scilab matrix, which the caller owns and must hand over or kill.
// Storage is column-major on both sides, so one flat copy is enough; the product is widened before
// multiplying so that it is not computed in int.
types::Double *column(const double *values, int rows, int cols = 1) {
  auto *matrix = new types::Double(rows, cols);
  std::copy(values, values + static_cast<std::ptrdiff_t>(rows) * cols, matrix->get());
  return matrix;
}

// The vector must hold at least rows * cols values, since the copy goes by the dimensions and not
// by the vector's size.
types::Double *matrix_of(const std::vector<double> &values, int rows, int cols) {
  return column(values.data(), rows, cols);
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

// opts.output: the iteration as a struct; %t stops the solve, as does a
// routine of the model that it unlinked (ulink), before it is called again.
class OutputCall {
 public:
  OutputCall(types::Callable *function, types::InternalType *data, ScilabModel &model)
      : function_(function), data_(data), model_(model) {}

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
    if (data_ != nullptr) {
      arguments.push_back(data_);  // the settings', not freed here
    }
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
  types::InternalType *data_;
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
  // Prints one line late: each new line releases the one before it. After lines A, B and C, A and
  // B have been printed and C is still held, and it is dropped with the object.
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
  ScilabModel model;  // the names read, resolved once the problem is read
  mvt::ipm::Problem problem;
  IpmSettings settings;
};

// Raises the error and returns false, so that a reader can refuse in a single return statement.
// Positions count from 1, as the user sees them.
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
  // With cols at 0 only the number of values counts, so a vector may be given as a row or as a
  // column. Otherwise both dimensions must match, because the solver reads the values column by
  // column.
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
  const ModelRefusal refusal = inputs.model.read(value(in[0]));
  if (refusal.kind == ModelRefusal::entry) {
    Scierror(999, "%s: Wrong type for input argument #%d: names(%d): %s expected.\n", fname, 1,
             refusal.role + 1, entry_refusal);
    return false;
  }
  if (refusal.kind != ModelRefusal::none) {
    const std::string what = std::to_string(role_count) + " names or a list of " +
                             std::to_string(role_count) + " entries";
    return refuse_type(1, what.c_str());
  }
  return true;
}

// The names resolved for the problem read; false, with the error raised,
// when one stands for nothing or a routine's parameters are no vector.
bool resolve_names(ScilabModel &model, const mvt::ipm::Problem &p) {
  const ModelRefusal refusal = model.resolve(p.n, p.c);
  if (refusal.kind == ModelRefusal::missing) {
    Scierror(999,
             "%s: Wrong value for input argument #%d: \"%ls\" is neither a Scilab function nor a "
             "linked routine.\n",
             fname, 1, model.name(refusal.role).c_str());
    return false;
  }
  if (refusal.kind == ModelRefusal::routine_parameters) {
    Scierror(999, "%s: Wrong value for input argument #%d: names(%d) (\"%ls\"): %s.\n", fname, 1,
             refusal.role + 1, model.name(refusal.role).c_str(), routine_parameters_refusal);
    return false;
  }
  return true;
}

bool read_settings(scilabVar *in, Inputs &inputs) {
  mvt::ipm::Problem &p = inputs.problem;
  if (!read_ipm_settings(fname, settings_position, value(in[settings_position - 1]), p.c, p.t,
                         &inputs.settings)) {
    return false;
  }
  inputs.model.set_vectorized(inputs.settings.vectorized);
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

// One row per recorded iteration. The order of the values below fixes the columns that the caller
// reads by number, so a new quantity belongs at the end.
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
      // Column-major position: with 5 rows, the objective (j = 1) of the third row (i = 2) goes to
      // h[7].
      h[i + static_cast<std::ptrdiff_t>(j) * rows] = values[j];
    }
  }
  return hist;
}

types::InternalType *fault_of(const Failure &fault, const mvt::ipm::Result &r) {
  if (!r.has_failure) {
    return types::Double::Empty();
  }
  auto *s = new types::Struct(1, 1);
  const auto field = [s](const wchar_t *name, types::InternalType *field_value) {
    s->addField(name);
    s->get(0)->set(name, field_value);
  };
  const bool reported = fault.present();
  const int role = reported ? fault.role : static_cast<int>(r.failure.role);
  const double step = reported ? fault.step : static_cast<double>(r.failure.step);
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
                         const Failure &fault, const std::wstring &output_failure,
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
  std::vector<double> batches(r.batches.begin(), r.batches.end());
  field(L"batches", matrix_of(batches, 1, role_count));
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
  const std::string hessian = mvt::ipm::hessian_mode_name(r.hessian);
  field(L"hessian", new types::String(std::wstring(hessian.begin(), hessian.end()).c_str()));
  field(L"hessian_switch", new types::Double(r.hessian_switch));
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
  ScilabModel &model = inputs.model;
  if (!resolve_names(model, inputs.problem)) {
    return STATUS_ERROR;
  }
  Log log;
  mvt::ipm::Options &options = inputs.settings.options;
  if (inputs.settings.print_iterations) {
    options.log = [&log](const std::string &text) { log.line(text); };
  }
  OutputCall output(inputs.settings.output, inputs.settings.output_data, model);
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
  publish_failure(model.failure());  // mvt_failure_sc's record: this solve's
  out[0] = reinterpret_cast<scilabVar>(
      result_of(result, inputs.problem, model.failure(), output.failure(), stall.failure()));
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
