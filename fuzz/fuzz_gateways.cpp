// mvt_fuzz_gateways: libFuzzer on the functions of the Scilab 6 host, in
// Scilab itself.  The engine starts once (call_scilab.h, without Java), the
// host is loaded with addinter and the models of gateway_models.sce are
// defined; then each input is decoded into calls of mvt_ipm_sc,
// mvt_model_sc, mvt_lbfgsb_sc, mvt_failure_sc, mvt_setf_sc with entries
// list(name, p1, ...), mvt_J_sc, mvt_T_sc and mvt_washup_sc, made directly
// on the gateways (types::Callable::call) with values built here.  Each
// call is either valid, or breaks exactly one documented check, or is
// anything at all; the oracle (README.md) then says whether it must be
// accepted, refused with which message, or may be either.
#include <fuzzer/FuzzedDataProvider.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bool.hxx"
#include "callable.hxx"
#include "context.hxx"
#include "double.hxx"
#include "internal.hxx"
#include "list.hxx"
#include "role_table.h"
#include "scilabexception.hxx"
#include "string.hxx"
#include "struct.hxx"
extern "C" {
#include "call_scilab.h"
#include "lasterror.h"
}

namespace {

using mvt::Role;
using mvt::role_count;
using types::InternalType;

// The last role's index: a role is its row of the role table.
constexpr int last_role = role_count - 1;

// ---- the engine ----------------------------------------------------------

types::Callable *gateway(const wchar_t *name) {
  // Context::get gives null for an unknown name, so that test comes before isCallable. A missing
  // or non-callable name aborts at start-up, which lets the fuzzing functions use the pointers in
  // gw without testing them again.
  InternalType *found = symbol::Context::getInstance()->get(symbol::Symbol(name));
  if (found == nullptr || !found->isCallable()) {
    std::fprintf(stderr, "mvt_fuzz_gateways: %ls is not defined\n", name);
    std::abort();
  }
  return found->getAs<types::Callable>();
}

// One pointer per host function under test. start_engine fills them once the models script has
// run, and nothing changes them afterwards, so a call made before start_engine would go through
// null pointers.
struct Gateways {
  types::Callable *ipm, *model, *lbfgsb, *failure, *setf, *J, *T, *washup;
};
Gateways gw;

// Scilab installs signal handlers of its own; libFuzzer's and the
// sanitizers' must stay, to report a crash with its input.
const int handled_signals[] = {SIGSEGV, SIGBUS,  SIGILL,  SIGFPE,  SIGABRT, SIGINT,
                               SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ};
// Slot i belongs to handled_signals[i]. The array takes its length from that list, so a signal
// added there gets its slot without a change here.
struct sigaction saved_handlers[sizeof handled_signals / sizeof handled_signals[0]];

// A null new action makes sigaction report the current handler without changing it. The handlers
// have to be read before StartScilab, or Scilab's own would be the ones saved.
void save_handlers() {
  for (std::size_t i = 0; i < sizeof handled_signals / sizeof handled_signals[0]; ++i) {
    sigaction(handled_signals[i], nullptr, &saved_handlers[i]);
  }
}

// Undoes what the engine did to the listed signals; it is meaningful only after save_handlers has
// filled the slots.
void restore_handlers() {
  for (std::size_t i = 0; i < sizeof handled_signals / sizeof handled_signals[0]; ++i) {
    sigaction(handled_signals[i], &saved_handlers[i], nullptr);
  }
}

// The order matters: save the handlers, start the engine, run the models script, put the handlers
// back, then look up the gateways. Each failure on the way aborts, since no input could be judged
// without the engine and its functions.
void start_engine() {
  // Scilab finds its modules through SCI; the build tells where it lies.
  setenv("SCI", MVT_SCILAB_SCI, 0);
  save_handlers();
  DisableInteractiveMode();
  if (!StartScilab(const_cast<char *>(MVT_SCILAB_SCI), nullptr, 0)) {
    std::fprintf(stderr, "mvt_fuzz_gateways: Scilab did not start\n");
    std::abort();
  }
  // Three statements in one job: two assignments, then exec. The variables come first so that the
  // script can read the two paths while it runs; mode -1 keeps exec from echoing the script.
  const std::string job = std::string("mvt_fuzz_host = \"") + MVT_HOST_PATH +
                          "\"; mvt_fuzz_routines = \"" + MVT_ROUTINES_PATH + "\"; exec(\"" +
                          MVT_MODELS_SCRIPT + "\", -1);";
  if (SendScilabJob(const_cast<char *>(job.c_str())) != 0) {
    std::fprintf(stderr, "mvt_fuzz_gateways: the models did not load: %s\n",
                 getLastErrorMessageSingle());
    std::abort();
  }
  // This comes after both StartScilab and the job, so handlers installed during either step are
  // replaced too.
  restore_handlers();
  gw = Gateways{gateway(L"mvt_ipm_sc"),     gateway(L"mvt_model_sc"), gateway(L"mvt_lbfgsb_sc"),
                gateway(L"mvt_failure_sc"), gateway(L"mvt_setf_sc"),  gateway(L"mvt_J_sc"),
                gateway(L"mvt_T_sc"),       gateway(L"mvt_washup_sc")};
}

// ---- the oracle ----------------------------------------------------------

std::vector<std::string> trail;  // what the current input did, for a report
// Set from the environment variable MVT_FUZZ_TRAIL at start-up. With it, the trail of an input is
// printed even when no invariant is broken.
bool show_trail = false;

// Prints the reason and the calls made so far for this input, then traps, so that libFuzzer
// reports a crash and keeps the input. Being noreturn, it serves as a guard: callers such as
// expect_values use a pointer right after a test that ends here on null.
[[noreturn]] void broken(const std::string &what) {
  std::fprintf(stderr, "mvt_fuzz_gateways: broken invariant: %s\n", what.c_str());
  for (const std::string &step : trail) {
    std::fprintf(stderr, "  %s\n", step.c_str());
  }
  __builtin_trap();
}

// Gives one char per wide character, with '?' for those outside ASCII. Scilab's messages are
// compared with plain char strings in run, so the text of a refusal expected there must itself be
// ASCII.
std::string narrow(const std::wstring &wide) {
  std::string s;
  for (wchar_t c : wide) {
    s += c < 128 ? static_cast<char>(c) : '?';
  }
  return s;
}

// What run demands of a call: accepted, refused with the text in refusal, or no demand on which of
// the two happens. Even with either, run still checks the inputs, the number of outputs and the
// form of a refusal.
enum class Expect { accepted, refused, either };

// A call as data: the fuzzing functions fill it, change it, then pass it to run. The values in it
// belong to the call until run, which releases them; after run the pointers are stale, so a Call
// is good for one run. The expectation starts as either, so a call whose fate is known has to say
// so.
struct Call {
  const char *name = nullptr;
  types::Callable *function = nullptr;
  std::vector<InternalType *> in;
  int nout = 1;
  bool named = false;  // one named argument besides
  Expect expect = Expect::either;
  std::string refusal;         // the start of the message of a refusal expected
  bool model_message = false;  // a refusal may be a model function's own error
};

// What run found. It owns the outputs: the destructor frees those nobody else refers to, so
// pointers taken from out are good only while the Outcome lives. A copy would free the same values
// twice, hence no copying.
struct Outcome {
  bool accepted = false;
  std::string message;
  std::vector<InternalType *> out;
  Outcome() = default;
  Outcome(const Outcome &) = delete;
  Outcome &operator=(const Outcome &) = delete;
  ~Outcome() {
    for (InternalType *value : out) {
      if (value != nullptr && value->getRef() == 0) {
        value->killMe();
      }
    }
  }
};

// The bits of every real matrix among the inputs, to check that the call
// changed none of them.
// A struct's are those of its real fields, one after the other in the
// order of its fields (mvt_ipm_sc's settings).
std::vector<std::vector<double>> snapshot(const std::vector<InternalType *> &in) {
  // One entry per input, in the same order, left empty for other types, so that run can compare
  // entry i before and after with input i. A struct's fields are appended one after the other:
  // fields of 2 and 3 numbers give one entry of 5.
  std::vector<std::vector<double>> bits;
  for (InternalType *value : in) {
    bits.emplace_back();
    if (value->isDouble()) {
      auto *d = value->getAs<types::Double>();
      bits.back().assign(d->get(), d->get() + d->getSize());
    } else if (value->isStruct() && value->getAs<types::Struct>()->getSize() == 1) {
      for (InternalType *field : value->getAs<types::Struct>()->get(0)->getData()) {
        if (field != nullptr && field->isDouble()) {
          auto *d = field->getAs<types::Double>();
          bits.back().insert(bits.back().end(), d->get(), d->get() + d->getSize());
        }
      }
    }
  }
  return bits;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Leaves the defaults of Call in place: one output, no named argument, either outcome.
Call make_call(const char *name, types::Callable *function) {
  Call call;
  call.name = name;
  call.function = function;
  return call;
}

// Makes the call and applies the checks common to all gateways: first that the inputs are
// untouched, then that the outcome is the one expected. It takes over the values in call.in and
// releases them; the outputs pass to outcome, which the caller may inspect after run returns.
// Whatever a caller needs from its inputs afterwards it must have copied before.
void run(const Call &call, Outcome &outcome) {
  types::typed_list in(call.in.begin(), call.in.end());
  std::vector<int> references;
  for (InternalType *value : in) {
    // A reference is held for the length of the call, as a variable of a session would hold one,
    // so the callee cannot free an input as a temporary. The count is recorded after the increase
    // and must be the same after the call.
    value->IncreaseRef();
    references.push_back(value->getRef());
  }
  const auto before = snapshot(call.in);
  types::optional_list opt;
  types::Double *named = nullptr;
  if (call.named) {
    // The named argument gets the same protection. It is made here and not kept in call.in, so it
    // is released separately below.
    named = new types::Double(1.0);
    named->IncreaseRef();
    opt[L"p"] = named;
  }
  types::typed_list out;
  // Clears the last error, so that a message left by an earlier call cannot be taken for this
  // one's.
  setLastError(0, L"", 0, L"");
  types::Callable::ReturnValue status = types::Callable::Error;
  bool thrown = false;
  try {
    // A function can fail in two ways: by returning a status other than OK, with its message in
    // Scilab's last error, or by throwing InternalError, which carries the message itself. Both
    // end as a refusal with a message; another type of exception is not caught here.
    status = call.function->call(in, opt, call.nout, out);
  } catch (const ast::InternalError &error) {
    thrown = true;
    outcome.message = narrow(error.GetErrorMessage());
  }
  outcome.accepted = !thrown && status == types::Callable::OK;
  if (!outcome.accepted && !thrown) {
    const wchar_t *message = getLastErrorMessage();
    outcome.message = message == nullptr ? "" : narrow(message);
  }
  outcome.out.assign(out.begin(), out.end());
  // Recorded before the checks, so that the report of a broken invariant ends with the very call
  // that broke it.
  trail.push_back(std::string(call.name) + " (" + std::to_string(call.in.size()) + " in, " +
                  std::to_string(call.nout) + " out" + (call.named ? ", named" : "") +
                  "): " + (outcome.accepted ? "accepted" : "refused: " + outcome.message));

  // The inputs are the caller's: as many references and the same values
  // afterwards, and none of them handed back.
  const auto after = snapshot(call.in);
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i]->getRef() != references[i]) {
      broken(std::string(call.name) + ": input #" + std::to_string(i + 1) + " has " +
             std::to_string(in[i]->getRef()) + " references after the call, " +
             std::to_string(references[i]) + " before");
    }
    if (!same_bits(before[i], after[i])) {
      broken(std::string(call.name) + ": input #" + std::to_string(i + 1) + " was changed");
    }
    // Compares pointers, not contents: an output equal in value to an input is fine, but the same
    // object would have two owners, the caller's input and outcome.out, and both release it.
    for (InternalType *value : out) {
      if (value == in[i]) {
        broken(std::string(call.name) + ": input #" + std::to_string(i + 1) + " handed back");
      }
    }
  }
  // The references taken above are given back, and killMe then frees what nobody else holds. A
  // value that Scilab itself still refers to survives this. It has to follow the comparisons,
  // which read the inputs.
  for (InternalType *value : in) {
    value->DecreaseRef();
    value->killMe();
  }
  if (named != nullptr) {
    named->DecreaseRef();
    named->killMe();
  }

  const std::string prefix = std::string(call.name) + ": ";
  if (outcome.accepted) {
    if (call.expect == Expect::refused) {
      broken(prefix + "accepted, where \"" + call.refusal + "\" was expected");
    }
    // Counts the outputs that are not null. With nout 2 and one value given the call is broken;
    // with nout 0 any number will do, as 0 < 0 is false.
    const auto given = std::count_if(out.begin(), out.end(),
                                     [](const InternalType *value) { return value != nullptr; });
    if (given < call.nout) {
      // A function may hand back fewer values only when asked for none.
      broken(prefix + "accepted with " + std::to_string(given) + " outputs of " +
             std::to_string(call.nout));
    }
    return;
  }
  // A refusal is Scilab's: the function's name first, on a message of its
  // own, and where a documented check was broken, that check's message.
  if (call.expect == Expect::accepted) {
    broken(prefix + "refused a valid call: " + outcome.message);
  }
  // A refusal must start with the function's name and a colon, as in "mvt_J_sc: ...". The flag
  // model_message lifts this rule for calls in which a model function may raise its own error; it
  // does not lift the next check, on the text expected.
  if (outcome.message.compare(0, prefix.size(), prefix) != 0 && !call.model_message) {
    broken(prefix + "refused with a message not of Scilab's form: \"" + outcome.message + "\"");
  }
  // Only the start is compared, so refusal may stop before the part that varies or is not pinned
  // down. A message shorter than refusal does not match.
  if (call.expect == Expect::refused &&
      outcome.message.compare(0, call.refusal.size(), call.refusal) != 0) {
    broken(prefix + "refused with \"" + outcome.message + "\", where \"" + call.refusal +
           "\" was expected");
  }
  for (InternalType *value : out) {
    if (value != nullptr) {
      broken(prefix + "refused, yet handed back values");
    }
  }
}

