// The user's model as the host runs it.  ModelCall is the one evaluation
// of a model function in a role at a step, whoever asks for it (the
// library's requests through scistring_, mvt_model_sc, mvt_ipm_sc): a
// Scilab function run on the arguments given, its error caught, a routine
// on copies of its inputs, a routine that a Scilab function unlinked seen
// when that function returns, each failure recorded in one Failure with
// the line that says it.  A request's call (ModelCall::run_request) runs
// the target that the request resolved on the inputs it read, and hands
// the output to the caller's store (OutputSink).  ScilabModel is the model of a solve as the
// interior-point solver calls it (solver/trajectory_model.h): the eight
// entries read once (a name, or list("name", p1, ...)), each name
// resolved once for the solve, the parameters held once, each output
// checked once, and the solve's first failure.
#ifndef MIRVAST_SCILAB6_MODEL_ADAPTER_H
#define MIRVAST_SCILAB6_MODEL_ADAPTER_H

#include <cstddef>
#include <string>
#include <vector>

#include "failure_kinds.h"
#include "model/call.h"
#include "model/derived.h"
#include "model/failure.h"
#include "model/parameters.h"
#include "model/target.h"
#include "trajectory_model.h"

namespace types {
class Double;
class InternalType;
}  // namespace types

namespace mvt_scilab6 {

// What the model's names were refused for, and the role concerned.
struct ModelRefusal {
  enum Kind {
    none,
    not_names,           // neither 8 strings nor a list of 8 entries
    entry,               // an entry that is neither a string nor list("name", ...)
    missing,             // a name that stands for nothing
    routine_parameters,  // a routine's parameters that are not one real vector
  };
  Kind kind = none;
  int role = -1;
};

class HiddenScopes;

// One input of a request's call as the caller's store holds it: a real
// matrix (type 'd', count values at values) or a string (type 'c', its
// UTF-8 bytes at text, terminated); any other type is no argument.
struct StoredInput {
  char type = 0;
  int rows = 0;
  int cols = 0;
  long long count = 0;
  const double *values = nullptr;
  const char *text = nullptr;
};

// Where a request's call puts its first output: the caller's store.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Room for count values of an output of that type letter ('d' a real
  // matrix, whose values go there; another letter a value known by its
  // kind and shape alone, count 0) and shape; null when the store has no
  // room, free then what it has.  It may lie over the call's inputs.
  virtual double *place(char type, int rows, int cols, long long count, long long *free) = 0;
  // The function gave no output.
  virtual void nothing() = 0;
};

// Arguments of a model function kept from one call to the next within a
// request: a real matrix of the same shape is refilled, not rebuilt.
constexpr int max_kept_arguments = 4;

struct ModelArguments {
  types::Double *kept[max_kept_arguments] = {};
  std::vector<types::InternalType *> in;
  std::vector<types::InternalType *> out;

  ModelArguments() = default;
  ModelArguments(const ModelArguments &) = delete;
  ModelArguments &operator=(const ModelArguments &) = delete;
  ~ModelArguments();

  // Frees the outputs and the arguments built for one call alone.  A kept
  // argument that the function stored somewhere (a global, say) now
  // belongs there and is not refilled again.
  void release();
};

// The inputs of a request's call as a routine of its role takes them: the
// control (null for phi and phi_x) and the state, of n_cmd and n_etat
// values, the step k, and the shape of the output it writes.  given is
// false when the inputs are not (u, x, k) ((x, k) for phi and phi_x) of
// real values.
struct RoutineStep {
  bool given = false;
  const double *u = nullptr;
  const double *x = nullptr;
  int n_cmd = 0;
  int n_etat = 0;
  int k = 0;
  mvt::OutputShape shape{0, 0};
};

// A request's call of a model function: the inputs from the store (and
// the same as a routine takes them), the outputs asked, the request's kept
// arguments and its hidden scopes (hidden at its first Scilab function).
struct RequestCall {
  const StoredInput *inputs = nullptr;
  int count = 0;
  RoutineStep step;
  int outputs = 1;
  ModelArguments *arguments = nullptr;
  HiddenScopes *scopes = nullptr;
};

// One run of what a name stands for in a role, recorded in record when it
// fails; its lines are the caller's ("mvt_J_sc: The routine ...").  After
// each Scilab function, the routines that targets resolved are looked up
// again: one that its name no longer stands for fails the call.
class ModelCall {
 public:
  // A failure that the caller reports as a status, not as an error (a
  // solve's): the lines that the function's error recorded are forgotten,
  // as a try/catch forgets them (call_for_status), and the record keeps
  // the first failure.  As an error (a request's, mvt_model_sc's), the
  // record is the latest failure.
  enum Report { as_error, as_status };

  ModelCall(const char *caller, ModelTargets *targets, Failure &record, Report report)
      : caller_(caller), targets_(targets), record_(record), report_(report) {}

  // A request's call of target, the name that the library hands from the
  // registry buffer of role (-1 when it is none of them: a Scilab function
  // by that name, found when it is run), resolved by the request: the
  // registered parameters after its own arguments, a routine of role run
  // on copies of the store's values, and the checked output handed to
  // sink.  False when it failed: what it said is shown on the console (the
  // request then reports the library's internal error).
  bool run_request(const ModelTarget &target, int role, const RequestCall &request,
                   OutputSink &sink);

