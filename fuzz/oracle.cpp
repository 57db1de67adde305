#include "oracle.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

#include "reference.h"

namespace mvt::fuzz {

namespace {

using test::index_J;
using test::index_setf;
using test::index_T;
using test::index_washup;
using test::ProblemData;

constexpr std::size_t max_inputs = 60;  // variable positions of a call
constexpr std::size_t max_name_length = test::registry_entry_size - 1;

long long elements(const Value &v) { return static_cast<long long>(v.rows) * v.cols; }

// The request is abandoned: a refused variable, a model function that did
// not run or gave an unusable output, storage refused.
struct Abandoned {};

void need(bool condition) {
  if (!condition) {
    throw Abandoned{};
  }
}

bool selected(int nth_selected, int nth) { return nth_selected == 0 || nth_selected == nth; }

// One outermost call: the host's counters start again.
class Request {
 public:
  Request(const Faults &faults, const Functions &functions)
      : faults_(faults), functions_(functions) {}

  void create_variable() { need(++created_ != faults_.refused_variable); }

  // Grows the work arrays as allocdouble does, asking the host first.
  void grow(LibraryState &state, const test::Shape &shape) {
    asked = state.arrays.grow(shape, {faults_.refused_allocation, faults_.allocation_limit});
    need(asked.empty() || asked.back().granted);
  }

  // The bridge: the control (when given), the state and the step as fresh
  // variables, the function run on them, the first count values of its
  // first output.
  std::vector<double> bridge(const std::string &name, const std::vector<double> *u,
                             const std::vector<double> &x, int k, long long count) {
    // The inputs' storage serves again at the next step.
    inputs_.resize(u != nullptr ? 3 : 2);
    std::size_t at = 0;
    if (u != nullptr) {
      create_variable();
      set_column(inputs_[at++], u->data(), u->size());
    }
    create_variable();
    set_column(inputs_[at++], x.data(), x.size());
    create_variable();
    const double step = static_cast<double>(k);
    set_column(inputs_[at], &step, 1);
    Value out = run(name, inputs_);
    need(placeable(out) && out.type == 'd' && elements(out) >= count);
    out.values.resize(static_cast<std::size_t>(count));
    return std::move(out.values);
  }

  std::vector<AllocationRequest> asked;

 private:
  Value run(const std::string &name, const std::vector<Value> &inputs) {
    const auto function = functions_.find(name);
    need(function != functions_.end());
    const int nth = ++runs_[name];
    const auto failure = faults_.failures.find(name);
    need(failure == faults_.failures.end() || !selected(failure->second, nth));
    allow_nested_calls(false);
    Outcome outcome = function->second(inputs);
    allow_nested_calls(true);
    need(!outcome.error && !outcome.outputs.empty());
    const auto change = faults_.changes.find(name);
    if (change != faults_.changes.end() && selected(change->second.nth_run, nth)) {
      return change->second.change(outcome.outputs[0]);
    }
    return std::move(outcome.outputs[0]);
  }

  // v = a column of count values.
  static void set_column(Value &v, const double *from, std::size_t count) {
    v.type = 'd';
    v.rows = static_cast<int>(count);
    v.cols = 1;
    v.values.assign(from, from + count);
    v.text.clear();
  }

  const Faults &faults_;
  const Functions &functions_;
  std::vector<Value> inputs_;  // of the bridge
  int created_ = 0;
  std::map<std::string, int> runs_;
};

// ---------------------------------------------------------------------------
// The mathematics of the test support, its model functions run through the
// bridge under the names registered.

test::ModelValues bridged(Request &r, const LibraryState &s) {
  return [&r, &s](Role role, const std::vector<double> *u, const std::vector<double> &x, int k,
                  long long count) {
    return r.bridge(s.registry[static_cast<int>(role)], u, x, k, count);
  };
}

std::vector<Value> evaluate(Request &r, const LibraryState &s, const ProblemData &pb) {
  const test::ModelValues model = bridged(r, s);
  const std::vector<double> etat = test::simulate(pb, model);
  const double fi = test::penalised_cost(pb, etat, model);
  const std::vector<double> grd = test::gradient(pb, etat, model);
  return {Value::scalar(fi), Value::real(pb.c, pb.t, grd), Value::real(pb.n, pb.t + 1, etat)};
}

std::vector<Value> bound_values(Request &r, const LibraryState &s, const ProblemData &pb) {
  const std::vector<double> etat = test::simulate(pb, bridged(r, s));
  const std::vector<double> th = test::scaled_bound_values(pb, etat);
  return {Value::real(static_cast<int>(th.size()), 1, th), Value::real(pb.n, pb.t + 1, etat)};
}

// ---------------------------------------------------------------------------
// Entry functions.

struct Call {
  const std::vector<Value> &inputs;
  int rhs;  // as the entry function sees it
  int lhs;