// ---- values --------------------------------------------------------------

types::Double *matrix(int rows, int cols, const std::vector<double> &values) {
  // Fills in Scilab's column-major order: for 2 rows and 2 columns, values 0 and 1 make the first
  // column. The vector must hold at least rows * cols numbers, as its length is not checked. The
  // caller owns the result, which has no reference yet.
  auto *d = new types::Double(rows, cols);
  for (int i = 0; i < rows * cols; ++i) {
    d->set(i, values[static_cast<std::size_t>(i)]);
  }
  return d;
}

types::Double *filled(int rows, int cols, double value) {
  return matrix(rows, cols, std::vector<double>(static_cast<std::size_t>(rows * cols), value));
}

types::String *text(const char *s) { return new types::String(s); }

// A value of about any type and shape, for the calls that may be anything.
InternalType *any_value(FuzzedDataProvider &data);

// The list must not be empty: size() - 1 would wrap around to a huge upper limit.
double pick(FuzzedDataProvider &data, std::initializer_list<double> values) {
  return *(values.begin() + data.ConsumeIntegralInRange<std::size_t>(0, values.size() - 1));
}

double special(FuzzedDataProvider &data) {
  // The edges of double and of 32-bit integers: both zeros, the smallest subnormal 5e-324,
  // infinities, NaN, and 2147483648 and -2147483649, which lie one step outside the range of a
  // 32-bit int. 1e9 still fits in one.
  static const double values[] = {0.0,       -0.0,  1.0,          -1.0,          0.5,
                                  3.0,       1e300, -1e300,       5e-324,        INFINITY,
                                  -INFINITY, NAN,   2147483648.0, -2147483649.0, 1e9};
  return data.PickValueInArray(values);
}

// A finite value of the palette the valid calls use.
double ordinary(FuzzedDataProvider &data) {
  // All are small and exact in binary, so their halves, squares and short sums are exact too, and
  // the values the oracle computes carry little rounding.
  static const double values[] = {0.0, 1.0, -1.0, 0.5, -0.5, 2.0, -2.0, 0.25, 3.0, -3.0};
  return data.PickValueInArray(values);
}

std::vector<double> ordinary_values(FuzzedDataProvider &data, int count) {
  std::vector<double> v(static_cast<std::size_t>(count));
  for (double &x : v) {
    x = ordinary(data);
  }
  return v;
}

