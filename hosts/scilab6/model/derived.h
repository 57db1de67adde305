// Derivatives that a model does not give, evaluated by the host.  The
// toolbox names such a role by the entry list("mvt_derive_sc", how), how
// a struct with the derived role (L_u, L_x, f_u, f_x or phi_x), the name
// and parameters of the function it belongs to (L, f or phi), the method
// and its step.  Wherever the host meets that entry (a solve's model, a
// request of the library, mvt_model_sc), it runs the base function itself
// through ModelCall, with the toolbox's scopes hidden, so that the user's
// function sees the variables it sees when the user calls it, and each
// failure is recorded as one of the base function:
//
// - the complex step, Im F(z + i h e_j) / h, one call per direction; for a
//   vectorized model the m steps are repeated once per direction side by
//   side (u C x (n m), x N x (n m), k 1 x (n m)), every direction in one
//   call (a few when n m is large), the columns being independent by the
//   vectorized contract (model/vectorized.h);
// - central differences (F(z + h e_j) - F(z - h e_j)) / 2h with
//   h = step max(1, |z_j|) rounded to a representable increment
//   ((z_j + h) - z_j), two calls per direction, side by side likewise for
//   a vectorized Scilab function; a linked routine always so, one step at a
//   time.
//
// The derivative of one step is the role's output (a gradient, or the
// Jacobian whose column j is the derivative along direction j).
#ifndef MIRVAST_SCILAB6_MODEL_DERIVED_H
#define MIRVAST_SCILAB6_MODEL_DERIVED_H

#include <string>

#include "model/parameters.h"
#include "model/target.h"
#include "role_table.h"

namespace types {
class Double;
}  // namespace types

namespace mvt_scilab6 {

class ModelCall;
class ModelEntries;
class OutputSink;
struct RequestCall;

// The function whose entry names a derived role, and the caller that its
// failures name.
extern const wchar_t derived_entry_name[];
extern const char derived_caller[];

// One derived role as how gives it.
struct Derivation {
  Role role = Role::L_u;  // the derivative
  Role base = Role::L;    // the function it is the derivative of
  bool wrt_control = true;
  bool complex_step = true;  // else central differences
  double step = 0;
  std::wstring name;      // the base function's
  Parameters parameters;  // the base function's, borrowed from how
};

// Whether the entry (its name and parameters) is list("mvt_derive_sc", how)
// with how as the toolbox makes it (fields role, name, params, method and
// step), read into derivation.  Any other entry is none.
bool read_derivation(const std::wstring &name, const Parameters &parameters,
                     Derivation *derivation);

// The columns of one evaluation: u controls x m (null for phi_x), x
// states x m, the m steps k; out takes m blocks of the role's per-step
// output.
struct DerivedColumns {
  int states = 0;
  int controls = 0;
  int m = 0;
  const double *u = nullptr;
  const double *x = nullptr;
  const double *k = nullptr;
  double *out = nullptr;
};

// The derivative of derivation on the columns, its base function being
// base.  stacked: base is of the vectorized form (a Scilab function of a
// role with a control), called on the columns of many directions at once;
// otherwise one call per step and direction.  Returns 0, 1 when a call of
// base failed or 2 when its output was not of its shape (recorded by call
// as the base role's, at the step of the column, or NaN for a call on
// several), with failed the column (from 0) of a failure at one step, -1
// otherwise.
int derive(ModelCall &call, const ModelTarget &base, const Derivation &derivation,
           const DerivedColumns &columns, bool stacked, int &failed);

// The derived roles of a solve's model: read once from its entries, each
// base resolved once (in targets, where the base's own role holds that
// name).
class DerivedRoles {
 public:
  DerivedRoles() = default;
  DerivedRoles(const DerivedRoles &) = delete;
  DerivedRoles &operator=(const DerivedRoles &) = delete;
  ~DerivedRoles();

  void read(const ModelEntries &entries, ModelTargets &targets);
  bool has(int role) const { return base_[role] != nullptr; }
  // A base that stands for nothing: the role it is the base of, or -1.
  int missing() const;
  int evaluate(ModelCall &call, int role, const DerivedColumns &columns, bool vectorized,
               int &failed) const;

 private:
  Derivation how_[role_count];
  const ModelTarget *base_[role_count] = {};
  ModelTarget own_[role_count];
};

// A request's call of a derived role (the library's, mvt_setf_sc's names):
// the base resolved for the call, the derivative at the step of the stored
// inputs handed to sink.  False when it failed: what it said is shown on
// the console.
bool run_derived_request(ModelCall &call, const Derivation &derivation, const RequestCall &request,
                         OutputSink &sink);

// mvt_model_sc's call of a derived role on u (null for phi_x), x and k (a
// row of steps, one per column: the vectorized form): the derivative, a
// gradient n x m or a Jacobian N x n x m (N x n on one step), or null when
// it failed (recorded in call).  The caller hides the scopes.
types::Double *derive_value(ModelCall &call, const Derivation &derivation, types::Double *u,
                            types::Double *x, types::Double *k);

}  // namespace mvt_scilab6

#endif
