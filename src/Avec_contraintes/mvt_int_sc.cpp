// Entry functions of the four interpreter-visible functions, the registry
// of model function names, the escape context and the callback bridge.
#include "mvt_int_sc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>

#include "../host/stack-c.h"
#include "cout_dyn.h"
#include "fonctions.h"

extern "C" {
MVT_EXPORT_DATA char L_name[registry_name_size] = {};
MVT_EXPORT_DATA char L_cmd_name[registry_name_size] = {};
MVT_EXPORT_DATA char L_etat_name[registry_name_size] = {};
MVT_EXPORT_DATA char f_name[registry_name_size] = {};
MVT_EXPORT_DATA char f_cmd_name[registry_name_size] = {};
MVT_EXPORT_DATA char f_etat_name[registry_name_size] = {};
MVT_EXPORT_DATA char phi_name[registry_name_size] = {};
MVT_EXPORT_DATA char phi_etat_name[registry_name_size] = {};
}

namespace {

constexpr int max_name_length = registry_name_size - 1;

// ---------------------------------------------------------------------------
// Escape context.  The bridge leaves a request by throwing an Escape, which
// the entry function that armed Jcenv catches; nothing of the core runs
// after it.  Jcenv is armed only while an entry function is under way, which
// also tells a nested call from a model function apart.

enum class EscapeCause {
  call_failed,       // the interpreter could not run the function, or
                     // refused one of the bridge's variables
  output_not_real,   // its first output is not a real matrix
  output_too_small,  // its first output has fewer values than asked
};

struct Escape {
  Escape(EscapeCause why, const char *fct, int count) : cause(why), expected(count) {
    std::strncpy(function, fct, max_name_length);
  }
  EscapeCause cause;
  int expected;
  char function[registry_name_size] = {};
};

bool Jcenv = false;

[[noreturn]] void escape(EscapeCause cause, const char *fct, int expected) {
  throw Escape(cause, fct, expected);
}

void report_escape(const char *fname, const Escape &e) {
  switch (e.cause) {
    case EscapeCause::output_not_real:
      Scierror(999, "%s: Wrong type for output argument #1 of \"%s\": A real matrix expected.\n",
               fname, e.function);
      break;
    case EscapeCause::output_too_small:
      Scierror(999,
               "%s: Wrong size for output argument #1 of \"%s\": at least %d elements expected.\n",
               fname, e.function, e.expected);
      break;
    case EscapeCause::call_failed:
    default:
      Scierror(999, "%s: Internal error \r\n", fname);
      break;
  }
}

// Runs the core under an armed escape context and reports how it ended.
// Returns true when the core returned normally.
template <class Core>
bool run_armed(const char *fname, Core core) {
  Jcenv = true;
  bool completed = false;
  try {
    core();
    completed = true;
  } catch (const Escape &e) {
    report_escape(fname, e);
  } catch (const std::bad_alloc &) {
    Scierror(999, "%s: No more memory.\n", fname);
  } catch (...) {
    Scierror(999, "%s: Internal error \r\n", fname);
  }
  Jcenv = false;
  return completed;
}

// A model function that calls back into the library while a request is
// under way would overwrite that request's variables and work arrays.
bool refuse_nested_call(const char *fname) {
  if (!Jcenv) {
    return false;
  }
  Scierror(999, "%s: Cannot run while mvt_J_sc or mvt_T_sc is evaluating the model.\n", fname);
  return true;
}

// ---------------------------------------------------------------------------
// Callback bridge working values: positions, data positions and counts
// handed to the interpreter by address.

int bridge_position = 0;
int bridge_data[3] = {0, 0, 0};
int bridge_rows = 0;
int bridge_cols = 1;
int bridge_outputs = 1;
int bridge_inputs = 0;
char real_type[] = "d";

// Creates a real rows x cols variable at position and returns its data
// position; a refusal (already reported by the interpreter) abandons the
// request.
int create_real(int position, int rows, int cols, const char *fct) {
  bridge_position = position;
  bridge_rows = rows;
  bridge_cols = cols;
  int data = 0;
  if (C2F(createvar)(&bridge_position, real_type, &bridge_rows, &bridge_cols, &data, 1) == 0) {
    escape(EscapeCause::call_failed, fct, 0);
  }
  return data;
}

void put_values(int data, const double *values, int count) {
  double *to = stk(data);
  for (int i = 0; i < count; ++i) {
    to[i] = values[i];
  }
}

// Checks the function's first output, when the host can describe it, and
// never lets a read run past the value store.
void check_output(int position, int data, const char *fct, int count) {
  const mvt_varinfo_service varinfo = MVT_VARINFO_SERVICE();
  if (varinfo != nullptr) {
    int where = position;
    char type = 0;
    int rows = 0;
    int cols = 0;
    if (varinfo(&where, &type, &rows, &cols) == 0 || type != 'd') {
      escape(EscapeCause::output_not_real, fct, count);
    }
    if (static_cast<long long>(rows) * cols < count) {
      escape(EscapeCause::output_too_small, fct, count);
    }
  }
  if (data < 1 || static_cast<long long>(data) - 1 + count > vsiz) {
    escape(EscapeCause::output_too_small, fct, count);
  }
}

// Runs fct on the inputs placed from position begin on and copies the first
// count values of its first output, which starts at data position data.
void run_and_copy(char *fct, int begin, int inputs, int data, double *res, int count) {
  bridge_position = begin;
  bridge_outputs = 1;
  bridge_inputs = inputs;
  const auto length = static_cast<unsigned long>(std::strlen(fct));
  if (C2F(scistring)(&bridge_position, fct, &bridge_outputs, &bridge_inputs, length) == 0) {
    escape(EscapeCause::call_failed, fct, 0);
  }
  check_output(begin, data, fct, count);
  const double *from = stk(data);
  for (int i = 0; i < count; ++i) {
    res[i] = from[i];
  }
}

// Places the step index as a real 1 x 1 variable.
void put_step(int position, const int *temps, const char *fct) {
  const int data = create_real(position, 1, 1, fct);
  *stk(data) = static_cast<double>(*temps);
}

// ---------------------------------------------------------------------------
// Entry functions' dimension cells: rows, columns and data position of the
// variable at each position, kept from call to call.

constexpr int max_position = 11;
int rows_at[max_position] = {};
int cols_at[max_position] = {};
int data_at[max_position] = {};
char string_type[] = "c";

bool check_counts(char *fname, int min_in, int max_in, int min_out, int max_out) {
  const auto length = static_cast<unsigned long>(std::strlen(fname));
  return C2F(checkrhs)(fname, &min_in, &max_in, length) != 0 &&
         C2F(checklhs)(fname, &min_out, &max_out, length) != 0;
}

bool fetch_inputs(int count, char *type) {
  for (int k = 1; k <= count; ++k) {
    int position = k;
    if (C2F(getrhsvar)(&position, type, &rows_at[k], &cols_at[k], &data_at[k], 1) == 0) {
      return false;
    }
  }
  return true;
}

bool create_result(int position, int rows, int cols) {
  rows_at[position] = rows;
  cols_at[position] = cols;
  return C2F(createvar)(&position, real_type, &rows_at[position], &cols_at[position],
                        &data_at[position], 1) != 0;
}

double *values_at(int position) { return stk(data_at[position]); }

long long elements_at(int position) {
  return static_cast<long long>(rows_at[position]) * cols_at[position];
}

// The sizes of one request, from the control sequence (C x T) and the
// initial state (N rows).
struct Sizes {
  long long n;
  long long c;
  long long t;
};

Sizes sizes_of_request() { return Sizes{rows_at[2], rows_at[1], cols_at[1]}; }

bool fits(char *fname, const char *what, long long count) {
  if (count <= INT_MAX) {
    return true;
  }
  Scierror(999, "%s: Problem too large: %s would need more than %d values.\n", fname, what,
           INT_MAX);
  return false;
}

bool has_at_least(char *fname, int position, long long count) {
  if (elements_at(position) >= count) {
    return true;
  }
  Scierror(999, "%s: Wrong size for input argument #%d: at least %lld elements expected.\n", fname,
           position, count);
  return false;
}

// Refuses problems whose results would not fit an int count; T + 1 columns
// must fit even when N is 0.
bool trajectory_fits(char *fname, const Sizes &s) {
  return fits(fname, "the state trajectory", std::max(s.n * (s.t + 1), s.t + 1));
}

// The cost and gradient also hold one step's Jacobians.
bool jacobians_fit(char *fname, const Sizes &s) {
  return fits(fname, "the state Jacobian", s.n * s.n) &&
         fits(fname, "the control Jacobian", s.n * s.c);
}

bool bound_values_fit(char *fname, const Sizes &s) {
  return fits(fname, "the scaled bound values", 2 * s.n * (s.t + 1));
}

// Refuses inputs 2 to 5 with fewer values than the core reads.
bool state_inputs_large_enough(char *fname, const Sizes &s) {
  const long long trajectory = s.n * (s.t + 1);
  return has_at_least(fname, 2, s.n) && has_at_least(fname, 3, trajectory) &&
         has_at_least(fname, 4, trajectory) && has_at_least(fname, 5, s.n);
}

// The bounds are read N values per step, step after step: a vector, or a
// matrix of N rows whose column k is step k.  Any other matrix (an extra
// row, or the bounds transposed) would be read from the wrong entries.
// Called once the input is known to hold at least N(T+1) values.
bool bounds_shaped(char *fname, int position, const Sizes &s) {
  const int rows = rows_at[position];
  const int cols = cols_at[position];
  if (rows <= 1 || cols <= 1 || rows == s.n) {
    return true;
  }
  Scierror(999, "%s: Wrong size for input argument #%d: A %lld-by-%lld matrix expected.\n", fname,
           position, s.n, s.t + 1);
  return false;
}

bool refuse_value(char *fname, int position, const char *expected) {
  Scierror(999, "%s: Wrong value for input argument #%d: %s.\n", fname, position, expected);
  return false;
}

bool any_nan(const double *values, long long count) {
  return std::any_of(values, values + count, [](double v) { return std::isnan(v); });
}

// A NaN bound would silently drop its penalty; an infinite one means no
// bound and is kept.
bool bounds_are_numbers(char *fname, const Sizes &s) {
  const long long trajectory = s.n * (s.t + 1);
  for (int position : {3, 4}) {
    if (any_nan(values_at(position), trajectory)) {
      return refuse_value(fname, position, "Bounds without NaN expected (-%inf or %inf for none)");
    }
  }
  return true;
}

// The scales divide the bound values: zero, negative, infinite or NaN
// scales give values that mean nothing.
bool scales_valid(char *fname, const Sizes &s) {
  const double *alpha = values_at(5);
  const bool valid =
      std::all_of(alpha, alpha + s.n, [](double a) { return std::isfinite(a) && a > 0; });
  return valid || refuse_value(fname, 5, "Positive finite scales expected");
}

// A negative coefficient turns the penalty into a reward; 0 is the
// unpenalised cost (with zero multipliers).
bool penalty_valid(char *fname, const Sizes &s) {
  const double c = *values_at(6);
  if (!std::isfinite(c) || c < 0) {
    return refuse_value(fname, 6, "A non-negative finite penalty coefficient expected");
  }
  if (any_nan(values_at(7), 2 * s.n)) {
    return refuse_value(fname, 7, "Multipliers without NaN expected");
  }
  return true;
}

// The registry entries in the order of mvt_setf_sc's inputs.
char *const registry_entries[] = {L_name,     L_cmd_name,  L_etat_name, f_name,
                                  f_cmd_name, f_etat_name, phi_name,    phi_etat_name};

bool model_registered(char *fname) {
  if (std::all_of(std::begin(registry_entries), std::end(registry_entries),
                  [](const char *e) { return e[0] != 0; })) {
    return true;
  }
  Scierror(999, "%s: No model registered: call mvt_setf_sc first.\n", fname);
  return false;
}

// What mvt_J_sc and mvt_T_sc both ask of the state inputs 3 to 5, once
// they are known to be large enough.
bool state_inputs_valid(char *fname, const Sizes &s) {
  return bounds_shaped(fname, 3, s) && bounds_shaped(fname, 4, s) && bounds_are_numbers(fname, s) &&
         scales_valid(fname, s);
}

void designate_outputs(int first, int count) {
  for (int j = 0; j < count; ++j) {
    C2F(intersci).lhsvar[j] = first + j;
  }
}

// Placeholders of a release, which reads the dimensions and no array.
int release_dimension = 1;
double release_array = 1.0;

void copy_name(char *entry, const char *name) { std::strncpy(entry, name, max_name_length); }

// The host hands strings as UTF-8: the limit counts bytes.  An empty name
// would leave the role without a function.
bool name_fits(char *fname, int position) {
  const std::size_t bytes = std::strlen(cstk(data_at[position]));
  if (bytes >= 1 && bytes <= static_cast<std::size_t>(max_name_length)) {
    return true;
  }
  Scierror(999, "%s: Wrong size for input argument #%d: A name of 1 to %d bytes expected.\n", fname,
           position, max_name_length);
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// The bridge.

extern "C" int sciex3_sc(char *fct, int begin, double *cmd, double *etat, int *temps, double *res,
                         int *n_cmd, int *n_etat, int *n_res) {
  if (!Jcenv) {
    return 0;  // no request to abandon: not reached from an entry function
  }
  bridge_data[0] = create_real(begin, *n_cmd, 1, fct);
  put_values(bridge_data[0], cmd, *n_cmd);
  bridge_data[1] = create_real(begin + 1, *n_etat, 1, fct);
  put_values(bridge_data[1], etat, *n_etat);
  put_step(begin + 2, temps, fct);
  run_and_copy(fct, begin, 3, bridge_data[0], res, *n_res);
  return 0;
}

extern "C" int sciex2_sc(char *fct, int begin, double *etat, int *temps, double *res, int *n_etat,
                         int *n_res) {
  if (!Jcenv) {
    return 0;
  }
  bridge_data[0] = create_real(begin, *n_etat, 1, fct);
  put_values(bridge_data[0], etat, *n_etat);
  put_step(begin + 1, temps, fct);
  run_and_copy(fct, begin, 2, bridge_data[0], res, *n_res);
  return 0;
}

// ---------------------------------------------------------------------------
// Entry functions.  Each returns 0 on every path; results reach the caller
// through the designated outputs, errors through the interpreter.

extern "C" int interfaceJ_sc(char *fname) try {
  if (refuse_nested_call(fname) || !check_counts(fname, 7, 7, 0, 3) ||
      !fetch_inputs(7, real_type)) {
    return 0;
  }
  const Sizes s = sizes_of_request();
  if (!trajectory_fits(fname, s) || !jacobians_fit(fname, s) ||
      !state_inputs_large_enough(fname, s) || !has_at_least(fname, 6, 1) ||
      !has_at_least(fname, 7, 2 * s.n) || !state_inputs_valid(fname, s) ||
      !penalty_valid(fname, s) || !model_registered(fname)) {
    return 0;
  }
  if (!create_result(8, 1, 1) || !create_result(9, rows_at[1], cols_at[1]) ||
      !create_result(10, rows_at[2], cols_at[1] + 1)) {
    return 0;
  }
  const bool completed = run_armed(fname, [] {
    J_sc_GRAD(values_at(1), &cols_at[1], &rows_at[1], &rows_at[2], values_at(2), values_at(3),
              values_at(4), values_at(5), *values_at(6), values_at(7), values_at(10), values_at(9),
              values_at(8), 0);
  });
  if (completed) {
    designate_outputs(8, 3);
  }
  return 0;
} catch (...) {
  return 0;
}

extern "C" int interfaceT_sc(char *fname) try {
  if (refuse_nested_call(fname) || !check_counts(fname, 5, 5, 0, 2) ||
      !fetch_inputs(5, real_type)) {
    return 0;
  }
  const Sizes s = sizes_of_request();
  if (!trajectory_fits(fname, s) || !bound_values_fit(fname, s) ||
      !state_inputs_large_enough(fname, s) || !state_inputs_valid(fname, s) ||
      !model_registered(fname)) {
    return 0;
  }
  const long long bound_values = 2 * s.n * (s.t + 1);
  if (!create_result(6, static_cast<int>(bound_values), 1) ||
      !create_result(7, rows_at[2], cols_at[1] + 1)) {
    return 0;
  }
  const bool completed = run_armed(fname, [] {
    THETA(values_at(1), &cols_at[1], &rows_at[1], &rows_at[2], values_at(2), values_at(3),
          values_at(4), values_at(5), values_at(7), values_at(6), 0);
  });
  if (completed) {
    designate_outputs(6, 2);
  }
  return 0;
} catch (...) {
  return 0;
}

extern "C" int interfaceSetf_sc(char *fname) try {
  if (refuse_nested_call(fname) || !check_counts(fname, 8, 8, 0, 1) ||
      !fetch_inputs(8, string_type)) {
    return 0;
  }
  for (int k = 1; k <= 8; ++k) {
    if (!name_fits(fname, k)) {
      return 0;  // every entry keeps its previous name
    }
  }
  for (int k = 1; k <= 8; ++k) {
    copy_name(registry_entries[k - 1], cstk(data_at[k]));
  }
  return 0;
} catch (...) {
  return 0;
}

extern "C" int interfacewashup_sc(char *fname) try {
  if (refuse_nested_call(fname) || !check_counts(fname, 0, 0, 1, 1)) {
    return 0;
  }
  run_armed(fname, [] {
    J_sc_GRAD(&release_array, &release_dimension, &release_dimension, &release_dimension,
              &release_array, &release_array, &release_array, &release_array, 1.0, &release_array,
              &release_array, &release_array, &release_array, 1);
  });
  return 0;
} catch (...) {
  return 0;
}