InternalType *any_value(FuzzedDataProvider &data) {
  // When the input is used up, the provider returns the lower limit, so this picks case 0 with 0
  // rows and 0 columns: an empty matrix. The function therefore ends with a value whatever is left
  // of the input.
  switch (data.ConsumeIntegralInRange(0, 7)) {
    case 0: {
      const int rows = data.ConsumeIntegralInRange(0, 4);
      const int cols = data.ConsumeIntegralInRange(0, 4);
      auto *d = new types::Double(rows, cols);
      for (int i = 0; i < rows * cols; ++i) {
        d->set(i, special(data));
      }
      return d;
    }
    case 1:
      // No routine of the fixture: on sizes or in roles not theirs, they
      // would read and write out of their arrays.
      {
        static const char *const words[] = {"",   "L",    "f_x",         "phi",  "START", "STOP",
                                            "FG", "bfgs", "differences", "fz_L", "sin",   "nope"};
        return text(data.PickValueInArray(words));
      }
    case 2:
      return new types::Bool(data.ConsumeBool() ? 1 : 0);
    case 3: {
      auto *d = new types::Double(1, 1, true);
      d->set(0, special(data));
      d->setImg(0, special(data));
      return d;
    }
    case 4: {
      auto *l = new types::List();
      // A list may hold lists, as any_value calls itself here. The test on the remaining bytes
      // bounds the recursion: the bool drawn for each element uses up input, and at its end no
      // more elements are added.
      const int n = data.ConsumeIntegralInRange(0, 9);
      for (int i = 0; i < n && data.remaining_bytes() > 0; ++i) {
        l->append(data.ConsumeBool() ? static_cast<InternalType *>(text("fz_L")) : any_value(data));
      }
      return l;
    }
    case 5:
      return types::Double::Identity(1, 1);
    case 6: {
      // A row of names with the right count, where names_value makes a column. The functions are
      // picked without regard to the role they land in, so the count is right while the values may
      // not fit.
      auto *s = new types::String(1, role_count);
      for (int i = 0; i < role_count; ++i) {
        s->set(i, data.ConsumeBool() ? L"fz_L" : L"fz_f");
      }
      return s;
    }
    default:
      return filled(data.ConsumeIntegralInRange(1, 3), 1, special(data));
  }
}

// Frees values that were never handed to a call or a list. Clearing the vector keeps a later call
// from freeing them again.
void kill_all(std::vector<InternalType *> &values) {
  for (InternalType *value : values) {
    value->killMe();
  }
  values.clear();
}

// ---- the models ----------------------------------------------------------

// The role table's name of a role ("L", "L_u", ...), and the names of the
// models' functions in it: gateway_models.sce's fz_ functions and the
// fixture's tpc_ routines are named prefix + role.
const char *role_name(int role) { return mvt::role_table[role].name; }
std::string fz_name(int role) { return std::string("fz_") + role_name(role); }
std::string tpc_name(int role) { return std::string("tpc_") + role_name(role); }
const char *const faulty_names[] = {"fz_error", "fz_none", "fz_text", "fz_many", "fz_nan"};

// Tells whether a role's function takes u before x; fuzz_model uses it to lay out the arguments.
bool has_controls(int role) { return mvt::role_table[role].takes_control; }

// The values of fz_ models in a role (column-major), w the weight of their
// parameters.
std::vector<double> fz_value(int role, const std::vector<double> &u, const std::vector<double> &x,
                             int k, double w) {
  // The oracle's own copy of the models, which must follow the functions in gateway_models.sce.
  // With u = {1}, x = {2}, k = 1 and w = 0.5, L is 0.5 + 2 + 0.02 + 0.5 = 3.02, f is 1 + 1 + 0.5 =
  // 2.5 and L_x is 2.01. The weight is a constant added to L, f and phi, so the derivatives do not
  // contain it. x must not be empty, as x[0] is read.
  const std::size_t n = x.size();
  const std::size_t c = u.size();
  double su2 = 0.0, sx2 = 0.0, su = 0.0;
  for (double v : u) {
    su2 += v * v;
    su += v;
  }
  for (double v : x) {
    sx2 += v * v;
  }
  std::vector<double> y;
  switch (static_cast<Role>(role)) {
    case Role::L:
      return {0.5 * su2 + 0.5 * sx2 + k / 100.0 * x[0] + w};
    case Role::L_u:
      return u;
    case Role::L_x:
      y = x;
      y[0] += k / 100.0;
      return y;
    case Role::f:
      for (double v : x) {
        y.push_back(0.5 * v + su + w);
      }
      return y;
    case Role::f_u:
      return std::vector<double>(n * c, 1.0);
    case Role::f_x:
      y.assign(n * n, 0.0);
      for (std::size_t i = 0; i < n; ++i) {
        // Element (i, i) of an n-by-n matrix in column-major order: for n = 2 these are places 0
        // and 3.
        y[i * n + i] = 0.5;
      }
      return y;
    case Role::phi:
      return {0.5 * sx2 + w};
    case Role::phi_x:
      return x;
  }
  return y;
}

// The values of the tpc_ routines (N = 2, C = 1, p = [h a b w]).
std::vector<double> tpc_value(int role, const std::vector<double> &u, const std::vector<double> &x,
                              int k, const std::vector<double> &p) {
  // p must hold four numbers and u and x one and two, since nothing checks their sizes here. With
  // h = 0.5, x = {1, 2} and u = {3}, f is {1 + 0.5 * 2, 2 + 0.5 * 3} = {2, 3.5}. Its Jacobian {1,
  // 0, h, 1} is read by columns: the second column holds h and 1, the derivatives by x[1].
  const double h = p[0], a = p[1], b = p[2], w = p[3];
  switch (static_cast<Role>(role)) {
    case Role::L:
      return {a * u[0] * u[0] + b * (x[0] * x[0] + x[1] * x[1]) + k / 100.0 * x[0]};
    case Role::L_u:
      return {2 * a * u[0]};
    case Role::L_x:
      return {2 * b * x[0] + k / 100.0, 2 * b * x[1]};
    case Role::f:
      return {x[0] + h * x[1], x[1] + h * u[0]};
    case Role::f_u:
      return {0, h};
    case Role::f_x:
      return {1, 0, h, 1};
    case Role::phi:
      return {w * (x[0] * x[0] + x[1] * x[1])};
    case Role::phi_x:
      return {2 * w * x[0], 2 * w * x[1]};
  }
  return {};
}

// The tolerance is absolute up to magnitude 1 and relative above: 1e-12 for values near 0.1, 2e-10
// for values near 200. The test a == b comes first for equal infinities, whose difference is NaN.
// A NaN is close to nothing, itself included.
bool close(double a, double b) {
  return a == b ||
         std::fabs(a - b) <= 1e-12 * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
}

// Checks the number of values and each value, but not the shape: four values may come as 1-by-4 or
// 2-by-2. Where the shape matters, expect_shape is the check to use.
void expect_values(const char *what, InternalType *value, const std::vector<double> &expected) {
  if (value == nullptr || !value->isDouble() ||
      value->getAs<types::Double>()->getSize() != static_cast<int>(expected.size())) {
    broken(std::string(what) + ": not " + std::to_string(expected.size()) + " real values");
  }
  auto *d = value->getAs<types::Double>();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!close(d->get(static_cast<int>(i)), expected[i])) {
      broken(std::string(what) + ": value " + std::to_string(i + 1) + " is " +
             std::to_string(d->get(static_cast<int>(i))) + ", " + std::to_string(expected[i]) +
             " expected");
    }
  }
}

// The counterpart of expect_values for results whose numbers are not known beforehand: rows and
// columns must match, the contents are not looked at.
void expect_shape(const char *what, InternalType *value, int rows, int cols) {
  if (value == nullptr || !value->isDouble() || value->getAs<types::Double>()->getRows() != rows ||
      value->getAs<types::Double>()->getCols() != cols) {
    broken(std::string(what) + ": not a " + std::to_string(rows) + "-by-" + std::to_string(cols) +
           " real matrix");
  }
}

// The pointer returned still belongs to the struct, so it must not be freed, and it is good as
// long as the Outcome holding the result. A result that is not a single struct, or lacks the
// field, ends the run through broken.
InternalType *field(InternalType *value, const wchar_t *name) {
  if (value == nullptr || !value->isStruct()) {
    broken("mvt_ipm_sc: the result is not a struct");
  }
  auto *s = value->getAs<types::Struct>();
  if (s->getSize() != 1 || !s->get(0)->exists(name)) {
    broken("mvt_ipm_sc: the result has no field " + narrow(name));
  }
  return s->get(0)->get(name);
}

// A problem's sizes and the entries of its model.
struct Sizes {
  // n is the length of the state, c that of the control and t the number of steps. Controls are
  // c-by-t matrices, but the state's bounds and trajectories are n-by-(t + 1), because they have a
  // column for the starting point as well.
  int n = 1, c = 1, t = 1;
};

// The weight fz_weight gives parameters: the sum of the first, when a real
// matrix.
double weight(const std::vector<InternalType *> &parameters) {
  // The oracle for the w in fz_value. A first parameter [1 2] gives 3; text, a list or no
  // parameter gives 0, whatever the later parameters are.
  if (parameters.empty() || !parameters[0]->isDouble() ||
      parameters[0]->getAs<types::Double>()->isComplex()) {
    return 0.0;
  }
  auto *d = parameters[0]->getAs<types::Double>();
  double w = 0.0;
  for (int i = 0; i < d->getSize(); ++i) {
    w += d->get(i);
  }
  return w;
}