  bool has_inputs(int count, char type) const {
    if (inputs.size() < static_cast<std::size_t>(count)) {
      return false;
    }
    return std::all_of(inputs.begin(), inputs.begin() + count,
                       [type](const Value &v) { return v.type == type; });
  }
};

// Bounds are a vector, or a matrix of N rows, one column per step.
bool bounds_shaped(const Value &v, long long n) {
  return v.rows <= 1 || v.cols <= 1 || v.rows == n;
}

bool any_nan(const std::vector<double> &values, long long count) {
  return std::any_of(values.begin(), values.begin() + count,
                     [](double v) { return std::isnan(v); });
}

bool model_registered(const LibraryState &s) {
  return std::none_of(s.registry.begin(), s.registry.end(),
                      [](const std::string &name) { return name.empty(); });
}

// The counts, types, sizes and values mvt_J_sc (with_penalty) or mvt_T_sc
// accept.
std::optional<ProblemData> accepted_problem(const Call &call, bool with_penalty) {
  const int inputs = with_penalty ? 7 : 5;
  const int most_outputs = with_penalty ? 3 : 2;
  if (call.rhs != inputs || call.lhs < 0 || call.lhs > most_outputs ||
      !call.has_inputs(inputs, 'd')) {
    return std::nullopt;
  }
  const std::vector<Value> &in = call.inputs;
  const long long c = in[0].rows;
  const long long t = in[0].cols;
  const long long n = in[1].rows;
  const long long trajectory = n * (t + 1);
  // Only the cost and gradient hold Jacobians; only the bound values hold
  // 2N(T+1) values.
  const bool jacobians_fit = n * n <= INT_MAX && n * c <= INT_MAX;
  if (std::max(trajectory, t + 1) > INT_MAX || (with_penalty && !jacobians_fit) ||
      (!with_penalty && 2 * trajectory > INT_MAX)) {
    return std::nullopt;
  }
  if (elements(in[1]) < n || elements(in[2]) < trajectory || elements(in[3]) < trajectory ||
      elements(in[4]) < n) {
    return std::nullopt;
  }
  if (with_penalty && (elements(in[5]) < 1 || elements(in[6]) < 2 * n)) {
    return std::nullopt;
  }
  // Values that cannot mean anything: bounds read from the wrong entries,
  // NaN bounds, scales not positive and finite, a negative or infinite
  // coefficient, NaN multipliers.
  if (!bounds_shaped(in[2], n) || !bounds_shaped(in[3], n) || any_nan(in[2].values, trajectory) ||
      any_nan(in[3].values, trajectory) ||
      !std::all_of(in[4].values.begin(), in[4].values.begin() + n,
                   [](double a) { return std::isfinite(a) && a > 0; })) {
    return std::nullopt;
  }
  if (with_penalty &&
      (!(std::isfinite(in[5].values[0]) && in[5].values[0] >= 0) || any_nan(in[6].values, 2 * n))) {
    return std::nullopt;
  }
  ProblemData pb;
  pb.n = static_cast<int>(n);
  pb.c = static_cast<int>(c);
  pb.t = static_cast<int>(t);
  pb.cmdt = in[0].values.data();
  pb.init_etat = in[1].values.data();
  pb.etatinf = in[2].values.data();
  pb.etatsup = in[3].values.data();
  pb.alpha = in[4].values.data();
  if (with_penalty) {
    pb.penalty = in[5].values[0];
    pb.p = in[6].values.data();
  }
  return pb;
}

std::vector<Value> handed_back(std::vector<Value> designated, int lhs) {
  designated.resize(std::min(designated.size(), static_cast<std::size_t>(std::max(1, lhs))));
  return designated;
}

void predict_evaluation(Prediction &out, const Call &call, Request &r) {
  const std::optional<ProblemData> pb = accepted_problem(call, true);
  if (!pb || !model_registered(out.after)) {
    return;
  }
  r.create_variable();  // FI, grd, etat
  r.create_variable();
  r.create_variable();
  r.grow(out.after, test::Shape{pb->n, pb->c, pb->t});
  out.outputs = handed_back(evaluate(r, out.after, *pb), call.lhs);
  out.succeeds = true;
}

void predict_bound_values(Prediction &out, const Call &call, Request &r) {
  const std::optional<ProblemData> pb = accepted_problem(call, false);
  if (!pb || !model_registered(out.after)) {
    return;
  }
  r.create_variable();  // Th, etat
  r.create_variable();
  out.outputs = handed_back(bound_values(r, out.after, *pb), call.lhs);
  out.succeeds = true;
}

void predict_names(Prediction &out, const Call &call) {
  if (call.rhs != 8 || call.lhs < 0 || call.lhs > 1 || !call.has_inputs(8, 'c')) {
    return;
  }
  Names names;
  for (int k = 0; k < role_count; ++k) {
    const std::string &text = call.inputs[k].text;
    names[k] = text.substr(0, text.find('\0'));  // the string as the library reads it
    if (names[k].empty() || names[k].size() > max_name_length) {
      return;
    }
  }
  out.after.registry = names;
  out.succeeds = true;
}

void predict_release(Prediction &out, const Call &call) {
  if (call.rhs != 0 || call.lhs != 1) {
    return;
  }
  out.after.arrays.release();
  out.succeeds = true;
}

}  // namespace

bool placeable(const Value &value) {
  if (value.type == 'c') {
    return true;
  }
  if (value.rows < 0 || value.cols < 0) {
    return false;
  }
  return value.type != 'd' || elements(value) == static_cast<long long>(value.values.size());
}

Prediction predict(int index, const std::vector<Value> &inputs, int input_count, int outputs,
                   const LibraryState &before, const Faults &faults, const Functions &functions) {
  Prediction out;
  out.after = before;
  if (inputs.size() > max_inputs || !std::all_of(inputs.begin(), inputs.end(), placeable)) {
    return out;  // the host cannot even place them
  }
  // The gateway turns a negative input count into 0.
  const Call call{inputs, std::max(0, input_count), outputs};
  Request r(faults, functions);
  try {
    switch (index) {
      case index_J:
        predict_evaluation(out, call, r);
        break;
      case index_T:
        predict_bound_values(out, call, r);
        break;
      case index_setf:
        predict_names(out, call);
        break;
      case index_washup:
        predict_release(out, call);
        break;
      default:
        break;
    }
  } catch (const Abandoned &) {
    out.succeeds = false;
    out.outputs.clear();
  }
  out.allocations = std::move(r.asked);
  return out;
}

}  // namespace mvt::fuzz
