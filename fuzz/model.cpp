#include "model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

namespace mvt::fuzz {

namespace {

NestedCaller nested_caller;
bool nested_allowed = true;

// Views of the inputs, which outlive the run.
struct StepInputs {
  const std::vector<double> *u = nullptr;
  const std::vector<double> *x = nullptr;
  int k = 0;
};

const std::vector<double> no_control;

int step_index(double value) {
  if (!(value >= INT_MIN && value <= INT_MAX)) {
    return 0;
  }
  return static_cast<int>(value);
}

// (u, x, k) or (x, k): the last two inputs are the state and the step.
std::optional<StepInputs> unpack(const std::vector<Value> &inputs) {
  if (inputs.size() < 2) {
    return std::nullopt;
  }
  for (const Value &v : inputs) {
    if (v.type != 'd') {
      return std::nullopt;
    }
  }
  const Value &k = inputs.back();
  if (k.values.empty()) {
    return std::nullopt;
  }
  StepInputs s;
  s.x = &inputs[inputs.size() - 2].values;
  s.u = inputs.size() >= 3 ? &inputs[inputs.size() - 3].values : &no_control;
  s.k = step_index(k.values[0]);
  return s;
}

double sum_of_squares(const std::vector<double> &v) {
  double sum = 0.0;
  for (const double e : v) {
    sum = sum + e * e;
  }
  return sum;
}

Value scaled_column(const std::vector<double> &v, double factor) {
  std::vector<double> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    out[i] = factor * v[i];
  }
  return Value::column(std::move(out));
}

Value dynamics(const std::vector<double> &u, const std::vector<double> &x, int k, double gain) {
  const std::size_t n = x.size();
  const std::size_t c = u.size();
  std::vector<double> next(n);
  for (std::size_t j = 0; j < n; ++j) {
    next[j] = gain * (0.5 * x[j] + 0.25 * std::sin(x[(j + 1) % n])) + 0.01 * k;
    if (c > 0) {
      next[j] = next[j] + 0.125 * u[j % c];
    }
  }
  return Value::column(std::move(next));
}

// Entry j + N*i: derivative of component j of f by state component i.
Value state_jacobian(const std::vector<double> &x, double gain) {
  const int n = static_cast<int>(x.size());
  std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0);
  for (int j = 0; j < n; ++j) {
    const int i = (j + 1) % n;
    a[j + n * j] = a[j + n * j] + gain * 0.5;
    a[j + n * i] = a[j + n * i] + gain * 0.25 * std::cos(x[i]);
  }
  return Value::real(n, n, std::move(a));
}

Value control_jacobian(int n, int c) {
  std::vector<double> b(static_cast<std::size_t>(n) * c);
  for (int i = 0; i < c; ++i) {
    for (int j = 0; j < n; ++j) {
      b[j + n * i] = (i == j % c) ? 0.125 : 0.01 * (i + 1);
    }
  }
  return Value::real(n, c, std::move(b));
}

Value misbehave(const Behaviour &b, Value v) {
  switch (b.kind) {
    case Misbehaviour::string_output:
      return Value::string("not a matrix");
    case Misbehaviour::other_type:
      return Value::other('b', v.rows, v.cols);
    case Misbehaviour::fewer_values: {
      const std::size_t drop = std::min(v.values.size(), static_cast<std::size_t>(b.amount));
      v.values.resize(v.values.size() - drop);
      return Value::column(std::move(v.values));
    }
    case Misbehaviour::more_values:
      v.values.insert(v.values.end(), static_cast<std::size_t>(b.amount), b.special);
      return Value::column(std::move(v.values));
    case Misbehaviour::special_values:
      for (double &e : v.values) {
        e = b.special;
      }
      return v;
    case Misbehaviour::as_row:
      return Value::real(1, static_cast<int>(v.values.size()), std::move(v.values));
    case Misbehaviour::inconsistent:
      // A shape the values do not fill; a huge one has no values at all.
      return b.amount % 2 == 0 ? Value::real(v.rows + 1, v.cols + 1, std::move(v.values))
                               : Value::real(65536, 65536, {});
    default:
      return v;
  }
}

}  // namespace

Value model_output(Role role, const std::vector<double> &u, const std::vector<double> &x, int k,
                   double gain) {
  const int n = static_cast<int>(x.size());
  const int c = static_cast<int>(u.size());
  switch (role) {
    case Role::L:
      return Value::scalar(gain * sum_of_squares(x) + 0.5 * sum_of_squares(u));
    case Role::L_u:
      return scaled_column(u, 1.0);
    case Role::L_x:
      return scaled_column(x, 2.0 * gain);
    case Role::f:
      return dynamics(u, x, k, gain);
    case Role::f_u:
      return control_jacobian(n, c);
    case Role::f_x:
      return state_jacobian(x, gain);
    case Role::phi:
      return Value::scalar(gain * sum_of_squares(x));
    case Role::phi_x:
      return scaled_column(x, 2.0 * gain);
  }
  return Value::scalar(0.0);
}

void set_nested_caller(NestedCaller caller) { nested_caller = std::move(caller); }

void allow_nested_calls(bool allowed) { nested_allowed = allowed; }

Function model_function(Role role, const Behaviour &behaviour) {
  return [role, b = behaviour](const std::vector<Value> &inputs) {
    const std::optional<StepInputs> s = unpack(inputs);
    if (!s || b.kind == Misbehaviour::fail) {
      return Outcome::failure("model function failed\n");
    }
    if (b.kind == Misbehaviour::no_output) {
      return Outcome::nothing();
    }
    if (b.kind == Misbehaviour::nested_call && nested_allowed && nested_caller) {
      nested_caller(b.nested);
    }
    return Outcome::of(misbehave(b, model_output(role, *s->u, *s->x, s->k, b.gain)));
  };
}

const std::array<std::string, role_count> &fuzz_names() {
  static const std::array<std::string, role_count> names = {
      "fz_L", "fz_L_u", "fz_L_x", "fz_f", "fz_f_u", "fz_f_x", "fz_phi", "fz_phi_x"};
  return names;
}

const std::array<std::string, role_count> &canonical_names() {
  static const std::array<std::string, role_count> names = {
      "ref_L", "ref_L_u", "ref_L_x", "ref_f", "ref_f_u", "ref_f_x", "ref_phi", "ref_phi_x"};
  return names;
}

}  // namespace mvt::fuzz
