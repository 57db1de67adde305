// The user's model as the interior-point solver calls it
// (solver/trajectory_model.h): the eight entries read once (a name, or
// list("name", p1, ...)), each name resolved once for the solve, the
// parameters held once, each output checked once, and one failure record,
// the solve's first.
#ifndef MIRVAST_SCILAB6_MODEL_ADAPTER_H
#define MIRVAST_SCILAB6_MODEL_ADAPTER_H

#include <string>

#include "model/failure.h"
#include "model/parameters.h"
#include "model/target.h"
#include "trajectory_model.h"

namespace types {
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

  // A routine held that its name no longer stands for, or null; when there
  // is one, every call stops from now on.  Asked after each Scilab function
  // that runs during the solve (the model's, opts.output, stall).
  const ModelTarget *notice_unlinked();
  // A model function unlinked a routine: whatever the solver made of its
  // failed calls, the solve failed there.
  bool unlinked_by_model() const { return failure_.kind == "unlinked"; }

  // The solve's first failure of a model call (kind "" when none).
  const Failure &failure() const { return failure_; }

 private:
  static constexpr int unlinked_code = 3;

  int run_function(types::Callable *function, int role, const double *u, const double *x, int k,
                   double *out);
  int take_result(int role, int k, types::InternalType *result, double *out);
  void fault(int role, int k, const char *kind, const std::wstring &detail,
             const std::wstring &line);

  ModelEntries entries_;
  ModelTargets targets_;
  const ModelTarget *found_[role_count] = {};
  int states_ = 0;
  int controls_ = 0;
  Failure failure_;
  bool stopped_ = false;
};

}  // namespace mvt_scilab6

#endif
