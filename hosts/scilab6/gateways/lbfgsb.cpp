// mvt_lbfgsb_sc: one step of the reference L-BFGS-B 3.0 (setulb of
// Debian's liblbfgsb) in reverse communication, for a driver written in
// Scilab.  The host keeps the work arrays of up to 16 solves; Scilab holds
// a small real column, the key of its solve, and hands it back (copying
// 2 m n + 11 m^2 doubles in and out at every call cost more than a native
// evaluation of the model).
//
//   [x, task, state] = mvt_lbfgsb_sc(x, f, g, lower, upper, task, state)
//
// task "START" begins a solve: state is [m; factr; pgtol] (memory pairs,
// setulb's relative reduction factor and projected-gradient threshold);
// x is moved inside the bounds and "FG_START" comes back.  Every later call
// passes back the task and state it was given, with f and g the cost and
// gradient at x when the task began with "FG" (and unchanged with
// "NEW_X").  "FG_START" with the state of a solve, finished or not, starts
// it again from x with the curvature pairs kept (a warm start).  The task
// that comes back is setulb's own: "FG..." (evaluate at x), "NEW_X" (an
// iteration is done), "CONVERGENCE: ...", "ABNORMAL_TERMINATION_IN_LNSRCH",
// "ERROR: ..." or "WARNING: ...", or the host's own
// "ABNORMAL_TERMINATION: F_OR_G_NOT_FINITE" when f or g handed in is not
// finite (setulb does not run).  Any other task handed in is refused,
// except one beginning with "STOP", which ends the solve: nothing runs, x
// comes back as given and the work arrays are released.  An "ERROR" task
// also ends it (setulb refused its input: nothing to restart from), and so
// does mvt_washup_sc for all of them (functions.cpp).  A finished solve that
// ends otherwise keeps its arrays for a warm start until 16 newer solves
// push it out.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "gateways/guard.h"
#include "gateways/host_functions.h"
#include "model/text.h"
#include "model/values.h"
#include "state.h"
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

// "Nan", "Inf" or "-Inf", as Scilab shows them.
const char *nonfinite_text(double v) { return std::isnan(v) ? "Nan" : v > 0 ? "Inf" : "-Inf"; }

// setulb's work array: 2 m n + 5 n + 11 m^2 + 8 m doubles, which it
// indexes with int offsets; the largest n that fits for m.
long long wa_size(long long n, long long m) { return 2 * m * n + 5 * n + 11 * m * m + 8 * m; }

long long largest_n(long long m) { return (INT_MAX - 11 * m * m - 8 * m) / (2 * m + 5); }

// A new solve: m, factr and pgtol from the three values of the state
// (its arrays are allocated once its inputs are known to be right).
bool start(const double *s, std::size_t count, int n, Solver &solver, std::string &problem) {
  if (count != 3 || !(s[0] >= 1 && s[0] <= max_memory && s[0] == std::floor(s[0])) ||
      !(s[1] >= 0 && s[1] < HUGE_VAL) || !(s[2] >= 0 && s[2] < HUGE_VAL)) {
    problem =
        "Wrong value for input argument #7: [m; factr; pgtol] expected, with m an integer "
        "from 1 to 100 and factr, pgtol finite and non-negative.";
    return false;
  }
  const int m = static_cast<int>(s[0]);
  if (wa_size(n, m) > INT_MAX) {
    problem = "Wrong size for input argument #1: At most " + std::to_string(largest_n(m)) +
              " values expected with m = " + std::to_string(m) +
              ": setulb indexes its work array of 2 m n + 5 n + 11 m^2 + 8 m values with int.";
    return false;
  }
  solver.n = n;
  solver.m = m;
  solver.factr = s[1];
  solver.pgtol = s[2];
  return true;
}

// ---------------------------------------------------------------------------
// The solves under way: setulb's work arrays stay here, and Scilab holds
// only their key, so that no call copies them.  A new solve takes a
// released place, or else the least recently used of pool_size.

constexpr int pool_size = 16;
constexpr double state_tag = 20110301;  // marks a state of mvt_lbfgsb_sc
constexpr int state_size = 5;           // tag, place, generation, n, m

struct Place {
  Solver solver;
  double generation = 0;  // 0: released
  unsigned long used = 0;
};

}  // namespace

