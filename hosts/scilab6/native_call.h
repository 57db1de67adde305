// What a model function's name stands for: the Scilab function the user
// defined, or a C or Fortran routine linked into Scilab (link,
// ilib_for_link), and the call of such a routine on the bridge's variables.
#ifndef MIRVAST_SCILAB6_NATIVE_CALL_H
#define MIRVAST_SCILAB6_NATIVE_CALL_H

#include <cstddef>
#include <string>
#include <vector>

namespace types {
class Callable;
class InternalType;
}  // namespace types

namespace mvt_scilab6 {

struct Request;

// The eight roles, in the order of the library's registry.
enum class Role { L, L_u, L_x, f, f_u, f_x, phi, phi_x };
constexpr int role_count = 8;

using LinkedRoutine = void (*)();

// One name resolved: a Scilab function wins over a routine of that name.
struct ModelTarget {
  types::Callable *function = nullptr;  // held by the one who resolved it
  LinkedRoutine routine = nullptr;
};

// The names resolved within one request, each at most once; nothing is kept
// from one request to the next, so that a routine unlinked (ulink) or a
// function defined in between is seen.
class ModelTargets {
 public:
  ModelTargets() = default;
  ModelTargets(const ModelTargets &) = delete;
  ModelTargets &operator=(const ModelTargets &) = delete;
  ~ModelTargets();

  // The target of the library's registry entry `name` (the bridge hands the
  // registry's own buffer, which tells the role); null when `name` is no
  // registry entry.
  const ModelTarget *find(const char *name, std::size_t size);

  // The role of the registry entry found last by find.
  Role role() const { return role_; }

 private:
  ModelTarget targets_[role_count];
  bool resolved_[role_count] = {};
  Role role_ = Role::L;
};

// Resolves name as a request does; the function found is held (release it
// with release_target).
ModelTarget resolve_model(const std::wstring &name);
void release_target(ModelTarget &target);

// The Scilab function the user defined under this name: the innermost
// function value of that name visible where the outermost of the
// library's own functions (mvt_*) was called, skipping values that are no
// function; null when there is none.
types::Callable *user_function(const std::wstring &name);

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

// Runs the function that target (null: not resolved) or else name stands
// for; Scilab's own error when there is none.  Returns false when it failed.
bool call_model_function(const ModelTarget *target, const std::wstring &name,
                         std::vector<types::InternalType *> &in, int outputs,
                         std::vector<types::InternalType *> &out);

// How many values a routine of this role writes, and their shape.
struct OutputShape {
  int rows;
  int cols;
};
inline OutputShape output_shape(Role role, int n_cmd, int n_etat) {
  switch (role) {
    case Role::f:
    case Role::L_x:
    case Role::phi_x:
      return {n_etat, 1};
    case Role::f_u:
      return {n_etat, n_cmd};
    case Role::f_x:
      return {n_etat, n_etat};
    case Role::L_u:
      return {n_cmd, 1};
    case Role::L:
    case Role::phi:
    default:
      return {1, 1};
  }
}

// Calls routine in role on copies of (u, x, k), out filled with NaN
// first, and returns the ierr it set (0 when it succeeded).  u is not read
// for phi and phi_x; out may lie over u and x.
int call_routine(LinkedRoutine routine, Role role, int n_cmd, int n_etat, const double *u,
                 const double *x, int k, double *out);

// The line that says that routine `name` set ierr at step k.
std::string routine_failure(const char *caller, const char *name, int ierr, int k);

// Runs the routine of the registry entry `name` on the variables of the
// request from position first on, and places its output at first as a
// Scilab function's output is placed.
bool run_routine(Request &request, int first, const char *name, Role role, LinkedRoutine routine,
                 int inputs);

}  // namespace mvt_scilab6

#endif
