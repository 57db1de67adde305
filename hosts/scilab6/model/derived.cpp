// Derivatives that a model does not give, evaluated by the host (see
// derived.h).
#include "model/derived.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cwchar>
#include <limits>
#include <vector>

#include "double.hxx"
#include "list.hxx"
#include "model/adapter.h"
#include "model/call.h"
#include "model/text.h"
#include "model/values.h"
#include "model/vectorized.h"
#include "string.hxx"
#include "struct.hxx"
extern "C" {
#include "lasterror.h"
#include "sciprint.h"
}

namespace mvt_scilab6 {

// Computes derivatives of a model function numerically, by calling it at moved points and
// combining the values it gives. A solve's derived roles, a library request and a direct model
// call all end in derive, which builds an Evaluation. That splits the directions into chunks,
// turns each chunk into probes, runs the base function on them and writes the derivative blocks to
// the caller's out. The order of the probes ties the step that makes them to the one that combines
// them. Failures are recorded through the ModelCall and travel up as a non-zero code.
const wchar_t derived_entry_name[] = L"mvt_derive_sc";
const char derived_caller[] = "mvt_derive_sc";

namespace {

// The derived roles: each with the function it is the derivative of and
// the argument it is taken in.
struct DerivedRow {
  Role role;
  Role base;
  bool wrt_control;
};
// There is no row for phi in the control: phi takes none, so only its state derivative exists.
constexpr DerivedRow derived_rows[] = {
    {Role::L_u, Role::L, true},  {Role::L_x, Role::L, false},     {Role::f_u, Role::f, true},
    {Role::f_x, Role::f, false}, {Role::phi_x, Role::phi, false},
};

// The values of one call of the base function on many directions side by
// side, its arguments and its output together: at most this many (16 MB
// complex) unless one direction needs more; more directions take more
// calls.
constexpr long long max_stacked_values = 1LL << 20;

// Null stands for an absent field, so what reads the result (single_string, real_matrix, the test
// of params) has to accept null.
types::InternalType *field(types::SingleStruct *how, const wchar_t *name) {
  return how->exists(name) ? how->get(name) : nullptr;
}

// One column of a call of the base function: the step's column s with
// row j of its argument moved by i h (sign 0, the complex step) or by
// +h or -h (sign 1 or -1, differences).
struct Probe {
  int s;
  int j;
  int sign;
};

// What one derivation evaluates, with the increments of its differences.
class Evaluation {
 public:
  Evaluation(ModelCall &call, const ModelTarget &base, const Derivation &derivation,
             const DerivedColumns &columns)
      : call_(call),
        base_(base),
        how_(derivation),
        c_(columns),
        routine_(base.function == nullptr && base.routine != nullptr),
        complex_(derivation.complex_step && !routine_),
        n_(derivation.wrt_control ? columns.controls : columns.states),
        r_(mvt::output_shape(derivation.base, columns.controls, columns.states).rows) {
    // Worked out once per step and direction, since the up probe, the down probe and the division
    // must all use the very same h. The complex step subtracts no two values of F, so it needs no
    // rounded increment.
    if (!complex_) {
      increments_.resize(static_cast<std::size_t>(n_) * c_.m);
      const double *z = how_.wrt_control ? c_.u : c_.x;
      for (int s = 0; s < c_.m; ++s) {
        for (int j = 0; j < n_; ++j) {
          const double zj = z[static_cast<std::ptrdiff_t>(s) * n_ + j];
          // h grows with the variable but not below the step itself: with step 0.25, zj = 8 gives
          // h = 2 and zj = 0.1 gives h = 0.25.
          const double h = how_.step * std::max(1.0, std::fabs(zj));
          // Adding h and taking zj away again leaves the distance that the point really moves by
          // after rounding; dividing by the unrounded h would put that rounding error into the
          // quotient.
          increments_[static_cast<std::size_t>(s) * n_ + j] = (zj + h) - zj;
        }
      }
    }
  }

  int run(bool stacked, int &failed);

 private:
  // For differences only: the table is empty for the complex step.
  double increment(int s, int j) const { return increments_[static_cast<std::size_t>(s) * n_ + j]; }
  int call_function(const std::vector<Probe> &probes, bool stacked, double step,
                    std::vector<double> &values);
  int call_routine(const Probe &probe, double *values);
  int evaluate(const std::vector<Probe> &probes, bool stacked, std::vector<double> &values,
               int &failed);
  void combine(const std::vector<Probe> &probes, const std::vector<double> &values);