// Parameters for a Scilab function: none, numbers, text, a list.
std::vector<InternalType *> function_parameters(FuzzedDataProvider &data) {
  // Up to three parameters of mixed types. The caller owns them until they go into a call or into
  // the entry of a list.
  std::vector<InternalType *> p;
  const int count = data.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < count; ++i) {
    switch (data.ConsumeIntegralInRange(0, 3)) {
      case 0:
        p.push_back(filled(1, 1, ordinary(data)));
        break;
      case 1:
        p.push_back(matrix(1, 2, ordinary_values(data, 2)));
        break;
      case 2:
        p.push_back(text("parameter"));
        break;
      default: {
        auto *l = new types::List();
        l->append(filled(1, 1, 1.0));
        p.push_back(l);
      }
    }
  }
  return p;
}

// The names of a valid model, one per role: fz_ functions, or the tpc_ routines when
// N = 2 and C = 1, with parameters or not; faulty functions in some roles
// when asked.
struct Names {
  // A model chosen but not yet turned into Scilab values. The two vectors run in step, one element
  // per role. With as_list false the parameters are all empty, since a plain column of names has
  // no place for them.
  bool as_list = false;
  bool faulty = false;  // a function of faulty_names in some role
  std::vector<std::string> names;
  std::vector<std::vector<InternalType *>> parameters;  // owned until used
};

Names valid_names(FuzzedDataProvider &data, const Sizes &s, bool faults, bool *routines) {
  Names names;
  *routines = s.n == 2 && s.c == 1 && data.ConsumeBool();
  // Routines force the list form, because their parameters can be given only in an entry
  // list(name, p). Whether *routines may be true depends on the sizes: the tpc_ routines are
  // written for two states and one control.
  names.as_list = *routines || data.ConsumeBool();
  for (int role = 0; role < role_count; ++role) {
    std::vector<InternalType *> p;
    std::string name;
    // Drawn anew for each role: about one in eight is faulty when faults are asked for, and with
    // routines about three in four of the rest are tpc_ names. The others stay fz_ functions, so a
    // model can mix both kinds.
    if (faults && data.ConsumeIntegralInRange(0, 7) == 0) {
      name = data.PickValueInArray(faulty_names);
      names.faulty = true;
    } else if (*routines && data.ConsumeIntegralInRange(0, 3) != 0) {
      name = tpc_name(role);
      // A routine's parameters are one real vector, of the four it reads.
      std::vector<double> v = ordinary_values(data, 4);
      p.push_back(matrix(4, 1, v));
    } else {
      name = fz_name(role);
      if (names.as_list) {
        p = function_parameters(data);
      }
    }
    names.names.push_back(name);
    names.parameters.push_back(p);
  }
  return names;
}

// Turns the choice into the first argument of mvt_ipm_sc: a column of names, or a list in which a
// role with parameters is itself a list and a role without them is plain text.
InternalType *names_value(Names &names) {
  if (!names.as_list) {
    auto *s = new types::String(role_count, 1);
    for (int i = 0; i < role_count; ++i) {
      s->set(i, names.names[static_cast<std::size_t>(i)].c_str());
    }
    return s;
  }
  auto *l = new types::List();
  for (std::size_t i = 0; i < names.names.size(); ++i) {
    if (names.parameters[i].empty()) {
      l->append(text(names.names[i].c_str()));
      continue;
    }
    auto *entry = new types::List();
    entry->append(text(names.names[i].c_str()));
    for (InternalType *p : names.parameters[i]) {
      entry->append(p);
    }
    // The parameters now belong to the entry. Emptying the vector keeps a later kill_all on it
    // from freeing them a second time.
    names.parameters[i].clear();
    l->append(entry);
  }
  return l;
}

// ---- mvt_ipm_sc ----------------------------------------------------------

// Bounds lower <= upper, either infinite or not.
void bounds(FuzzedDataProvider &data, int count, std::vector<double> &lower,
            std::vector<double> &upper) {
  lower.resize(static_cast<std::size_t>(count));
  upper.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Kind 0 has no lower bound, kind 1 no upper one, kind 2 has both and kind 3 has them equal.
    // For base -1 and a second draw of 2, kind 2 gives [-1, 1.5]; the 0.5 added keeps the interval
    // open even when the draw is 0. For kind 0 the upper bound is set again below, to infinity or
    // to base.
    const double base = ordinary(data);
    const int kind = data.ConsumeIntegralInRange(0, 3);
    lower[static_cast<std::size_t>(i)] = kind == 0 ? -INFINITY : base;
    upper[static_cast<std::size_t>(i)] =
        kind == 1 ? INFINITY : base + (kind == 3 ? 0.0 : std::fabs(ordinary(data)) + 0.5);
    if (kind == 0) {
      upper[static_cast<std::size_t>(i)] = data.ConsumeBool() ? INFINITY : base;
    }
  }
}

// The settings of mvt_ipm_sc: a struct of these fields.
types::Struct *settings_of(const std::vector<std::pair<const wchar_t *, InternalType *>> &fields) {
  // The field is added first and then given its value. From here on the struct holds the values,
  // and releasing it releases them, so the caller must not free them on its own.
  auto *settings = new types::Struct(1, 1);
  for (const auto &field : fields) {
    settings->addField(field.first);
    settings->get(0)->set(field.first, field.second);
  }
  return settings;
}

