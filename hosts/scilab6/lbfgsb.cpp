// mvt_lbfgsb_sc: one step of the reference L-BFGS-B 3.0 (setulb of
// Debian's liblbfgsb) in reverse communication, for a driver written in
// Scilab.  The host keeps the work arrays of the 16 most recently used
// solves; Scilab holds a small real column, the key of its solve, and
// hands it back (copying 2 m n + 11 m^2 doubles in and out at every call
// cost more than a native evaluation of the model).
//
//   [x, task, state] = mvt_lbfgsb_sc(x, f, g, lower, upper, task, state)
//
// task "START" begins a solve: state is [m; factr; pgtol] (memory pairs,
// setulb's relative reduction factor and projected-gradient threshold);
// x is moved inside the bounds and "FG_START" comes back.  Every later call
// passes back the task and state it was given, with f and g the cost and
// gradient at x when the task began with "FG".  "FG_START" with the state
// of a finished solve starts again from x with the curvature pairs kept (a
// warm start).  The task that comes back is setulb's own: "FG..." (evaluate
// at x), "NEW_X" (an iteration is done), "CONVERGENCE: ...",
// "ABNORMAL_TERMINATION_IN_LNSRCH", "ERROR: ..." or "WARNING: ...".
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "host_functions.h"
#include "text.h"
#include "values.h"
extern "C" {
#include "Scierror.h"
#include "api_scilab.h"

void setulb_(int *n, int *m, double *x, double *l, double *u, int *nbd, double *f, double *g,
             double *factr, double *pgtol, double *wa, int *iwa, char *task, int *iprint,
             char *csave, int *lsave, int *isave, double *dsave, std::size_t task_len,
             std::size_t csave_len);
}

namespace mvt_scilab6 {
namespace {

constexpr const char *fname = "mvt_lbfgsb_sc";
constexpr int text_size = 60;  // setulb's task and csave
constexpr int isave_size = 44;
constexpr int dsave_size = 29;
constexpr int lsave_size = 4;
constexpr int max_memory = 100;

// One solve: setulb's settings, saved scalars and work arrays.
struct Solver {
  int n = 0;
  int m = 0;
  double factr = 0;
  double pgtol = 0;
  int isave[isave_size] = {};
  double dsave[dsave_size] = {};
  int lsave[lsave_size] = {};
  char csave[text_size] = {};
  char task[text_size] = {};
  std::vector<int> iwa;
  std::vector<double> wa;
};

int error_out(const std::string &message) {
  Scierror(999, "%s: %s\n", fname, message.c_str());
  return STATUS_ERROR;
}

std::string argument_text(int position, const char *what) {
  return "Wrong type for input argument #" + std::to_string(position) + ": " + what + " expected.";
}

// Fortran text: blank-padded, no terminator.
void set_text(char *to, const std::string &text) {
  const std::size_t size = std::min<std::size_t>(text.size(), text_size);
  std::fill(to, to + text_size, ' ');
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size), to);
}

