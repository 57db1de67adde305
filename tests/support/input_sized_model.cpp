/*
 * Answers the model roles for whatever sizes the inputs have. A host function made by
 * input_sized_function splits its inputs with step_inputs, fails if that gives nothing, and
 * otherwise hands the pieces to model_output, which picks the formula for the role. No state is
 * kept between calls, so equal inputs give equal answers.
 */
#include "input_sized_model.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <utility>

namespace mvt::test {

namespace {

using memory_host::Outcome;
using memory_host::Value;

// An empty vector that lives as long as the program, so that StepInputs::u can be dereferenced
// even when there is no control.
const std::vector<double> no_control;

int step_index(double value) {
  // Written as a negation so that NaN, which fails both comparisons, also ends up as step 0;
  // converting it or an out-of-range value to int would be undefined. Fractions are cut toward
  // zero, 2.7 to 2.
  if (!(value >= INT_MIN && value <= INT_MAX)) {
    return 0;
  }
  return static_cast<int>(value);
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
    // Each component is coupled to the next and the last to the first: with n = 3, component 2
    // reads x[0].
    next[j] = gain * (0.5 * x[j] + 0.25 * std::sin(x[(j + 1) % n])) + 0.01 * k;
    // Without a control, j % c would divide by zero. With c = 2, components 0 and 2 take u[0], and
    // component 1 takes u[1].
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
    // Both lines add instead of assigning because n = 1 makes i equal to j, and the single entry
    // must then hold the sum of the two terms.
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

}  // namespace

std::optional<StepInputs> step_inputs(const std::vector<Value> &inputs) {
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
  // Positions count from the end, so inputs before the last three are checked for type but not
  // used. The pointers lead into inputs, which must outlive the result.
  s.x = &inputs[inputs.size() - 2].values;
  s.u = inputs.size() >= 3 ? &inputs[inputs.size() - 3].values : &no_control;
  s.k = step_index(k.values[0]);
  return s;
}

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

memory_host::Function input_sized_function(Role role, double gain) {
  // role and gain are captured by value, so the function stays usable after this call has
  // returned.
  return [role, gain](const std::vector<Value> &inputs) {
    const std::optional<StepInputs> s = step_inputs(inputs);
    if (!s) {
      return Outcome::failure("model function failed\n");
    }
    return Outcome::of(model_output(role, *s->u, *s->x, s->k, gain));
  };
}

void define_input_sized_model(const Names &names) {
  // The cast relies on the roles being numbered from 0 without gaps, in the order of names.
  for (int role = 0; role < role_count; ++role) {
    memory_host::define_function(names[role], input_sized_function(static_cast<Role>(role)));
  }
}

}  // namespace mvt::test