void fuzz_ipm(FuzzedDataProvider &data) {
  // The documented check broken first (25 to 31: none), so that short
  // inputs reach every one.
  const int change = data.ConsumeIntegralInRange(0, 31);
  Sizes s;
  s.n = data.ConsumeIntegralInRange(1, 3);
  s.c = data.ConsumeIntegralInRange(1, 2);
  s.t = data.ConsumeIntegralInRange(1, 4);
  bool routines = false;
  Names names = valid_names(data, s, data.ConsumeBool(), &routines);
  std::vector<double> xlo, xhi, ulo, uhi;
  bounds(data, s.n * (s.t + 1), xlo, xhi);
  bounds(data, s.c * s.t, ulo, uhi);
  // Each at least 0.5, thus positive and finite as a valid call needs; case 19 puts in the values
  // that are refused.
  std::vector<double> alpha(static_cast<std::size_t>(s.n));
  for (double &a : alpha) {
    a = std::fabs(ordinary(data)) + 0.5;
  }
  Call call = make_call("mvt_ipm_sc", gw.ipm);
  call.in = {names_value(names),        matrix(s.n, 1, ordinary_values(data, s.n)),
             matrix(s.n, s.t + 1, xlo), matrix(s.n, s.t + 1, xhi),
             matrix(s.n, 1, alpha),     matrix(s.c, s.t, ordinary_values(data, s.c * s.t))};
  InternalType *const tol = filled(1, 1, pick(data, {1e-6, 1e-3, 1e-8}));
  // At most six iterations, so that one input does not spend long in a single solve.
  InternalType *const max_iter = filled(1, 1, data.ConsumeIntegralInRange(0, 6));
  InternalType *const hessian = text(data.ConsumeBool() ? "bfgs" : "differences");
  InternalType *const display = text(data.ConsumeBool() ? "off" : "final");
  const int output = data.ConsumeIntegralInRange(0, 4);
  static const wchar_t *const outputs[] = {L"fz_go", L"fz_stop", L"fz_number", L"fz_fail"};
  // The empty matrix stands for no output function. The others are looked up in the context, which
  // keeps its own reference to them, so releasing the settings does not destroy the function. The
  // models script has to define the four names.
  InternalType *const output_function =
      output == 0 ? types::Double::Empty()
                  : symbol::Context::getInstance()->get(symbol::Symbol(outputs[output - 1]));
  const int stall = data.ConsumeIntegralInRange(0, 2);
  static const wchar_t *const stalls[] = {L"fz_stall_go", L"fz_stall_stop"};
  InternalType *const stall_function =
      stall == 0 ? types::Double::Empty()
                 : symbol::Context::getInstance()->get(symbol::Symbol(stalls[stall - 1]));
  types::Struct *const settings = settings_of({{L"umin", matrix(s.c, s.t, ulo)},
                                               {L"umax", matrix(s.c, s.t, uhi)},
                                               {L"tol", tol},
                                               {L"max_iter", max_iter},
                                               {L"hessian", hessian},
                                               {L"display", display},
                                               {L"output", output_function},
                                               {L"stall", stall_function}});
  call.in.push_back(settings);
  // The starting point of the switch below. It holds for models with faulty functions as well:
  // their failure is to be reported in the result, not as a refusal of the call.
  call.expect = Expect::accepted;

  // One documented check broken, or any change at all.
  const std::string p = "mvt_ipm_sc: ";
  // Positions count from 1, as in Scilab's messages. The old value is freed at once, so after
  // replacing argument 7 the pointer settings is stale and set must not be used any more.
  const auto replace = [&](int position, InternalType *value, const std::string &refusal) {
    call.in[static_cast<std::size_t>(position - 1)]->killMe();
    call.in[static_cast<std::size_t>(position - 1)] = value;
    call.expect = Expect::refused;
    call.refusal = p + refusal;
  };
  const auto wrong_type = [&](int position, const char *what) {
    replace(position,
            data.ConsumeBool() ? static_cast<InternalType *>(text("x")) : new types::Bool(1),
            "Wrong type for input argument #" + std::to_string(position) + ": " + what);
  };
  // One field of the settings given value (the struct frees the old one).
  const auto set = [&](const wchar_t *name, InternalType *value, const std::string &refusal) {
    settings->get(0)->set(name, value);
    call.expect = Expect::refused;
    call.refusal = p + refusal;
  };
  // Builds the text for a bad field; for umin with one control and four steps and the word "size"
  // it gives "Wrong size for field settings.umin: A 1-by-4 matrix".
  const auto wrong_field = [&](const char *wrong, const char *name, const std::string &what) {
    return "Wrong " + std::string(wrong) + " for field settings." + name + ": " + what;
  };
  // Each case changes one thing and leaves the rest valid, so that the refusal can be traced to
  // that one check. Values without a case of their own leave the call as it is.
  switch (change) {
    case 1:
      call.in.back()->killMe();
      call.in.pop_back();
      call.expect = Expect::refused;
      call.refusal = p + "Wrong number of input argument(s): 7 expected.";
      break;
    case 2:
      call.nout = 2;
      call.expect = Expect::refused;
      call.refusal = p + "Wrong number of output argument(s): 1 expected.";
      break;
    case 3:
      call.named = true;
      call.expect = Expect::refused;
      call.refusal = p +
                     "Wrong input arguments: named arguments are not accepted; 7 positional "
                     "arguments expected.";
      break;
    case 4:
      wrong_type(2, "A real matrix");
      break;
    case 5:
      if (data.ConsumeBool()) {
        wrong_type(6, "A real matrix");
      } else {
        replace(7, filled(1, 1, 1.0), "Wrong type for input argument #7: A structure expected.");
      }
      break;
    case 6:
      replace(2, types::Double::Empty(), "Wrong size for input argument #2: A non-empty matrix");
      break;
    // One name too few: last_role is one less than the number of roles. All the names given are
    // defined, so the count is the one thing wrong.
    case 7: {
      auto *short_of_one = new types::String(last_role, 1);
      for (int i = 0; i < last_role; ++i) {
        short_of_one->set(i, L"fz_L");
      }
      const std::string count = std::to_string(role_count);
      replace(1, short_of_one,
              "Wrong type for input argument #1: " + count + " names or a list of " + count +
                  " entries");
      break;
    }
    // A number stands where the entry of role at should be. The message counts from 1, so at = 0
    // is expected as names(1).
    case 8: {
      const int at = data.ConsumeIntegralInRange(0, last_role);
      auto *l = new types::List();
      for (int i = 0; i < role_count; ++i) {
        l->append(i == at ? static_cast<InternalType *>(filled(1, 1, 1.0))
                          : text(fz_name(i).c_str()));
      }
      replace(1, l, "Wrong type for input argument #1: names(" + std::to_string(at + 1) + "): ");
      break;
    }
    case 9:
      replace(3, filled(s.n, s.t, 0.0), "Wrong size for input argument #3");
      break;
    case 10:
      replace(4, filled(s.n + 1, s.t + 1, 0.0), "Wrong size for input argument #4");
      break;
    case 11:
      replace(5, filled(s.n + 1, 1, 1.0), "Wrong size for input argument #5");
      break;
    // The refusal for u0 stops after "#": a wider u0 changes the T against which the other
    // matrices are measured, so the argument named is one of those, and which one is left open. A
    // wrong umin or umax is measured against the u0 given, so its message has the exact shape.
    case 12: {
      const int which = data.ConsumeIntegralInRange(0, 2);
      const std::string shape =
          "A " + std::to_string(s.c) + "-by-" + std::to_string(s.t) + " matrix";
      if (which == 0) {  // u0 sets T: the state bounds no longer fit
        replace(6, filled(s.c, s.t + 1, 0.0), "Wrong size for input argument #");
      } else {
        set(which == 1 ? L"umin" : L"umax", filled(s.c, s.t + 1, 0.0),
            wrong_field("size", which == 1 ? "umin" : "umax", shape));
      }
      break;
    }
    case 13:
      if (data.ConsumeBool()) {
        set(L"tol", filled(1, 1, pick(data, {0.0, -1.0, NAN, -INFINITY, INFINITY})),
            wrong_field("value", "tol", "A positive finite tolerance expected."));
      } else if (data.ConsumeBool()) {
        set(L"display", text(data.ConsumeBool() ? "Off" : "2"),
            wrong_field("value", "display", "\"off\", \"final\" or \"iter\" expected."));
      } else {
        set(L"display", filled(1, 1, pick(data, {0.0, 2.0, NAN})),
            wrong_field("type", "display", "A string expected."));
      }
      break;
    case 14:
      set(L"max_iter", filled(1, 1, pick(data, {-1.0, 0.5, NAN, INFINITY})),
          wrong_field("value", "max_iter", "A non-negative integer expected."));
      break;
    case 15: {
      const bool first = data.ConsumeBool();
      set(first ? L"tol" : L"max_iter", filled(1, 2, 1.0),
          wrong_field("type", first ? "tol" : "max_iter", "A real number expected."));
      break;
    }
    case 16:
      if (data.ConsumeBool()) {
        set(L"hessian", new types::Bool(1), wrong_field("type", "hessian", "A string expected."));
      } else {  // a string, but no mode
        set(L"hessian", text("x"),
            wrong_field("value", "hessian",
                        "\"differences\", \"bfgs\", \"bfgs-then-differences\" or \"automatic\""));
      }
      break;
    case 17: {
      const bool first = data.ConsumeBool();
      set(first ? L"output" : L"stall", filled(1, 1, 1.0),
          wrong_field("type", first ? "output" : "stall", "A Scilab function or []"));
      break;
    }
    // The string made by fz_name lives until the end of the whole statement, so the pointer from
    // c_str is still good while text reads it.
    case 18: {
      const int at = data.ConsumeIntegralInRange(0, last_role);
      auto *l = new types::List();
      for (int i = 0; i < role_count; ++i) {
        l->append(text(i == at ? "fz_undefined" : fz_name(i).c_str()));
      }
      replace(1, l, "Wrong value for input argument #1: \"fz_undefined\" is neither");
      break;
    }
    case 19: {
      std::vector<double> a(static_cast<std::size_t>(s.n), 1.0);
      a[0] = pick(data, {0.0, -1.0, INFINITY, NAN});
      replace(5, matrix(s.n, 1, a), "Wrong value for input argument: ");
      break;
    }
    // Both matrices have the right shape, and in the first element the lower bound 1 exceeds the
    // upper bound 0. umax is set directly, as a valid change, before set records the refusal for
    // the pair.
    case 20: {
      std::vector<double> lo(static_cast<std::size_t>(s.c * s.t), 0.0);
      std::vector<double> hi = lo;
      lo[0] = 1.0;
      settings->get(0)->set(L"umax", matrix(s.c, s.t, hi));
      set(L"umin", matrix(s.c, s.t, lo), "Wrong value for input argument: ");
      break;
    }
    case 21: {
      // A routine given parameters that are not one real vector.
      auto *l = new types::List();
      const int at = data.ConsumeIntegralInRange(0, last_role);
      for (int i = 0; i < role_count; ++i) {
        if (i != at) {
          l->append(text(fz_name(i).c_str()));
          continue;
        }
        auto *entry = new types::List();
        entry->append(text(tpc_name(i).c_str()));
        entry->append(text("not a vector"));
        l->append(entry);
      }
      replace(1, l, "Wrong value for input argument #1: names(" + std::to_string(at + 1) + ")");
      break;
    }
    case 22:
    case 23: {
      // Anything in one place (an argument, or a field of the settings:
      // one of them, an unknown one, or one of them missing), or a count
      // of arguments off.
      const int position = data.ConsumeIntegralInRange(1, 17);
      static const wchar_t *const fields[] = {L"umin",    L"umax",    L"tol",    L"max_iter",
                                              L"hessian", L"display", L"output", L"stall"};
      // Positions 1 to 7 are the arguments, 8 to 15 the fields, so 8 is umin and 15 is stall; 16
      // adds an unknown field and 17 removes a known one. The first two groups may end either way,
      // as the value drawn may happen to fit; the last two must be refused.
      if (position <= 7) {
        call.in[static_cast<std::size_t>(position - 1)]->killMe();
        call.in[static_cast<std::size_t>(position - 1)] = any_value(data);
        call.expect = Expect::either;
      } else if (position <= 15) {
        settings->get(0)->set(fields[position - 8], any_value(data));
        call.expect = Expect::either;
      } else if (position == 16) {
        settings->addField(L"extra");
        set(L"extra", any_value(data),
            "Wrong value for input argument #7: Unknown field settings.extra.");
      } else {
        const wchar_t *gone = fields[data.ConsumeIntegralInRange(0, 7)];
        settings->get(0)->removeField(gone);
        call.expect = Expect::refused;
        call.refusal = p + "Wrong value for input argument #7: A field settings." + narrow(gone) +
                       " expected.";
      }
      // An eighth argument replaces whatever was expected before. This relies on the host counting
      // its arguments before it looks at what they contain.
      if (change == 23 && data.ConsumeBool()) {
        call.in.push_back(any_value(data));
        call.expect = Expect::refused;
        call.refusal = p + "Wrong number of input argument(s): 7 expected.";
      }
      break;
    }
    // Zero outputs is a valid request, just as one is; the refusal text is read only when two or
    // three are asked for.
    case 24:
      call.nout = data.ConsumeIntegralInRange(0, 3);
      call.expect = call.nout > 1 ? Expect::refused : Expect::accepted;
      call.refusal = p + "Wrong number of output argument(s): 1 expected.";
      break;
    default:
      break;
  }
  for (auto &entry : names.parameters) {
    kill_all(entry);
  }
  Outcome outcome;
  run(call, outcome);
  // True when no case of the switch applied: 0 and 25 to 31. Only then is the result examined; the
  // altered calls have had their check in run.
  const bool unchanged = change == 0 || change >= 25;
  if (!outcome.accepted || !unchanged) {
    return;
  }
  // run has already made sure of one output that is not null for nout 1, and field tests the value
  // again before using it.
  InternalType *r = outcome.out[0];
  expect_shape("mvt_ipm_sc: u", field(r, L"u"), s.c, s.t);
  expect_shape("mvt_ipm_sc: x", field(r, L"x"), s.n, s.t + 1);
  expect_shape("mvt_ipm_sc: calls", field(r, L"calls"), 1, role_count);
  InternalType *status = field(r, L"status");
  if (!status->isString()) {
    broken("mvt_ipm_sc: status is not a string");
  }
  // Valid names: a failure is the model's, reported in the result.
  InternalType *failure = field(r, L"failure");
  InternalType *J = field(r, L"J");
  if (!J->isDouble() || J->getAs<types::Double>()->getSize() != 1) {
    broken("mvt_ipm_sc: J is not a number");
  }
  const bool failed = failure->isStruct();
  // The whole condition holds just when J is NaN and failure is not a struct. A failure together
  // with a J that is a number passes.
  if (failed != std::isnan(J->getAs<types::Double>()->get(0)) && !failed) {
    // NaN only after a failure; J may be finite-looking NaN-free otherwise.
    broken("mvt_ipm_sc: J is NaN without a failure");
  }
}