  // References, not copies: the call, the target, the derivation and the columns have to outlive
  // the Evaluation.
  ModelCall &call_;
  const ModelTarget &base_;
  const Derivation &how_;
  const DerivedColumns &c_;
  // A Scilab function goes first: the routine is used only when base has no function.
  bool routine_;
  // A linked routine takes plain real arrays and cannot carry an imaginary part, so it gets
  // differences even where the complex step was asked for; how_.step then serves as their relative
  // step.
  bool complex_;
  int n_;  // directions
  int r_;  // values of the base function per step
  std::vector<double> increments_;
};

// The base function on the probes' columns, side by side in one call:
// values takes r_ values per probe, the imaginary parts for the complex
// step, the real parts otherwise.
int Evaluation::call_function(const std::vector<Probe> &probes, bool stacked, double step,
                              std::vector<double> &values) {
  const int width = static_cast<int>(probes.size());
  const bool with_control = mvt::takes_control(how_.base);
  const bool complex_u = complex_ && how_.wrt_control;
  const bool complex_x = complex_ && !how_.wrt_control;
  types::Double *u = with_control ? new types::Double(c_.controls, width, complex_u) : nullptr;
  auto *x = new types::Double(c_.states, width, complex_x);
  auto *k = new types::Double(1, width);
  const std::ptrdiff_t nu = c_.controls;
  const std::ptrdiff_t nx = c_.states;
  // Column p of the arguments is a copy of step s with one row moved. With m = 2 and two
  // directions by differences, width is 8: columns 0 and 1 are the two steps moved up in direction
  // 0, columns 2 and 3 the same steps moved down, and direction 1 follows.
  for (int p = 0; p < width; ++p) {
    const Probe &probe = probes[p];
    const std::ptrdiff_t s = probe.s;
    if (u != nullptr) {
      std::copy(c_.u + s * nu, c_.u + (s + 1) * nu, u->get() + p * nu);
    }
    std::copy(c_.x + s * nx, c_.x + (s + 1) * nx, x->get() + p * nx);
    k->get()[p] = c_.k[s];
    // Row j of the moved argument's column: i h in its imaginary part (the
    // other argument stays real), or h added or taken away.
    types::Double *moved = how_.wrt_control ? u : x;
    const int rows = how_.wrt_control ? c_.controls : c_.states;
    const std::ptrdiff_t column = static_cast<std::ptrdiff_t>(p) * rows;
    if (complex_) {
      double *imaginary = moved->getImg() + column;
      // The whole column is written, so that every row but j has a zero imaginary part and the
      // output's imaginary part belongs to direction j alone.
      std::fill(imaginary, imaginary + rows, 0.0);
      imaginary[probe.j] = how_.step;
    } else {
      double &at = moved->get()[column + probe.j];
      const double h = increment(probe.s, probe.j);
      at = probe.sign > 0 ? at + h : at - h;
    }
  }
  std::vector<types::InternalType *> arguments;
  if (u != nullptr) {
    arguments.push_back(u);
  }
  arguments.push_back(x);
  arguments.push_back(k);
  // The arrays up to here were made by this call and are freed at its end; the parameters appended
  // next are borrowed and must not be.
  const std::size_t own = arguments.size();
  arguments.insert(arguments.end(), how_.parameters.begin(), how_.parameters.end());
  const int role = static_cast<int>(how_.base);
  std::vector<types::InternalType *> results;
  int code = 0;
  if (!call_.function(base_, role, step, arguments, results)) {
    code = 1;
  } else {
    types::InternalType *result = results.empty() ? nullptr : results[0];
    types::InternalType *part = result;
    // No result, a result that is not a Double, or an identity goes to the check below as it is;
    // only other numeric results are copied.
    if (result != nullptr && result->isDouble() && !result->getAs<types::Double>()->isIdentity()) {
      // The part wanted, as a real array of the result's shape.
      auto *given = result->getAs<types::Double>();
      // A copy leaves the result itself untouched, which may be one of the arguments handed back.
      auto *taken = new types::Double(given->getDims(), given->getDimsArray());
      const double *from =
          complex_ ? (given->isComplex() ? given->getImg() : nullptr) : given->get();
      // A real output for complex arguments has an imaginary part of 0, so the derivative comes
      // out as 0, for instance when L returns the constant 5.
      if (from == nullptr) {
        std::fill(taken->get(), taken->get() + taken->getSize(), 0.0);
      } else {
        std::copy(from, from + given->getSize(), taken->get());
      }
      part = taken;
    }
    // Sized before the check, which is handed the array to write into: r_ values for each probe.
    values.resize(static_cast<std::size_t>(r_) * width);
    // A call on one step is checked as a per-step call, by its count.
    const bool fits =
        stacked
            ? call_.columns(base_.name, role, step, part,
                            columns_shape(how_.base, c_.states, c_.controls, width), values.data())
            : call_.values(base_.name, role, static_cast<int>(step), part, r_, values.data());
    code = fits ? 0 : 2;
    // Freed here only when it is the copy; the result itself is left to release_results.
    if (part != result) {
      part->killMe();
    }
  }
  // This goes before the arguments are freed, as it needs them to spare an argument that the
  // function returned.
  release_results(results, arguments);
  for (std::size_t i = 0; i < own; ++i) {
    arguments[i]->killMe();
  }
  return code;
}

// The routine on one probe's column, r_ values.
int Evaluation::call_routine(const Probe &probe, double *values) {
  const std::ptrdiff_t s = probe.s;
  // Private copies, since one row is moved and the caller's columns are read again by the other
  // probes.
  std::vector<double> u;
  if (c_.u != nullptr) {
    u.assign(c_.u + s * c_.controls, c_.u + (s + 1) * c_.controls);
  }
  std::vector<double> x(c_.x + s * c_.states, c_.x + (s + 1) * c_.states);
  // u is empty for a base without a control, but no such row of derived_rows moves the control, so
  // the empty vector is not indexed.
  double &moved = how_.wrt_control ? u[probe.j] : x[probe.j];
  const double h = increment(probe.s, probe.j);
  moved = probe.sign > 0 ? moved + h : moved - h;
  ParameterVector vector;
  const bool with_parameters = !how_.parameters.empty();
  const int k = static_cast<int>(c_.k[s]);
  // Parameters that do not form one vector count as a failed call: the refusal is recorded and the
  // routine is not run.
  if (with_parameters && !parameter_vector(how_.parameters, &vector)) {
    call_.refuse(base_.name, static_cast<int>(how_.base), k,
                 L"The parameters of \"" + base_.name + L"\" are not one real vector.\n");
    return 1;
  }
  const int ierr =
      call_.routine(base_, how_.base, c_.controls, c_.states, u.empty() ? nullptr : u.data(),
                    x.data(), k, mvt::output_shape(how_.base, c_.controls, c_.states), values,
                    with_parameters ? &vector : nullptr);
  // Any non-zero ierr becomes 1; code 2, a wrong output shape, does not arise for a routine.
  return ierr == 0 ? 0 : 1;
}

// The base function on the probes: stacked, in one call; otherwise one
// call per probe.
int Evaluation::evaluate(const std::vector<Probe> &probes, bool stacked,
                         std::vector<double> &values, int &failed) {
  if (stacked) {
    const double step = c_.m == 1 ? c_.k[0] : std::numeric_limits<double>::quiet_NaN();
    const int code = call_function(probes, true, step, values);
    // Reads as (code != 0 && m == 1) ? 0 : -1: column 0 is named only when a call on a single step
    // failed, and success leaves -1.
    failed = code != 0 && c_.m == 1 ? 0 : -1;
    return code;
  }
  values.resize(static_cast<std::size_t>(r_) * probes.size());
  std::vector<Probe> one(1);
  std::vector<double> got;
  // The first failure ends the loop. Probes go by direction before step, so a failure of step 2 in
  // direction 0 is met before one of step 0 in direction 1: the failed column need not be the
  // lowest that would fail.
  for (std::size_t p = 0; p < probes.size(); ++p) {
    int code = 0;
    if (routine_) {
      code = call_routine(probes[p], values.data() + p * r_);
    } else {
      one[0] = probes[p];
      code = call_function(one, false, c_.k[probes[p].s], got);
      if (code == 0) {
        // Probe p owns the values from p * r_ up to (p + 1) * r_, the same layout as a stacked
        // call gives, so combine need not know which way was taken.
        std::copy(got.begin(), got.end(), values.begin() + static_cast<std::ptrdiff_t>(p) * r_);
      }
    }
    if (code != 0) {
      failed = probes[p].s;
      return code;
    }
  }
  return 0;
}

// The derivatives from the probes' values: Im F / h, or
// (F(z + h) - F(z - h)) / 2h from an up probe and the down probe that
// follows its block.
void Evaluation::combine(const std::vector<Probe> &probes, const std::vector<double> &values) {
  const std::ptrdiff_t block = static_cast<std::ptrdiff_t>(r_) * n_;
  for (std::size_t p = 0; p < probes.size(); ++p) {
    const Probe &probe = probes[p];
    // A down probe is read together with its up twin and writes nothing of its own.
    if (probe.sign < 0) {
      continue;
    }
    // With r_ = 2 and n_ = 3, step 1 and direction 2 start at 1 * 6 + 2 * 2 = 10, the last column
    // of the second Jacobian.
    double *out = c_.out + probe.s * block + static_cast<std::ptrdiff_t>(probe.j) * r_;
    const double *v = values.data() + p * r_;
    if (complex_) {
      for (int i = 0; i < r_; ++i) {
        out[i] = v[i] / how_.step;
      }
      continue;
    }
    // A block holds one probe per step, so the twin lies m probes further on: with m = 3, up probe
    // 1 is paired with down probe 4.
    const double *down = v + static_cast<std::ptrdiff_t>(c_.m) * r_;  // its block's twin
    const double twice = 2 * increment(probe.s, probe.j);
    for (int i = 0; i < r_; ++i) {
      out[i] = (v[i] - down[i]) / twice;
    }
  }
}

// Evaluates and combines one chunk of directions at a time. A failure returns at once, so out may
// already hold the earlier directions; it is complete only when the code is 0.
int Evaluation::run(bool stacked, int &failed) {
  failed = -1;
  const int per_direction = complex_ ? 1 : 2;
  // Directions per call: all of them stacked (fewer when the arguments
  // would be too large), one otherwise.
  int chunk = 1;
  if (stacked) {
    // The values that one direction adds to a call. For the complex step with m = 100, 2 controls,
    // 3 states and r_ = 3 this is 100 * 8 = 800; 1048576 / 800 = 1310 is then clamped to n_. When
    // per is above the limit the quotient is 0, and the clamp lifts it to one direction.
    const long long per =
        static_cast<long long>(per_direction) * c_.m * (c_.controls + c_.states + r_);
    chunk = static_cast<int>(std::clamp<long long>(max_stacked_values / std::max(1LL, per), 1, n_));
  }
  std::vector<Probe> probes;
  std::vector<double> values;
  // A chunk takes whole directions, so an up probe and its down twin end up in the same values
  // array.
  for (int first = 0; first < n_; first += chunk) {
    probes.clear();
    for (int j = first; j < std::min(n_, first + chunk); ++j) {
      // The sign loop lies outside the step loop, so that the m up probes of a direction come
      // before its m down probes; combine finds the twin by that distance.
      for (int sign : complex_ ? std::vector<int>{0} : std::vector<int>{1, -1}) {
        for (int s = 0; s < c_.m; ++s) {
          probes.push_back({s, j, sign});
        }
      }
    }
    const int code = evaluate(probes, stacked, values, failed);
    if (code != 0) {
      return code;
    }
    combine(probes, values);
  }
  return 0;
}

}  // namespace

// Tells a derived entry from an ordinary one, so false is no error and nothing is reported.
// derivation is written only after every check has passed.
bool read_derivation(const std::wstring &name, const Parameters &parameters,
                     Derivation *derivation) {
  if (!same_text(name.c_str(), derived_entry_name) || parameters.size() != 1 ||
      !parameters[0]->isStruct()) {
    return false;
  }
  auto *all = parameters[0]->getAs<types::Struct>();
  // An empty struct array, or one of several elements, does not describe one derivation.
  if (all->getSize() != 1) {
    return false;
  }
  types::SingleStruct *how = all->get(0);
  types::String *role = single_string(field(how, L"role"));
  types::String *base = single_string(field(how, L"name"));
  types::String *method = single_string(field(how, L"method"));
  types::Double *step = real_matrix(field(how, L"step"));
  types::InternalType *params = field(how, L"params");
  if (role == nullptr || base == nullptr || method == nullptr || step == nullptr ||
      step->getSize() != 1 || params == nullptr || !params->isList()) {
    return false;
  }
  // Stays null for a role outside the table, such as L itself, and the entry is then refused
  // below.
  const DerivedRow *row = nullptr;
  for (const DerivedRow &candidate : derived_rows) {
    const char *text = mvt::role_name(candidate.role);
    const std::wstring wide_text(text, text + std::char_traits<char>::length(text));
    if (same_text(wide_text.c_str(), role->get(0))) {
      row = &candidate;
    }
  }
  const double h = step->get(0);
  const bool complex_step = same_text(method->get(0), L"complex step");
  if (!complex_step && !same_text(method->get(0), L"central differences")) {
    return false;
  }
  // The negated form also refuses a NaN step, for which both comparisons are false, along with
  // zero, negative and infinite ones.
  if (row == nullptr || !(h > 0 && h < std::numeric_limits<double>::infinity())) {
    return false;
  }
  derivation->role = row->role;
  derivation->base = row->base;
  derivation->wrt_control = row->wrt_control;
  derivation->complex_step = complex_step;
  derivation->step = h;
  derivation->name = base->get(0);
  derivation->parameters.clear();
  auto *list = params->getAs<types::List>();
  for (int i = 0; i < list->getSize(); ++i) {
    // The pointer is stored without taking a reference, so the derivation can be used only while
    // how lives.
    derivation->parameters.push_back(list->get(i));
  }
  return true;
}

int derive(ModelCall &call, const ModelTarget &base, const Derivation &derivation,
           const DerivedColumns &columns, bool stacked, int &failed) {
  Evaluation evaluation(call, base, derivation, columns);
  // A routine, or a base without a control, falls back to one call per step and direction whatever
  // was asked, so callers may pass their vectorized flag as it is.
  const bool can_stack = base.function != nullptr && mvt::takes_control(derivation.base);
  return evaluation.run(stacked && can_stack, failed);
}

// ---------------------------------------------------------------------------
// The derived roles of a solve.

DerivedRoles::~DerivedRoles() {
  // Only own_ is released here: a base found in targets is left to its owner. Roles that resolved
  // nothing still hold a default target, which release_target has to accept.
  for (ModelTarget &target : own_) {
    release_target(target);
  }
}

void DerivedRoles::read(const ModelEntries &entries, ModelTargets &targets) {
  for (int i = 0; i < role_count; ++i) {
    const auto role = static_cast<Role>(i);
    Derivation &how = how_[i];
    // how_[i] may be filled even when the entry is passed over for naming another role; base_[i]
    // staying null is what marks a role as not derived.
    if (!read_derivation(entries.name(role), entries.parameters(role), &how) || how.role != role) {
      continue;
    }
    const ModelTarget &found = targets.of(how.base, how.name);
    if (same_text(found.name.c_str(), how.name.c_str())) {
      // Points into targets, which therefore has to outlive this object and keep its elements in
      // place.
      base_[i] = &found;
    } else {
      // The entry of the base role stands for another name here, so the base is resolved apart and
      // belongs to this object.
      own_[i] = resolve_model(how.name);
      base_[i] = &own_[i];
    }
  }
}

int DerivedRoles::missing() const {
  for (int i = 0; i < role_count; ++i) {
    // A null base_ is a role that is not derived and is skipped; a base with neither function nor
    // routine cannot be called. Only the first such role is given.
    if (base_[i] != nullptr && base_[i]->function == nullptr && base_[i]->routine == nullptr) {
      return i;
    }
  }
  return -1;
}

int DerivedRoles::evaluate(ModelCall &call, int role, const DerivedColumns &columns,
                           bool vectorized, int &failed) const {
  // Needs has(role) to be true: base_[role] is dereferenced without a test.
  return derive(call, *base_[role], how_[role], columns, vectorized, failed);
}

// ---------------------------------------------------------------------------
// A request's call and mvt_model_sc's.

bool run_derived_request(ModelCall &call, const Derivation &derivation, const RequestCall &request,
                         OutputSink &sink) {
  const bool with_control = mvt::takes_control(derivation.base);
  if (request.count != mvt::input_count(derivation.base)) {
    return false;
  }
  // The inputs come as (u, x, k), or as (x, k) without a control; control and state then both name
  // the first input, whose type is simply tested twice.
  const StoredInput &control = request.inputs[0];
  const StoredInput &state = request.inputs[with_control ? 1 : 0];
  const StoredInput &step = request.inputs[request.count - 1];
  if (control.type != 'd' || state.type != 'd' || step.type != 'd' || step.count <= 0) {
    return false;
  }
  DerivedColumns columns;
  columns.controls = with_control ? static_cast<int>(control.count) : 0;
  columns.states = static_cast<int>(state.count);
  columns.m = 1;
  columns.u = with_control ? control.values : nullptr;
  columns.x = state.values;
  columns.k = step.values;
  const mvt::OutputShape shape =
      mvt::output_shape(derivation.role, columns.controls, columns.states);
  const long long count = static_cast<long long>(shape.rows) * shape.cols;
  std::vector<double> values(static_cast<std::size_t>(count));
  columns.out = values.data();
  // Resolved for this call: the base role's own target in the request is
  // that of the registry's name, which how need not repeat.
  ModelTarget base = resolve_model(derivation.name);
  int failed = -1;
  int code = 0;
  // Whatever is thrown goes on to the caller; base is owned here, so it has to be released on that
  // way out too.
  try {
    code = derive(call, base, derivation, columns, false, failed);
  } catch (...) {
    release_target(base);
    throw;
  }
  release_target(base);
  if (code != 0) {
    const std::wstring &line = call.line();
    if (!line.empty()) {
      sciprint("%ls%s", line.c_str(), line.back() == L'\n' ? "" : "\n");
    }
    return false;
  }
  resetError();  // whatever the function caught itself is over, as for a request's function
  long long free = 0;
  // Room is asked for only once the derivative is complete, so a failed evaluation places nothing
  // in the sink.
  double *to = sink.place('d', shape.rows, shape.cols, count, &free);
  if (to == nullptr) {
    sciprint(
        "%ls: Output argument #1 of \"%ls\" does not fit the value store: %lld values, "
        "%lld free.\n",
        derived_entry_name, derivation.name.c_str(), count, free);
    return false;
  }
  std::copy(values.begin(), values.end(), to);
  return true;
}

types::Double *derive_value(ModelCall &call, const Derivation &derivation, types::Double *u,
                            types::Double *x, types::Double *k) {
  const int m = k->getSize();
  const bool with_control = mvt::takes_control(derivation.base);
  const int role = static_cast<int>(derivation.base);
  const double step = m == 1 ? k->get(0) : std::numeric_limits<double>::quiet_NaN();
  // k may have any shape, its element count being the number of steps; a null u is accepted only
  // for a base without a control.
  if (x->getCols() != m || (with_control && (u == nullptr || u->getCols() != m))) {
    call.refuse(derivation.name, role, step,
                std::wstring(derived_entry_name) +
                    L": Wrong size for the arguments: one column of u and x per step expected.\n");
    return nullptr;
  }
  ModelTarget base = resolve_model(derivation.name);
  if (base.function == nullptr && base.routine == nullptr) {
    call.refuse(derivation.name, role, step,
                std::wstring(derived_entry_name) + L": \"" + derivation.name +
                    L"\" is neither a Scilab function nor a linked routine.\n");
    return nullptr;
  }
  DerivedColumns columns;
  columns.controls = with_control ? u->getRows() : 0;
  columns.states = x->getRows();
  columns.m = m;
  columns.u = with_control ? u->get() : nullptr;
  columns.x = x->get();
  columns.k = k->get();
  const int n = derivation.wrt_control ? columns.controls : columns.states;
  const int r = mvt::output_shape(derivation.base, columns.controls, columns.states).rows;
  // The cast comes first, so that the whole product is formed in size_t rather than in int.
  std::vector<double> values(static_cast<std::size_t>(r) * n * m);
  columns.out = values.data();
  int failed = -1;
  int code = 0;
  try {
    // Several steps ask for the vectorized form; a single step runs the base function as a plain
    // per-step call, with its real step number.
    code = derive(call, base, derivation, columns, m > 1, failed);
  } catch (...) {
    release_target(base);
    throw;
  }
  release_target(base);
  if (code != 0) {
    return nullptr;
  }
  types::Double *result = nullptr;
  if (derivation.base == Role::f) {
    // derive wrote r x n blocks one after the other, which is already the column order of the
    // result. With r = 3 and n = 2, m = 4 gives 3 x 2 x 4, while m = 1 uses only the first two
    // dims and gives 3 x 2.
    const int dims[] = {r, n, m};
    result = new types::Double(m == 1 ? 2 : 3, dims);
  } else {
    // L and phi have one value per step, so each block is a single column of n derivatives.
    result = new types::Double(n, m);
  }
  std::copy(values.begin(), values.end(), result->get());
  return result;
}

}  // namespace mvt_scilab6