// The places of the solves (state.h: lbfgsb_solves).
class SolvePool {
 public:
  // A place for a new solve: the least recently used one, which is a
  // released one when there is any (a released place has used 0).
  Place &new_place() {
    Place *oldest = &places_[0];
    for (Place &place : places_) {
      if (place.used < oldest->used) {
        oldest = &place;
      }
    }
    oldest->generation = ++generations_;
    oldest->used = ++clock_;
    return *oldest;
  }

  Place &at(int index) { return places_[index]; }
  int index_of(const Place &place) const { return static_cast<int>(&place - places_); }
  void touch(Place &place) { place.used = ++clock_; }

 private:
  Place places_[pool_size];
  double generations_ = 0;
  unsigned long clock_ = 0;
};

SolvePool lbfgsb_solves;

namespace {

// Frees the place's work arrays; its key names nothing from now on.
void release(Place &place) { place = Place{}; }

// The place the state column names, or null when it names none (or one
// released, or since given to another solve).
Place *find_place(const double *s, std::size_t count, int n) {
  if (count != state_size || s[0] != state_tag || !(s[1] >= 0 && s[1] < pool_size) ||
      s[1] != std::floor(s[1])) {
    return nullptr;
  }
  Place &place = lbfgsb_solves.at(static_cast<int>(s[1]));
  if (place.generation == 0 || place.generation != s[2] || place.solver.n != n || s[3] != n) {
    return nullptr;
  }
  lbfgsb_solves.touch(place);
  return &place;
}

types::Double *state_of(const Place &place) {
  auto *state = new types::Double(state_size, 1);
  double *s = state->get();
  s[0] = state_tag;
  s[1] = lbfgsb_solves.index_of(place);
  s[2] = place.generation;
  s[3] = place.solver.n;
  s[4] = place.solver.m;
  return state;
}

// ---------------------------------------------------------------------------
// The tasks a solve takes: the one it returned last while under way
// ("FG..." or "NEW_X"), "FG_START" (a restart, kept warm) at any time, and
// one beginning with "STOP" to end it.

bool begins_with(const std::string &text, const char *head) {
  return text.compare(0, std::strlen(head), head) == 0;
}

bool under_way(const std::string &returned) {
  return begins_with(returned, "FG") || returned == "NEW_X";
}

// "" when the solve takes task, else the refusal.
std::string task_problem(const std::string &task, const std::string &returned) {
  if (task == "FG_START" || begins_with(task, "STOP") ||
      (task == returned && under_way(returned))) {
    return {};
  }
  const std::string last =
      under_way(returned) && returned != "FG_START" ? "\"" + returned + "\", " : "";
  return "Wrong value for input argument #6: " + last + "\"FG_START\" or \"STOP\" expected.";
}

// ---------------------------------------------------------------------------
// The values setulb reads.  A finite x and bounds that a point can meet
// are the driver's to give: NaN would be taken as no bound, and setulb
// would project x onto a lower bound of Inf.  A cost or gradient that is
// not finite is what the model gave at x: setulb is not run (its line
// search cannot step back from it), and the solve ends with a task of its
// own, as setulb's abnormal ends do; "FG_START" can start it again warm.

constexpr const char *nonfinite_task = "ABNORMAL_TERMINATION: F_OR_G_NOT_FINITE";

std::string finite_problem(int position, const char *name, const double *v, int count) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(v[i])) {
      return "Wrong value for input argument #" + std::to_string(position) + ": " + name + "(" +
             std::to_string(i + 1) + ") is " + nonfinite_text(v[i]) + "; finite values expected.";
    }
  }
  return {};
}