// ---- mvt_model_sc --------------------------------------------------------

// Whether value is text that names one of the fixture's routines.
bool names_a_routine(InternalType *value) {
  // A prefix test on each string of the matrix: rfind from position 0 can match only at the start.
  // One match is enough, and a value that is not text, lists included, gives false.
  if (!value->isString()) {
    return false;
  }
  auto *strings = value->getAs<types::String>();
  for (int i = 0; i < strings->getSize(); ++i) {
    if (std::wstring(strings->get(i)).rfind(L"tpc_", 0) == 0) {
      return true;
    }
  }
  return false;
}

void fuzz_model(FuzzedDataProvider &data) {
  const std::string p = "mvt_model_sc: ";
  // Form 0 asks what a name stands for, with the name as the sole argument. The others run a role:
  // form 1 is left valid, 2 to 7 break one check, 8 puts in some other value and 9 uses a faulty
  // function where the model is not a routine.
  const int form = data.ConsumeIntegralInRange(0, 9);
  if (form == 0) {
    // What a name stands for.
    static const char *const names[] = {"fz_L", "tpc_f", "fz_undefined", "fz_error", "sin", ""};
    const int which = data.ConsumeIntegralInRange(0, 5);
    Call call = make_call("mvt_model_sc", gw.model);
    call.in.push_back(text(names[which]));
    call.nout = data.ConsumeIntegralInRange(0, 3);
    call.expect = call.nout > 2 ? Expect::refused : Expect::accepted;
    call.refusal = p + "Wrong number of output argument(s): 1 to 2 expected.";
    Outcome outcome;
    run(call, outcome);
    if (outcome.accepted) {
      // Matches names index by index. An empty kind is the answer for a name that is neither
      // function nor routine; "fz_error" is a function, because asking for its kind does not run
      // it.
      static const char *const kinds[] = {"function", "routine", "", "function", "function", ""};
      InternalType *kind = outcome.out[0];
      if (!kind->isString() || narrow(kind->getAs<types::String>()->get(0)) != kinds[which]) {
        broken(std::string("mvt_model_sc: the kind of \"") + names[which] + "\" is not \"" +
               kinds[which] + "\"");
      }
    }
    return;
  }
  // A role run.
  const int role = data.ConsumeIntegralInRange(0, last_role);
  const bool routine = data.ConsumeBool();
  Sizes s;
  // A routine gets the sizes it is written for, two states and one control, while a Scilab
  // function takes its sizes from its arguments.
  s.n = routine ? 2 : data.ConsumeIntegralInRange(1, 3);
  s.c = routine ? 1 : data.ConsumeIntegralInRange(1, 2);
  const std::vector<double> u = ordinary_values(data, s.c);
  const std::vector<double> x = ordinary_values(data, s.n);
  const int k = data.ConsumeIntegralInRange(0, 5);
  Call call = make_call("mvt_model_sc", gw.model);
  call.in.push_back(text((routine ? tpc_name(role) : fz_name(role)).c_str()));
  call.in.push_back(text(role_name(role)));
  // The order of the arguments is name, role, u where the role takes it, x, k, then the
  // parameters. The positions first and kpos below depend on it.
  if (has_controls(role)) {
    call.in.push_back(matrix(s.c, 1, u));
  }
  call.in.push_back(matrix(s.n, 1, x));
  call.in.push_back(filled(1, 1, k));
  std::vector<double> vector;
  double w = 0.0;
  if (routine) {
    vector = ordinary_values(data, 4);
    call.in.push_back(matrix(1, 4, vector));
  } else {
    std::vector<InternalType *> parameters = function_parameters(data);
    // Computed now because run releases the parameters, and the expected value is needed after it.
    w = weight(parameters);
    call.in.insert(call.in.end(), parameters.begin(), parameters.end());
  }
  call.expect = Expect::accepted;
  const int first = 3;  // the first matrix argument, u or x
  // k follows name, role, u and x, so it is fifth; without u it is fourth.
  const int kpos = has_controls(role) ? 5 : 4;
  const auto replace = [&](int position, InternalType *value, const std::string &refusal) {
    call.in[static_cast<std::size_t>(position - 1)]->killMe();
    call.in[static_cast<std::size_t>(position - 1)] = value;
    call.expect = Expect::refused;
    call.refusal = p + refusal;
  };
  switch (form) {
    case 2:
      replace(2, text("L_y"), "Wrong value for input argument #2: ");
      break;
    case 3:
      replace(
          first, text("u"),
          "Wrong type for input argument #" + std::to_string(first) + ": A real matrix expected.");
      break;
    case 4:
      // A negative number, a fraction, NaN, and 3e9, which is above the largest 32-bit int,
      // 2147483647.
      replace(kpos, filled(1, 1, pick(data, {-1.0, 0.5, NAN, 3e9})),
              "Wrong value for input argument #" + std::to_string(kpos) + ": An integer from 0");
      break;
    case 5:
      replace(1, text("fz_undefined"),
              "Wrong value for input argument #1: \"fz_undefined\" is neither");
      break;
    case 6:
      call.nout = 2;
      call.expect = Expect::refused;
      call.refusal = p + "Wrong number of output argument(s): 1 expected.";
      break;
    case 7:
      call.named = true;
      call.expect = Expect::refused;
      call.refusal = p + "Wrong number of input argument(s): named arguments are not accepted.";
      break;
    case 8: {
      const int position = data.ConsumeIntegralInRange(1, static_cast<int>(call.in.size()));
      // The fixture's routines read and write the sizes they were written
      // for (N = 2, C = 1, four parameters), as a linked routine may: of
      // a routine's call only k takes any value (another role or name
      // would give it other sizes), and no other name becomes a routine's.
      if (routine && position != kpos) {
        // Leaving here changes nothing, so the call keeps its expectation of being accepted and
        // its value is still checked.
        break;
      }
      InternalType *any = any_value(data);
      if (position <= 2 && names_a_routine(any)) {
        // The value was drawn but is not going into the call, so it has to be freed here.
        any->killMe();
        break;
      }
      call.in[static_cast<std::size_t>(position - 1)]->killMe();
      call.in[static_cast<std::size_t>(position - 1)] = any;
      call.expect = Expect::either;
      // A Scilab function given values it cannot use raises its own error;
      // any name may be a Scilab function's.
      call.model_message = !routine || position == 1;
      break;
    }
    case 9:
      if (!routine) {
        // replace records a refusal, and the next lines weaken it: what a faulty function does is
        // up to the function, and its own error may come without the gateway's name in front.
        replace(1, text(data.PickValueInArray(faulty_names)), "");
        call.expect = Expect::either;  // the model's own failure, or a value as it is
        call.model_message = true;
      }
      break;
    default:
      break;
  }
  Outcome outcome;
  run(call, outcome);
  // For an either call the arguments may have been altered, so no value can be predicted for it.
  // An untouched call must give the values of the oracle, computed from the copies of u, x and the
  // parameters kept here.
  if (outcome.accepted && call.expect == Expect::accepted) {
    const std::vector<double> expected =
        routine ? tpc_value(role, u, x, k, vector) : fz_value(role, u, x, k, w);
    expect_values("mvt_model_sc: the model's value", outcome.out[0], expected);
  }
}