  // Runs the Scilab function of target, or else what its name stands for
  // now (Scilab's own error when nothing), on arguments, the call's own
  // then the parameters; results take its outputs (as many as asked) (the caller releases
  // them, release_results).  False when it failed or unlinked a routine:
  // the failure is recorded, of role (-1 when unknown) at step (NaN when
  // unknown), and line() says it.
  bool function(const ModelTarget &target, int role, double step,
                std::vector<types::InternalType *> &arguments,
                std::vector<types::InternalType *> &results, int outputs = 1);
  // Runs the routine of target in role at step k (call_routine), its
  // output of that shape into out; its ierr, recorded when not 0.
  int routine(const ModelTarget &target, Role role, int n_cmd, int n_etat, const double *u,
              const double *x, int k, mvt::OutputShape shape, double *out,
              const ParameterVector *parameters);
  // The wanted values of result into out; false, recorded (kind "size"),
  // when it is no real matrix of that many values.
  bool values(const std::wstring &name, int role, int k, types::InternalType *result, int wanted,
              double *out);
  // The values of result, the output of a call on several steps, into
  // out; false, recorded (kind "size"), when it is no real array of shape
  // (model/vectorized.h: dimensions of 1 aside).
  bool columns(const std::wstring &name, int role, double step, types::InternalType *result,
               const std::vector<int> &shape, double *out);
  // A refusal of the caller's own for role at step: recorded, kind "error".
  void refuse(const std::wstring &name, int role, double step, const std::wstring &line);

  // What the latest failure says, as it came (a function's message, with
  // its line ends), and its error number (0 when it has none).
  const std::wstring &line() const { return line_; }
  int number() const { return number_; }
  // The kind of the latest failure.
  mvt::FailureKind kind() const { return kind_; }

 private:
  void fail(const std::wstring &name, int role, double step, mvt::FailureKind kind,
            const std::wstring &detail, const std::wstring &line);
  bool run_routine(const RequestCall &request, const ModelTarget &target, Role role,
                   OutputSink &sink);
  bool run_function(const RequestCall &request, const ModelTarget &target, int role,
                    const Parameters &parameters, OutputSink &sink);
  bool place(const ModelTarget &target, types::InternalType *output, OutputSink &sink);
  bool refused(const RequestCall &request, const std::wstring &name, int role, const char *refusal);

  const char *caller_;
  ModelTargets *targets_;
  Failure &record_;
  Report report_;
  std::wstring line_;
  int number_ = 0;
  mvt::FailureKind kind_ = mvt::FailureKind::error;
};

// A Scilab function runs on fresh arguments (u, x, k, p1, ...), a linked
// routine on copies, in one role.  A model function that unlinks a routine
// of the model (ulink) stops every call from then on, before the routine
// could be called again.
class ScilabModel final : public mvt::ipm::TrajectoryModel {
 public:
  ScilabModel() = default;
  ScilabModel(const ScilabModel &) = delete;
  ScilabModel &operator=(const ScilabModel &) = delete;
  ~ScilabModel() override = default;

  // Reads the names: 8 strings or a list of 8 entries.
  ModelRefusal read(types::InternalType *names);
  // Resolves each name, as a request resolves them, for a model of that
  // many states and controls.
  ModelRefusal resolve(int states, int controls);

  const std::wstring &name(int role) const { return entries_.name(static_cast<Role>(role)); }

  int evaluate(mvt::ipm::Role role, const double *u, const double *x, int k, double *out) override;

  // With the vectorized form (model/vectorized.h), each Scilab function of
  // a role with a control runs once on all the steps.
  void set_vectorized(bool on) { vectorized_ = on; }
  int evaluate_steps(mvt::ipm::Role role, const mvt::ipm::Steps &steps, int &failed) override;
  bool vectorized() const override { return vectorized_; }
  // The failures of probes are left out of the record, but for a routine
  // unlinked by one, which stops the solve all the same.
  void probing(bool on) override;

  // A routine held that its name no longer stands for, or null; when there
  // is one, every call stops from now on.  Asked after each Scilab function
  // that runs during the solve (the model's, opts.output, stall).
  const ModelTarget *notice_unlinked();
  // A model function unlinked a routine: whatever the solver made of its
  // failed calls, the solve failed there.
  bool unlinked_by_model() const {
    return failure_.kind == mvt::failure_kind_name(mvt::FailureKind::unlinked);
  }

  // The solve's first failure of a model call (kind "" when none).
  const Failure &failure() const { return failure_; }

 private:
  static constexpr int unlinked_code = 3;

  int run_function(const ModelTarget &target, int role, const double *u, const double *x, int k,
                   double *out);
  int run_columns(const ModelTarget &target, int role, const mvt::ipm::Steps &steps, int &failed);
  // A derived role's code (model/derived.h), a routine unlinked meanwhile
  // stopping the solve.
  int run_derived(int role, const DerivedColumns &columns, bool vectorized, int &failed);

  ModelEntries entries_;
  ModelTargets targets_;
  const ModelTarget *found_[role_count] = {};
  DerivedRoles derived_;
  int states_ = 0;
  int controls_ = 0;
  Failure failure_;
  ModelCall call_{"mvt_ipm_sc", &targets_, failure_, ModelCall::as_status};
  bool stopped_ = false;
  bool vectorized_ = false;
  Failure before_probe_;
};

}  // namespace mvt_scilab6

#endif