std::string bound_problem(int position, const char *name, const double *v, int count,
                          double unmet) {
  for (int i = 0; i < count; ++i) {
    if (std::isnan(v[i]) || v[i] == unmet) {
      return "Wrong value for input argument #" + std::to_string(position) + ": " + name + "(" +
             std::to_string(i + 1) + ") is " + nonfinite_text(v[i]) + "; a number or " +
             nonfinite_text(-unmet) + " expected.";
    }
  }
  return {};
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

// ---------------------------------------------------------------------------
// setulb 3.0 writes two notes on Fortran's unit 6 whatever iprint says
// (" ascent direction in projection gd = ..." from its line search,
// " Positive dir derivative in projection" from its subspace step), and
// gfortran buffers them until the process ends when the output is no
// terminal.  A step prints nothing: while setulb runs, the standard output
// is /dev/null, and unit 6 is flushed before and after.  setulb calls
// nothing of Scilab's, whose interpreter waits for this call.

void flush_fortran_output() {
  using Flush = void (*)(int *);
  // libgfortran's FLUSH statement, loaded with liblbfgsb.
  static const auto flush = reinterpret_cast<Flush>(dlsym(RTLD_DEFAULT, "_gfortran_flush_i4"));
  int unit = 6;
  if (flush != nullptr) {
    flush(&unit);
  }
}

class SilentOutput {
 public:
  SilentOutput() {
    flush_fortran_output();
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) {
      return;
    }
    saved_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0 && dup2(null, STDOUT_FILENO) < 0) {
      close(saved_);
      saved_ = -1;
    }
    close(null);
  }
  ~SilentOutput() {
    flush_fortran_output();
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
    }
  }
  SilentOutput(const SilentOutput &) = delete;
  SilentOutput &operator=(const SilentOutput &) = delete;

 private:
  int saved_ = -1;
};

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
  const bool starting = task == "START";
  std::string problem;
  Solver fresh;
  Place *place = nullptr;
  if (starting) {
    if (!start(state_in->get(), count, n, fresh, problem)) {
      return error_out(problem);
    }
  } else {
    place = find_place(state_in->get(), count, n);
    if (place == nullptr) {
      return error_out("Wrong value for input argument #7: The state of a solve of " +
                       std::to_string(n) + " unknowns under way expected.");
    }
    problem = task_problem(task, get_text(place->solver.task));
    if (!problem.empty()) {
      return error_out(problem);
    }
  }

  const double *lower_in = matrices[3]->get();
  const double *upper_in = matrices[4]->get();
  const bool stopping = begins_with(task, "STOP");
  if (!stopping) {
    problem = finite_problem(1, "x", matrices[0]->get(), n);
    if (problem.empty()) {
      problem = bound_problem(4, "lower", lower_in, n, HUGE_VAL);
    }
    if (problem.empty()) {
      problem = bound_problem(5, "upper", upper_in, n, -HUGE_VAL);
    }
    if (!problem.empty()) {
      return error_out(problem);
    }
  }
  const double *g_in = matrices[2]->get();
  const bool evaluated = !starting && !stopping;
  const bool finite_fg =
      !evaluated || (std::isfinite(matrices[1]->get(0)) &&
                     std::all_of(g_in, g_in + n, [](double v) { return std::isfinite(v); }));

  auto *x = matrices[0]->clone()->getAs<types::Double>();
  std::string returned = task;
  if (starting) {
    fresh.iwa.assign(static_cast<std::size_t>(3) * n, 0);
    fresh.wa.assign(static_cast<std::size_t>(wa_size(n, fresh.m)), 0.0);
    place = &lbfgsb_solves.new_place();
    place->solver = std::move(fresh);
  }
  Solver &solver = place->solver;
  if (!finite_fg) {
    returned = nonfinite_task;
    set_text(solver.task, returned);
  } else if (!stopping) {
    std::vector<double> g(g_in, g_in + n);
    double f = matrices[1]->get(0);
    std::vector<int> nbd = bound_kinds(lower_in, upper_in, n);
    std::vector<double> lower(lower_in, lower_in + n);
    std::vector<double> upper(upper_in, upper_in + n);
    set_text(solver.task, task);
    int iprint = -1;  // no output of setulb's own
    int nn = n;
    {
      const SilentOutput silent;
      setulb_(&nn, &solver.m, x->get(), lower.data(), upper.data(), nbd.data(), &f, g.data(),
              &solver.factr, &solver.pgtol, solver.wa.data(), solver.iwa.data(), solver.task,
              &iprint, solver.csave, solver.lsave, solver.isave, solver.dsave, text_size,
              text_size);
    }
    returned = get_text(solver.task);
  }

  out[0] = x;
  if (nout >= 2) {
    out[1] = new types::String(from_utf8(returned.data(), returned.size()).c_str());
  }
  if (nout >= 3) {
    out[2] = state_of(*place);
  }
  if (stopping || begins_with(returned, "ERROR")) {
    release(*place);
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
  return guarded("mvt_lbfgsb_sc", [&] {
    return refused_inside_user_code() ? STATUS_ERROR : serve(nin, in, nopt, nout, out);
  });
}

void release_lbfgsb_solves() {
  for (int i = 0; i < pool_size; ++i) {
    release(lbfgsb_solves.at(i));
  }
}

}  // namespace mvt_scilab6