// ---- mvt_lbfgsb_sc -------------------------------------------------------

// A few steps of a solve of sum((x - centre)^2) in bounds, and one
// documented check broken on the way, or any value in any place.
void fuzz_lbfgsb(FuzzedDataProvider &data) {
  const int change = data.ConsumeIntegralInRange(0, 7);
  const int steps = data.ConsumeIntegralInRange(1, 12);
  // Reaches past the last step on purpose of leaving solves whole: with 4 steps it is 0 to 6, and
  // for 4, 5 and 6 no call is altered.
  const int broken_at = data.ConsumeIntegralInRange(0, steps + 2);
  const std::string p = "mvt_lbfgsb_sc: ";
  const int n = data.ConsumeIntegralInRange(1, 4);
  std::vector<double> x = ordinary_values(data, n);
  std::vector<double> centre = ordinary_values(data, n);
  std::vector<double> lower, upper;
  bounds(data, n, lower, upper);
  // The three numbers given with START. Later calls pass back the state the previous call
  // returned, whatever its length, so only the first call uses these.
  std::vector<double> state = {static_cast<double>(data.ConsumeIntegralInRange(1, 5)), 1e7, 1e-5};
  std::string task = "START";
  for (int step = 0; step < steps; ++step) {
    // Cost and gradient at the current x, whatever the task asks for. With x = 3 and centre = 1, d
    // is 2, so f is 4 and g is 4.
    double f = 0.0;
    std::vector<double> g(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double d = x[static_cast<std::size_t>(i)] - centre[static_cast<std::size_t>(i)];
      f += d * d;
      g[static_cast<std::size_t>(i)] = 2 * d;
    }
    Call call = make_call("mvt_lbfgsb_sc", gw.lbfgsb);
    call.in = {matrix(n, 1, x),
               filled(1, 1, f),
               matrix(n, 1, g),
               matrix(n, 1, lower),
               matrix(n, 1, upper),
               text(task.c_str()),
               matrix(static_cast<int>(state.size()), 1, state)};
    call.nout = 3;
    call.expect = Expect::accepted;
    const bool breaking = step == broken_at;
    if (breaking) {
      const auto replace = [&](int position, InternalType *value, const std::string &refusal) {
        call.in[static_cast<std::size_t>(position - 1)]->killMe();
        call.in[static_cast<std::size_t>(position - 1)] = value;
        call.expect = Expect::refused;
        call.refusal = p + refusal;
      };
      switch (change) {
        case 0:
          call.in.back()->killMe();
          call.in.pop_back();
          call.expect = Expect::refused;
          call.refusal = p + "Wrong number of input argument(s): 7 expected.";
          break;
        case 1: {
          const int position = data.ConsumeIntegralInRange(1, 5);
          replace(position, text("x"),
                  "Wrong type for input argument #" + std::to_string(position) + ": A real matrix");
          break;
        }
        case 2:
          replace(6, filled(1, 1, 1.0), "Wrong type for input argument #6: A string");
          break;
        case 3:
          replace(3, filled(n + 1, 1, 0.0), "Wrong size for input argument #3");
          break;
        case 4:
          // With START there is no solve under way, so there the call stays valid and is expected
          // to be accepted. Later the empty text leaves just the prefix: the refusal must come
          // from the gateway, in words of its own choosing.
          if (task != "START") {
            replace(6, text("BOGUS"), "");
          }
          break;
        case 5:
          // As for the task, a false state is tried only once a solve has begun.
          if (task != "START") {
            replace(7, filled(3, 1, -7.0), "Wrong value for input argument #7: The state");
          }
          break;
        case 6:
          call.nout = 4;
          call.expect = Expect::refused;
          call.refusal = p + "Wrong number of output argument(s): 0 to 3 expected.";
          break;
        default: {
          const int position = data.ConsumeIntegralInRange(1, 7);
          call.in[static_cast<std::size_t>(position - 1)]->killMe();
          call.in[static_cast<std::size_t>(position - 1)] = any_value(data);
          call.expect = Expect::either;
        }
      }
    }
    Outcome outcome;
    run(call, outcome);
    // A call that was altered or refused leaves no dependable task and state to go on from, so the
    // solve ends here.
    if (breaking || !outcome.accepted) {
      return;
    }
    // x stays in its bounds; the solve goes on from the task and state
    // handed back.
    expect_shape("mvt_lbfgsb_sc: x", outcome.out[0], n, 1);
    auto *xs = outcome.out[0]->getAs<types::Double>();
    for (int i = 0; i < n; ++i) {
      x[static_cast<std::size_t>(i)] = xs->get(i);
      // Written as a negated pair so that a NaN, for which both comparisons are false, also counts
      // as out of bounds.
      if (!(xs->get(i) >= lower[static_cast<std::size_t>(i)] &&
            xs->get(i) <= upper[static_cast<std::size_t>(i)])) {
        broken("mvt_lbfgsb_sc: x out of its bounds");
      }
    }
    if (!outcome.out[1]->isString() || !outcome.out[2]->isDouble()) {
      broken("mvt_lbfgsb_sc: no task or no state handed back");
    }
    // Task and state are copied, because the outputs are freed with outcome at the end of this
    // turn of the loop.
    task = narrow(outcome.out[1]->getAs<types::String>()->get(0));
    auto *st = outcome.out[2]->getAs<types::Double>();
    state.assign(st->get(), st->get() + st->getSize());
    // Another turn is made for a task starting with "FG", which asks for f and g, and for "NEW_X",
    // which reports a finished iteration. Another task means the solve has converged, stopped or
    // failed.
    if (task.compare(0, 2, "FG") != 0 && task != "NEW_X") {
      break;
    }
  }
  // The end of the solve: nothing runs, its arrays are released.
  if (task != "START") {
    // Sent with the last state, both after the solve ended by itself and after the steps ran out.
    // No expectation is set, so run applies just its general checks.
    Call stop = make_call("mvt_lbfgsb_sc", gw.lbfgsb);
    stop.in = {matrix(n, 1, x),
               filled(1, 1, 0.0),
               filled(n, 1, 0.0),
               matrix(n, 1, lower),
               matrix(n, 1, upper),
               text("STOP"),
               matrix(static_cast<int>(state.size()), 1, state)};
    stop.nout = 1;
    Outcome outcome;
    run(stop, outcome);
  }
}

// ---- mvt_failure_sc, mvt_setf_sc, mvt_J_sc, mvt_T_sc, mvt_washup_sc ------

