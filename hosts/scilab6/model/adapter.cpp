// The user's model as the host runs it (see adapter.h).
#include "model/adapter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "callable.hxx"
#include "configvariable.hxx"
#include "model/scopes.h"
#include "model/text.h"
#include "model/values.h"
#include "scilabexception.hxx"
#include "state.h"
extern "C" {
#include "lasterror.h"
#include "sciprint.h"
}

namespace mvt_scilab6 {
namespace {

using mvt::FailureKind;

// The matrix comes back unreferenced, so the caller owns it: run_function of ScilabModel frees it
// with killMe once the call is over.
types::Double *column(const double *values, int rows) {
  auto *matrix = new types::Double(rows, 1);
  std::copy(values, values + rows, matrix->get());
  return matrix;
}

std::wstring wide(const char *text) {
  return from_utf8(text, std::char_traits<char>::length(text));
}

// ---------------------------------------------------------------------------
// A request's arguments, from its store.

types::Double *real_argument(ModelArguments &arguments, int index, const StoredInput &input) {
  // Each of the first max_kept_arguments positions keeps its matrix from call to call, and only
  // the values are copied in again while the shape stays the same. A 3 x 1 state followed by
  // another 3 x 1 state allocates nothing; a 4 x 1 state replaces the matrix. Positions beyond the
  // limit get a new matrix each time, which release() frees because it is not in kept.
  types::Double *value = index < max_kept_arguments ? arguments.kept[index] : nullptr;
  if (value == nullptr || value->getRows() != input.rows || value->getCols() != input.cols) {
    value = new types::Double(input.rows, input.cols);
    if (index < max_kept_arguments) {
      if (arguments.kept[index] != nullptr) {
        arguments.kept[index]->killMe();
      }
      arguments.kept[index] = value;
    }
  }
  // Widened before the product, so that the count is not computed in int.
  const long count = static_cast<long>(input.rows) * input.cols;
  std::memcpy(value->get(), input.values, count * sizeof(double));
  return value;
}

// Builds the Scilab value of one stored input: 'd' as a real matrix, 'c' as a single string read
// up to its terminating zero. Other types give null, on which run_function gives up the call
// without running the function.
types::InternalType *argument(ModelArguments &arguments, int index, const StoredInput &input) {
  if (input.type == 'd') {
    return real_argument(arguments, index, input);
  }
  if (input.type == 'c') {
    return new types::String(from_utf8(input.text, std::strlen(input.text)).c_str());
  }
  return nullptr;
}

// The null test matters because unused places of kept are null too, and a null value would
// otherwise be found among them.
bool is_kept(const ModelArguments &arguments, const types::InternalType *value) {
  return value != nullptr && std::find(std::begin(arguments.kept), std::end(arguments.kept),
                                       value) != std::end(arguments.kept);
}

bool is_argument(const ModelArguments &arguments, const types::InternalType *value) {
  return std::find(arguments.in.begin(), arguments.in.end(), value) != arguments.in.end();
}

// The step of a call, the last of its own arguments: NaN when it is no
// real number.
double step_of(const ModelArguments &arguments, int inputs) {
  // inputs counts the request's own inputs, not the parameters appended after them. With u, x, k
  // and two parameters, arguments.in holds five values and the step is in[2].
  types::Double *step = inputs < 1 ? nullptr : real_matrix(arguments.in[inputs - 1]);
  return step != nullptr && step->getSize() == 1 ? step->get(0)
                                                 : std::numeric_limits<double>::quiet_NaN();
}

// The step of a request's call, the last input: -1 when it holds no value.
int stored_step(const RequestCall &request) {
  // Used only to label a refusal in the failure record; the conversion to int drops any fraction,
  // so 2.7 is noted as 2.
  const StoredInput *step = request.count > 0 ? &request.inputs[request.count - 1] : nullptr;
  return step != nullptr && step->type == 'd' && step->count > 0 ? static_cast<int>(*step->values)
                                                                 : -1;
}

// Shows what a failed call said, as it said it.
void show(const std::wstring &message) {
  if (message.empty()) {
    return;
  }
  const bool ends_line = message.back() == L'\n';
  sciprint("%ls%s", message.c_str(), ends_line ? "" : "\n");
}

void report_no_room(const char *caller, const std::wstring &name, long long count, long long free) {
  sciprint(
      "%s: Output argument #1 of \"%ls\" does not fit the value store: %lld values, %lld free.\n",
      caller, name.c_str(), count, free);
}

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

}  // namespace

// Frees the matrices still kept for reuse; those that something else held on to were already
// dropped from kept by release().
ModelArguments::~ModelArguments() {
  for (types::Double *value : kept) {
    if (value != nullptr) {
      value->killMe();
    }
  }
}

// Ends one call: frees its outputs, then the arguments that are not kept for the next call. The
// order is hold, free outputs, let go, free arguments. The list in has no null entry, since
// run_function stops before adding one, so its values are used here without a test.
void ModelArguments::release() {
  // An output may hold an argument (a list of it, say): freeing the output
  // must not free the argument with it, so the arguments are held meanwhile.
  for (types::InternalType *value : in) {
    value->IncreaseRef();
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    types::InternalType *value = out[i];
    // An output may be an argument handed straight back, or the same value returned twice. The
    // first is left to the argument loop below and the second is freed at its first occurrence
    // only, so nothing is freed twice.
    bool seen = is_argument(*this, value);
    for (std::size_t j = 0; j < i && !seen; ++j) {
      seen = out[j] == value;
    }
    if (value != nullptr && !seen) {
      value->killMe();
    }
  }
  out.clear();
  for (types::InternalType *value : in) {
    value->DecreaseRef();
  }
  for (types::InternalType *value : in) {
    // The parameters are in this list as well. Their record still holds a reference to them, so
    // killMe leaves them alive.
    if (!is_kept(*this, value)) {
      value->killMe();
    }
  }
  in.clear();
  for (types::Double *&value : kept) {
    // A kept matrix that is still referenced here was retained by something outside the call. It
    // is forgotten rather than freed: reusing it would overwrite its holder's values at the next
    // memcpy in real_argument.
    if (value != nullptr && value->isRef()) {
      value = nullptr;
    }
  }
}

// ---------------------------------------------------------------------------
// One call in a role.

void ModelCall::fail(const std::wstring &name, int role, double step, FailureKind kind,
                     const std::wstring &detail, const std::wstring &line) {
  // kind_ and line_ describe the latest failure in both modes, while the record depends on
  // report_: as_status keeps the first failure of a solve, as_error takes each new one. The "(no
  // message)" text goes to the record only; line_ stays empty, and show() then prints nothing.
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

// Runs target's Scilab function and turns its failure into a recorded one. A failure can arrive as
// a false return, with the text in Scilab's last error, or as an exception; both fill line_ and
// number_ and meet at the test of ran. Only an abort or exit passes through to the caller.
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
  // Asked after successful runs too: the function may have returned normally and still have
  // unlinked a routine. The result is then false although results may be filled, so callers must
  // release them on failure as well. This second fail() also changes kind_ to unlinked, which is
  // what callers test.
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
                       const double *x, int k, mvt::OutputShape shape, double *out,
                       const ParameterVector *parameters) {
  // The size of out is passed along with it, as rows times cols computed in long long.
  const int ierr = call_routine(target.routine, role, n_cmd, n_etat, u, x, k, out,
                                static_cast<long long>(shape.rows) * shape.cols, parameters);
  if (ierr != 0) {
    number_ = 999;
    fail(target.name, static_cast<int>(role), k, FailureKind::ierr, std::to_wstring(ierr),
         routine_failure(caller_, target.name, ierr, k));
  }
  // The routine's own code is returned unchanged, 0 meaning success, and evaluate() passes it on
  // as it is.
  return ierr;
}

// ---------------------------------------------------------------------------
// A request's call.

bool ModelCall::run_request(const ModelTarget &target, int role, const RequestCall &request,
                            OutputSink &sink) {
  if (role < 0) {  // a Scilab function, found when it is run
    return run_function(request, target, role, Parameters(), sink);
  }
  const auto as_role = static_cast<Role>(role);
  if (model_parameters.released(as_role)) {
    // Run without them, a routine of the second signature would read its
    // output as its parameters.
    return refused(request, target.name, role, released_parameters_refusal);
  }
  Derivation derivation;
  if (read_derivation(target.name, model_parameters.parameters(as_role), &derivation)) {
    // Hidden here because this path does not go through run_function, which hides the scopes
    // itself.
    request.scopes->hide();
    return run_derived_request(*this, derivation, request, sink);
  }
  // A name that resolved to neither a function nor a routine also goes this way, so that Scilab
  // looks it up when it is run. Past this line target.routine is not null.
  if (target.function != nullptr || target.routine == nullptr) {
    return run_function(request, target, role, model_parameters.parameters(as_role), sink);
  }
  return run_routine(request, target, as_role, sink);
}

bool ModelCall::refused(const RequestCall &request, const std::wstring &name, int role,
                        const char *refusal) {
  // Roles count from 0 and the entries of names from 1, so role 0 is reported as names(1).
  const std::wstring line = wide(caller_) + L": names(" + std::to_wstring(role + 1) + L") (\"" +
                            name + L"\"): " + wide(refusal) + L".\n";
  refuse(name, role, stored_step(request), line);
  show(line_);
  return false;
}

// The routine of role on the inputs as it takes them, its output placed
// where a Scilab function's output is placed.  A role given parameters
// runs the routine's second signature on them, which must be one real
// vector (seen when they were recorded).
bool ModelCall::run_routine(const RequestCall &request, const ModelTarget &target, Role role,
                            OutputSink &sink) {
  const RoutineStep &step = request.step;
  // given stays false when the inputs do not fit the role: a wrong number of them, one that is not
  // real, or an empty step. The request then fails without a message from here.
  if (!step.given) {
    return false;
  }
  if (model_parameters.refused_for_routine(role)) {
    return refused(request, target.name, static_cast<int>(role), routine_parameters_refusal);
  }
  const long long count = static_cast<long long>(step.shape.rows) * step.shape.cols;
  long long free = 0;
  // Room is obtained before the routine runs, because the routine writes its output straight into
  // it. If there is none, the routine is not called.
  double *out = sink.place('d', step.shape.rows, step.shape.cols, count, &free);
  if (out == nullptr) {
    report_no_room(caller_, target.name, count, free);
    return false;
  }
  if (routine(target, role, step.n_cmd, step.n_etat, step.u, step.x, step.k, step.shape, out,
              model_parameters.vector(role)) != 0) {
    show(line_);
    return false;
  }
  return true;
}

// The Scilab function of target, or else what its name stands for in
// Scilab's own terms, on the inputs and then the parameters (held by
// their record, never freed here).  A function that unlinked a routine
// that the request holds (ulink) fails the call before that routine's
// address, which may be gone, is called.
bool ModelCall::run_function(const RequestCall &request, const ModelTarget &target, int role,
                             const Parameters &parameters, OutputSink &sink) {
  ModelArguments &arguments = *request.arguments;
  arguments.in.clear();
  arguments.out.clear();
  for (int i = 0; i < request.count; ++i) {
    types::InternalType *value = argument(arguments, i, request.inputs[i]);
    // release() also frees the arguments already built for the earlier inputs.
    if (value == nullptr) {
      arguments.release();
      return false;
    }
    arguments.in.push_back(value);
  }
  // Parameters follow the request's own inputs, the order in which the function receives them.
  arguments.in.insert(arguments.in.end(), parameters.begin(), parameters.end());
  request.scopes->hide();
  bool placed = function(target, role, step_of(arguments, request.count), arguments.in,
                         arguments.out, request.outputs);
  // The last error is cleared only after a successful run; after a failed one it stays in Scilab
  // for whoever reads it.
  if (placed) {
    resetError();  // whatever the function caught itself is over
    placed = place(target, arguments.out.empty() ? nullptr : arguments.out[0], sink);
  } else {
    show(line_);
  }
  // Must come after place(), which copies the values out of arguments.out[0]; this call frees that
  // output.
  arguments.release();
  return placed;
}

// Hands the output to sink: a real matrix with its values, anything else
// by its kind and shape alone.
bool ModelCall::place(const ModelTarget &target, types::InternalType *output, OutputSink &sink) {
  // A function that returns nothing has not failed: the sink is told so and the call succeeds.
  if (output == nullptr) {
    sink.nothing();
    return true;
  }
  types::Double *matrix = real_matrix(output);
  // Output that is not a real matrix is placed with a count of 0, so only its letter and shape are
  // recorded and no value is copied.
  const long long count = matrix == nullptr ? 0 : static_cast<long long>(matrix->getSize());
  int rows = 0;
  int cols = 0;
  if (matrix != nullptr) {
    rows = matrix->getRows();
    cols = matrix->getCols();
  } else if (output->isGenericType()) {
    rows = output->getAs<types::GenericType>()->getRows();
    cols = output->getAs<types::GenericType>()->getCols();
  }
  long long free = 0;
  double *to = sink.place(matrix == nullptr ? kind_letter(output) : 'd', rows, cols, count, &free);
  if (to == nullptr) {
    report_no_room(caller_, target.name, count, free);
    return false;
  }
  if (matrix != nullptr) {
    std::memcpy(to, matrix->get(), count * sizeof(double));
  }
  return true;
}

bool ModelCall::values(const std::wstring &name, int role, int k, types::InternalType *result,
                       int wanted, double *out) {
  types::Double *first = real_matrix(result);
  // Only the number of values is compared, not the shape. When 6 are wanted, a 6 x 1, a 1 x 6 and
  // a 2 x 3 matrix are all accepted and copied in Scilab's column order.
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
  // The result of read has three cases: 0 when the value is no list of names, a positive number
  // for the bad entry counted from 1, and a negative number when all is well. A result of 3 is
  // thus reported as entry 2, counted from 0.
  const int bad = entries_.read(names);
  if (bad == 0) {
    return {ModelRefusal::not_names, -1};
  }
  return bad > 0 ? ModelRefusal{ModelRefusal::entry, bad - 1} : ModelRefusal{};
}

// Looks up every role's name before any evaluation and returns the first obstacle. Missing names
// are reported before parameters that a routine cannot take. evaluate() relies on this: it uses
// found_ and the two sizes without checking them.
ModelRefusal ScilabModel::resolve(int states, int controls) {
  states_ = states;
  controls_ = controls;
  for (int i = 0; i < role_count; ++i) {
    const auto role = static_cast<Role>(i);
    // Only the address is kept, so found_ is valid as long as targets_ leaves its entries in
    // place.
    found_[i] = &targets_.of(role, entries_.name(role));
  }
  derived_.read(entries_, targets_);
  if (derived_.missing() >= 0) {
    return {ModelRefusal::missing, derived_.missing()};
  }
  for (int i = 0; i < role_count; ++i) {
    if (found_[i]->function == nullptr && found_[i]->routine == nullptr) {
      return {ModelRefusal::missing, i};
    }
  }
  for (int i = 0; i < role_count; ++i) {
    // The restriction concerns routines alone; a role that has a Scilab function may have such
    // parameters.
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
  if (derived_.has(index)) {
    const double step = k;
    int failed = 0;
    // One column is evaluated, with the step handed over as a double by address. The count in
    // failed is of no use for a single column and is dropped.
    return run_derived(index, {states_, controls_, 1, u, x, &step, out}, false, failed);
  }
  const ModelTarget &target = *found_[index];
  if (target.routine != nullptr) {
    const auto host_role = static_cast<Role>(index);
    return call_.routine(target, host_role, controls_, states_, u, x, k,
                         mvt::output_shape(host_role, controls_, states_), out,
                         entries_.vector(host_role));
  }
  return run_function(target, index, u, x, k, out);
}

int ScilabModel::run_derived(int role, const DerivedColumns &columns, bool vectorized,
                             int &failed) {
  const int code = derived_.evaluate(call_, role, columns, vectorized, failed);
  // Both tests are needed: kind() keeps the latest failure and a later success does not clear it,
  // so alone it could refer to an earlier call.
  if (code != 0 && call_.kind() == FailureKind::unlinked) {
    stopped_ = true;
    return unlinked_code;
  }
  return code;
}

// Failures met while probing must not stand as the solve's first failure, so the record is saved
// at the start and put back at the end. After an unlinking the record is left as it is, since that
// failure ends the solve.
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
  // Counts the arguments created here, 3 with a control and 2 without. Those after them are
  // parameters, and the loop at the end must not free them.
  const std::size_t own = arguments.size();
  const Parameters &parameters = entries_.parameters(static_cast<Role>(role));
  arguments.insert(arguments.end(), parameters.begin(), parameters.end());
  std::vector<types::InternalType *> results;
  int code = 0;
  if (!call_.function(target, role, k, arguments, results)) {
    // The codes are 0 for success, 1 for a function that failed, 2 for a result of the wrong size,
    // and unlinked_code, which also stops later evaluations through stopped_.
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
  // Results go first, while the arguments are still alive, because a function may hand one of its
  // arguments back as a result.
  release_results(results, arguments);
  for (std::size_t i = 0; i < own; ++i) {  // the parameters are the entries'
    arguments[i]->killMe();
  }
  return code;
}

}  // namespace mvt_scilab6
