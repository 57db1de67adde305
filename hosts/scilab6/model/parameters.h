// The extra arguments of a model function, given the Scilab way: an entry
// list("name", p1, p2, ...) in place of a name runs that function with
// (u, x, k, p1, p2, ...) (phi and phi_x with (x, k, p1, ...)), and a linked
// routine with its second signature, whose parameter vector is p1:
//
//   void f(int *ncmd, int *netat, double *u, double *x, int *k,
//          double *par, int *npar, double *out, int *ierr)
//   void phi(int *netat, double *x, int *k, double *par, int *npar,
//            double *out, int *ierr)
#ifndef MIRVAST_SCILAB6_MODEL_PARAMETERS_H
#define MIRVAST_SCILAB6_MODEL_PARAMETERS_H

#include <string>
#include <vector>

#include "role_table.h"

namespace types {
class InternalType;
}  // namespace types

namespace mvt_scilab6 {

using mvt::Role;
using mvt::role_count;

using Parameters = std::vector<types::InternalType *>;

// A routine's parameter vector: count values from values (copied before
// the call, as its other inputs are).
struct ParameterVector {
  const double *values = nullptr;
  int count = 0;
};

// The parameters of the eight roles, their one owner: each role's values
// held while kept, and whether they are one real vector (what a routine
// takes) seen once, when they are taken.  Nothing is freed when it goes:
// its owner lets go of them (release).
class RoleParameters {
 public:
  RoleParameters() = default;
  RoleParameters(const RoleParameters &) = delete;
  RoleParameters &operator=(const RoleParameters &) = delete;
  ~RoleParameters() = default;

  const Parameters &parameters(Role role) const { return values_[static_cast<int>(role)]; }
  // The vector a routine of role is given: null when role has no
  // parameters or they are not one real vector (refused_for_routine).
  const ParameterVector *vector(Role role) const {
    const auto index = static_cast<int>(role);
    return with_vector_[index] ? &vectors_[index] : nullptr;
  }
  bool refused_for_routine(Role role) const {
    const auto index = static_cast<int>(role);
    return !values_[index].empty() && !with_vector_[index];
  }

  // Holds values as role's parameters, in place of none.
  void take(int role, const Parameters &values);
  // Lets go of every role's parameters.
  void release();
  void swap(RoleParameters &other);

 private:
  Parameters values_[role_count];
  ParameterVector vectors_[role_count];
  bool with_vector_[role_count] = {};
};

// The parameters of each role registered with mvt_setf_sc (state.h: the
// model's parameters).
class ParameterRecord : public RoleParameters {
 public:
  // Nothing is freed at the process's end: Scilab's values may be gone.
  ParameterRecord() = default;

  // Replaces every role's parameters (one list per role).
  void replace(const Parameters (&parameters)[role_count]);
  // Forgets them all; the roles that had some are then released until
  // the next replace.
  void clear();
  // Whether role's parameters were forgotten while its name stays
  // registered: its function cannot be run as registered.
  bool released(Role role) const { return released_[static_cast<int>(role)]; }

 private:
  bool released_[role_count] = {};
};

// The model's eight entries as one call gives them (mvt_ipm_sc's names):
// per role its name and its parameters, held while the entries live.
class ModelEntries : public RoleParameters {
 public:
  ModelEntries() = default;
  ~ModelEntries() { forget(); }

  // Reads 8 strings or a list of 8 entries (split_entry): -1 when read,
  // 0 when names is neither, or the number (from 1) of an entry that is
  // neither a string nor a list whose first entry is one.
  int read(types::InternalType *names);

  const std::wstring &name(Role role) const { return names_[static_cast<int>(role)]; }

 private:
  void forget();

  std::wstring names_[role_count];
};

// The vector of parameters when they are one real vector (empty allowed);
// false otherwise.
bool parameter_vector(const Parameters &parameters, ParameterVector *vector);

// An entry of the model's names: a single string (no parameters) or a
// list whose first entry is a single string, the others being the
// parameters (borrowed from the list).  False when it is neither.
bool split_entry(types::InternalType *entry, std::wstring *name, Parameters *parameters);

// The words of the refusals: an entry that is neither a string nor a list
// whose first entry is a string, parameters of a routine that are not one
// real vector, and a role whose parameters mvt_washup_sc released.
extern const char entry_refusal[];
extern const char routine_parameters_refusal[];
extern const char released_parameters_refusal[];

}  // namespace mvt_scilab6

#endif