void fuzz_failure(FuzzedDataProvider &data) {
  Call call = make_call("mvt_failure_sc", gw.failure);
  call.nout = data.ConsumeIntegralInRange(0, 4);
  call.expect = call.nout > 3 ? Expect::refused : Expect::accepted;
  call.refusal = "mvt_failure_sc: Wrong number of output argument(s): 0 to 3 expected.";
  // An argument overrides the expectation set for the outputs: with four outputs and one argument,
  // the complaint must be about the input. This relies on the host checking the inputs first.
  if (data.ConsumeBool()) {
    call.in.push_back(any_value(data));
    call.expect = Expect::refused;
    call.refusal = "mvt_failure_sc: Wrong number of input argument(s): 0 expected.";
  }
  Outcome outcome;
  run(call, outcome);
}

void fuzz_library(FuzzedDataProvider &data) {
  // Two independent choices: change alters the names given to mvt_setf_sc, jchange the call that
  // then uses them. The second call depends on the first, because the names are kept inside the
  // host between the two.
  const int change = data.ConsumeIntegralInRange(0, 5);
  const int jchange = data.ConsumeIntegralInRange(0, 3);
  const bool cost = data.ConsumeBool();
  Sizes s;
  s.n = data.ConsumeIntegralInRange(1, 3);
  s.c = data.ConsumeIntegralInRange(1, 2);
  s.t = data.ConsumeIntegralInRange(1, 5);
  bool routines = false;
  Names names = valid_names(data, s, data.ConsumeIntegralInRange(0, 3) == 0, &routines);
  // mvt_setf_sc takes the entries as arguments, one per role.
  Call setf = make_call("mvt_setf_sc", gw.setf);
  InternalType *all = names_value(names);
  for (int i = 0; i < role_count; ++i) {
    InternalType *entry = all->isList() ? all->getAs<types::List>()->get(i)
                                        : text(names.names[static_cast<std::size_t>(i)].c_str());
    // An entry taken from the list belongs to the list, which is released just below, so the call
    // gets a clone. In the other form each entry is a new string already.
    setf.in.push_back(all->isList() ? entry->clone() : entry);
  }
  all->killMe();
  for (auto &entry : names.parameters) {
    kill_all(entry);
  }
  setf.nout = 0;  // a statement's call
  setf.expect = Expect::accepted;
  if (change == 1) {
    setf.in.back()->killMe();
    setf.in.pop_back();
    setf.expect = Expect::refused;
    setf.refusal = "mvt_setf_sc: Wrong number of input argument(s): " + std::to_string(role_count) +
                   " expected.";
  } else if (change == 2) {
    const int at = data.ConsumeIntegralInRange(0, last_role);
    setf.in[static_cast<std::size_t>(at)]->killMe();
    setf.in[static_cast<std::size_t>(at)] = filled(1, 1, 5.0);
    setf.expect = Expect::refused;
    setf.refusal = "mvt_setf_sc: Wrong type for input argument #" + std::to_string(at + 1);
  } else if (change == 3) {
    const int at = data.ConsumeIntegralInRange(0, last_role);
    setf.in[static_cast<std::size_t>(at)]->killMe();
    setf.in[static_cast<std::size_t>(at)] = any_value(data);
    setf.expect = Expect::either;
  }
  {
    // The block ends the life of this Outcome before the second call is built.
    Outcome outcome;
    run(setf, outcome);
    // The names of a refused call are not set: those of the fixture's
    // routines, set earlier, may be of other sizes.
    if (!outcome.accepted) {
      return;
    }
  }
  // mvt_J_sc or mvt_T_sc on the names now set; with infinite bounds and
  // valid names the call is made, whatever the model does.
  std::vector<double> lo(static_cast<std::size_t>(s.n * (s.t + 1)), -INFINITY);
  std::vector<double> hi(lo.size(), INFINITY);
  Call call = make_call(cost ? "mvt_J_sc" : "mvt_T_sc", cost ? gw.J : gw.T);
  // Controls, starting state, lower and upper bounds of the state, then a column of ones. The
  // sizes must be those the names were chosen for, as a routine among them reads two states and
  // one control without asking.
  call.in = {matrix(s.c, s.t, ordinary_values(data, s.c * s.t)),
             matrix(s.n, 1, ordinary_values(data, s.n)), matrix(s.n, s.t + 1, lo),
             matrix(s.n, s.t + 1, hi), filled(s.n, 1, 1.0)};
  if (cost) {
    call.in.push_back(filled(1, 1, data.ConsumeBool() ? 0.0 : 1.0));
    call.in.push_back(matrix(2 * s.n, 1, ordinary_values(data, 2 * s.n)));
  }
  call.nout = cost ? data.ConsumeIntegralInRange(1, 3) : 1;
  // Acceptance is demanded just for an untouched call on an untouched, fault-free model. In the
  // other cases the expectation stays either, unless the next lines set a refusal.
  if (jchange == 0 && change == 0 && !names.faulty) {
    call.expect = Expect::accepted;
  }
  call.model_message = names.faulty || change != 0;
  // Text fits in no position, since all the arguments are matrices; the type must be refused
  // before a model function runs, so the exact message is expected even for a faulty model.
  if (jchange == 1) {
    const int position = data.ConsumeIntegralInRange(1, static_cast<int>(call.in.size()));
    call.in[static_cast<std::size_t>(position - 1)]->killMe();
    call.in[static_cast<std::size_t>(position - 1)] = text("x");
    call.expect = Expect::refused;
    call.refusal = std::string(call.name) + ": Wrong type for input argument #" +
                   std::to_string(position) + ": A real matrix expected.";
  } else if (jchange == 2) {
    const int position = data.ConsumeIntegralInRange(1, static_cast<int>(call.in.size()));
    call.in[static_cast<std::size_t>(position - 1)]->killMe();
    call.in[static_cast<std::size_t>(position - 1)] = any_value(data);
  }
  Outcome outcome;
  run(call, outcome);
  // Altered names that were accepted are checked too, as the shapes follow from the arguments
  // alone. With n = 2 and t = 3, the state matrix is 2-by-4 and the result of mvt_T_sc a column of
  // 2 * 2 * 4 = 16.
  if (outcome.accepted && jchange == 0) {
    if (cost) {
      expect_shape("mvt_J_sc: FI", outcome.out[0], 1, 1);
      if (call.nout >= 2) {
        expect_shape("mvt_J_sc: grd", outcome.out[1], s.c, s.t);
      }
      if (call.nout >= 3) {
        expect_shape("mvt_J_sc: etat", outcome.out[2], s.n, s.t + 1);
      }
    } else {
      expect_shape("mvt_T_sc: Th", outcome.out[0], 2 * s.n * (s.t + 1), 1);
    }
  }
  // About one time in four the host is cleared; otherwise the names stay set for the calls that
  // follow, even those of the next input. When the input is used up the draw gives 0, so such a
  // run clears the host.
  if (data.ConsumeIntegralInRange(0, 3) == 0) {
    Call washup = make_call("mvt_washup_sc", gw.washup);
    washup.nout = 0;
    washup.expect = Expect::accepted;
    Outcome washed;
    run(washup, washed);
  }
}

// At the process's end, what the host keeps from the last input (the
// parameters of the names set, the resolutions) is let go, as a session
// that ends with mvt_washup_sc lets it go: the host frees nothing at exit,
// and LeakSanitizer's check at exit would take it for a leak.
void wash_up_at_exit() {
  // Goes through run like the other calls, so a refusal at exit is reported as a broken invariant
  // too.
  Call washup = make_call("mvt_washup_sc", gw.washup);
  washup.nout = 0;
  washup.expect = Expect::accepted;
  Outcome washed;
  run(washup, washed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  // libFuzzer calls this function once, before the first input, so one engine serves the whole
  // process and what the host keeps passes from input to input.
  start_engine();
  show_trail = std::getenv("MVT_FUZZ_TRAIL") != nullptr;
  // Registered after the engine's own handlers, so run before them.
  std::atexit(wash_up_at_exit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  // The trail covers this input alone. State left in the host by an earlier input does not show in
  // it.
  trail.clear();
  const int calls = data.ConsumeIntegralInRange(1, 4);
  // Up to four rounds, fewer when the bytes run out; an empty input makes no call. Of ten equal
  // draws, three go to fuzz_ipm, two each to fuzz_model, fuzz_lbfgsb and fuzz_library, and one to
  // fuzz_failure.
  for (int i = 0; i < calls && data.remaining_bytes() > 0; ++i) {
    switch (data.ConsumeIntegralInRange(0, 9)) {
      case 0:
      case 1:
      case 2:
        fuzz_ipm(data);
        break;
      case 3:
      case 4:
        fuzz_model(data);
        break;
      case 5:
      case 6:
        fuzz_lbfgsb(data);
        break;
      case 7:
        fuzz_failure(data);
        break;
      default:
        fuzz_library(data);
    }
  }
  if (show_trail) {
    for (const std::string &step : trail) {
      std::fprintf(stderr, "%s\n", step.c_str());
    }
  }
  return 0;
}
