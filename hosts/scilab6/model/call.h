// The call of what a model name stands for: a Scilab function with the
// bookkeeping of a call by name, or a linked routine on plain arrays in a
// role of the role table.
#ifndef MIRVAST_SCILAB6_MODEL_CALL_H
#define MIRVAST_SCILAB6_MODEL_CALL_H

#include <string>
#include <vector>

#include "model/parameters.h"
#include "model/target.h"

namespace types {
class Callable;
class InternalType;
}  // namespace types

namespace mvt_scilab6 {

// Runs function with the bookkeeping of a call by name (call stack for
// error locations, recursion limit).  Returns false when it failed.
bool call_user_function(types::Callable *function, std::vector<types::InternalType *> &in,
                        int outputs, std::vector<types::InternalType *> &out);

// Holds a reference on every argument while the function runs, as Scilab
// does for its own calls, so that a function writing to an argument writes
// to a copy.
class HeldArguments {
 public:
  explicit HeldArguments(std::vector<types::InternalType *> &values);
  ~HeldArguments();
  HeldArguments(const HeldArguments &) = delete;
  HeldArguments &operator=(const HeldArguments &) = delete;

 private:
  std::vector<types::InternalType *> &values_;
};

// Releases what a function returned, but not its own arguments that it
// handed back (a function may return its argument).
void release_results(const std::vector<types::InternalType *> &results,
                     const std::vector<types::InternalType *> &arguments);

// Why a function run by call_catching failed: its error message and
// number (0 when it has none).
struct CallFailure {
  std::wstring message;
  int number = 0;
};

// Runs function as call_user_function does, a reference held on every
// argument while it runs; the error it raises is caught into failure.
// Scilab's abort or exit goes on: it ends the script, it is no failure of
// the function.  Returns false when it failed.
bool call_catching(types::Callable *function, std::vector<types::InternalType *> &arguments,
                   int outputs, std::vector<types::InternalType *> &results, CallFailure &failure);

// call_catching for a failure that the caller reports as a status, not as
// an error: the lines that the function's error recorded are forgotten, as
// a try/catch forgets them, so that they never head the trace of the next
// error that reaches the console.
bool call_for_status(types::Callable *function, std::vector<types::InternalType *> &arguments,
                     int outputs, std::vector<types::InternalType *> &results,
                     CallFailure &failure);

// Runs the Scilab function of target, or else what its name stands for
// now; Scilab's own error when there is none.  Returns false when it
// failed.
bool call_model_function(const ModelTarget &target, std::vector<types::InternalType *> &in,
                         int outputs, std::vector<types::InternalType *> &out);

// Calls routine in role on copies of (u, x, k), its count values of
// output at out filled with NaN first, and returns the ierr it set (0 when
// it succeeded).  u is not read for phi and phi_x; out may lie over u and
// x.  With parameters, the routine has the second signature
// (parameters.h) and gets a copy of them after k.
int call_routine(LinkedRoutine routine, Role role, int n_cmd, int n_etat, const double *u,
                 const double *x, int k, double *out, long long count,
                 const ParameterVector *parameters = nullptr);

// The line that says that routine `name` set ierr at step k.
std::wstring routine_failure(const char *caller, const std::wstring &name, int ierr, int k);

}  // namespace mvt_scilab6

#endif