std::string get_text(const char *from) {
  std::string text(from, text_size);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A new solve: m, factr and pgtol from the three values of the state.
std::size_t wa_size(int n, int m) {
  const auto nn = static_cast<std::size_t>(n);
  const auto mm = static_cast<std::size_t>(m);
  return 2 * mm * nn + 5 * nn + 11 * mm * mm + 8 * mm;
}

bool start(const double *s, std::size_t count, int n, Solver &solver, std::string &problem) {
  if (count != 3 || !(s[0] >= 1 && s[0] <= max_memory && s[0] == std::floor(s[0])) ||
      !(s[1] >= 0 && s[1] < HUGE_VAL) || !(s[2] >= 0 && s[2] < HUGE_VAL)) {
    problem =
        "Wrong value for input argument #7: [m; factr; pgtol] expected, with m an integer "
        "from 1 to 100 and factr, pgtol finite and non-negative.";
    return false;
  }
  solver.n = n;
  solver.m = static_cast<int>(s[0]);
  solver.factr = s[1];
  solver.pgtol = s[2];
  solver.iwa.assign(static_cast<std::size_t>(3) * n, 0);
  solver.wa.assign(wa_size(n, solver.m), 0.0);
  return true;
}

// ---------------------------------------------------------------------------
// The solves under way: setulb's work arrays stay here, and Scilab holds
// only their key, so that no call copies them.  The least recently used
// of pool_size solves gives its place to a new one.

constexpr int pool_size = 16;
constexpr double state_tag = 20110301;  // marks a state of mvt_lbfgsb_sc
constexpr int state_size = 5;           // tag, place, generation, n, m

struct Place {
  Solver solver;
  double generation = 0;
  unsigned long used = 0;
};

Place pool[pool_size];
double generations = 0;
unsigned long clock_ticks = 0;

Place &new_place() {
  Place *oldest = &pool[0];
  for (Place &place : pool) {
    if (place.used < oldest->used) {
      oldest = &place;
    }
  }
  oldest->generation = ++generations;
  oldest->used = ++clock_ticks;
  return *oldest;
}

// The place the state column names, or null when it names none (or one
// since given to another solve).
Place *find_place(const double *s, std::size_t count, int n) {
  if (count != state_size || s[0] != state_tag || !(s[1] >= 0 && s[1] < pool_size) ||
      s[1] != std::floor(s[1])) {
    return nullptr;
  }
  Place &place = pool[static_cast<int>(s[1])];
  if (place.generation != s[2] || place.solver.n != n || s[3] != n) {
    return nullptr;
  }
  place.used = ++clock_ticks;
  return &place;
}

types::Double *state_of(const Place &place) {
  auto *state = new types::Double(state_size, 1);
  double *s = state->get();
  s[0] = state_tag;
  s[1] = static_cast<double>(&place - pool);
  s[2] = place.generation;
  s[3] = place.solver.n;
  s[4] = place.solver.m;
  return state;
}

// setulb's bound kinds: 0 none, 1 lower, 2 both, 3 upper.
std::vector<int> bound_kinds(const double *lower, const double *upper, int n) {
  std::vector<int> nbd(n);
  for (int i = 0; i < n; ++i) {
    const bool has_lower = lower[i] > -HUGE_VAL;
    const bool has_upper = upper[i] < HUGE_VAL;
    nbd[i] = has_lower ? (has_upper ? 2 : 1) : (has_upper ? 3 : 0);
  }
  return nbd;
}

int step(int nin, types::InternalType **in, int nout, types::InternalType **out) {
  if (nin != 7) {
    return error_out("Wrong number of input argument(s): 7 expected.");
  }
  if (nout > 3) {
    return error_out("Wrong number of output argument(s): 0 to 3 expected.");
  }
  types::Double *matrices[5] = {};
  for (int i = 0; i < 5; ++i) {
    matrices[i] = real_matrix(in[i]);
    if (matrices[i] == nullptr) {
      return error_out(argument_text(i + 1, "A real matrix"));
    }
  }
  types::String *task_in = single_string(in[5]);
  if (task_in == nullptr) {
    return error_out(argument_text(6, "A string"));
  }
  types::Double *state_in = real_matrix(in[6]);
  if (state_in == nullptr) {
    return error_out(argument_text(7, "A real vector"));
  }
  const int n = matrices[0]->getSize();
  if (n < 1) {
    return error_out("Wrong size for input argument #1: A non-empty matrix expected.");
  }
  const int sizes[5] = {n, 1, n, n, n};
  for (int i = 1; i < 5; ++i) {
    if (matrices[i]->getSize() != sizes[i]) {
      return error_out("Wrong size for input argument #" + std::to_string(i + 1) + ": " +
                       std::to_string(sizes[i]) + " values expected.");
    }
  }
  const std::wstring wide_task = task_in->get(0);
  std::string task;
  task.resize(utf8_size(wide_task.c_str()) + 1);
  write_utf8(wide_task.c_str(), task.data());
  task.resize(task.size() - 1);

  const auto count = static_cast<std::size_t>(state_in->getSize());
  std::string problem;
  Place *place = nullptr;
  if (task == "START") {
    Solver fresh;
    if (!start(state_in->get(), count, n, fresh, problem)) {
      return error_out(problem);
    }
    place = &new_place();
    place->solver = std::move(fresh);
  } else {
    place = find_place(state_in->get(), count, n);
    if (place == nullptr) {
      return error_out("Wrong value for input argument #7: The state of a solve of " +
                       std::to_string(n) + " unknowns under way expected.");
    }
  }
  Solver &solver = place->solver;
  set_text(solver.task, task);

  auto *x = matrices[0]->clone()->getAs<types::Double>();
  std::vector<double> g(matrices[2]->get(), matrices[2]->get() + n);
  double f = matrices[1]->get(0);
  std::vector<int> nbd = bound_kinds(matrices[3]->get(), matrices[4]->get(), n);
  std::vector<double> lower(matrices[3]->get(), matrices[3]->get() + n);
  std::vector<double> upper(matrices[4]->get(), matrices[4]->get() + n);
  int iprint = -1;
  int nn = n;
  setulb_(&nn, &solver.m, x->get(), lower.data(), upper.data(), nbd.data(), &f, g.data(),
          &solver.factr, &solver.pgtol, solver.wa.data(), solver.iwa.data(), solver.task, &iprint,
          solver.csave, solver.lsave, solver.isave, solver.dsave, text_size, text_size);

  out[0] = x;
  if (nout >= 2) {
    out[1] = new types::String(from_utf8(solver.task, get_text(solver.task).size()).c_str());
  }
  if (nout >= 3) {
    out[2] = state_of(*place);
  }
  return STATUS_OK;
}

int serve(int nin, scilabVar *in, int nopt, int nout, scilabVar *out) {
  if (nopt > 0) {
    return error_out("Wrong number of input argument(s): named arguments are not accepted.");
  }
  try {
    return step(nin, reinterpret_cast<types::InternalType **>(in), nout,
                reinterpret_cast<types::InternalType **>(out));
  } catch (const std::bad_alloc &) {
    return error_out("No more memory.");
  }
}

}  // namespace

int lbfgsb_gateway(scilabEnv /*env*/, int nin, scilabVar *in, int nopt, scilabOpt /*opt*/, int nout,
                   scilabVar *out) {
  return serve(nin, in, nopt, nout, out);
}

}  // namespace mvt_scilab6
