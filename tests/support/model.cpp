/*
 * Builds a smooth test model with hand-written derivatives and installs any model in the host as
 * eight named functions. Each installed function checks and unpacks its inputs, calls the model's
 * matching function and wraps the result in a value of the declared shape; inputs of the wrong
 * size give a failure outcome. The derivatives must stay in step with the formulas of f, L and
 * phi: a term changed in one place has to change in its gradients or Jacobians too.
 */
#include "support/model.h"

#include <cmath>
#include <string>
#include <utility>

#include "memory_host.h"

namespace mvt::test {

namespace {

using memory_host::Outcome;
using memory_host::Value;

// Coefficients of nonlinear_model.
double coupling(int j) { return 0.3 + 0.1 * j; }
// Gives control j mod C the strong gain and the others a weaker one. With C = 2 and j = 2, control
// 0 has 0.5 and control 1 has 0.1 * 2 / 3, about 0.067.
double control_gain(int j, int i, int c) { return i == j % c ? 0.5 : 0.1 * (i + 1) / (j + 1); }
double state_weight(int j) { return 1.0 + 0.5 * j; }

// Compares the count of values only, so a row and a column of the same length both pass.
bool has_size(const Value &value, int count) {
  return value.type == 'd' && static_cast<int>(value.values.size()) == count;
}

// Checks the inputs (u, x, k) or (x, k) and unpacks them.
bool unpack(const std::vector<Value> &inputs, const Model &model, bool with_control, Vector &u,
            Vector &x, int &k) {
  // The step k comes last in both forms, which is why it is read from the back; the count is
  // checked first, so back() is not called on an empty list.
  const std::size_t expected = with_control ? 3 : 2;
  if (inputs.size() != expected || !has_size(inputs.back(), 1)) {
    return false;
  }
  const std::size_t at_x = with_control ? 1 : 0;
  if (!has_size(inputs[at_x], model.n) || (with_control && !has_size(inputs[0], model.c))) {
    return false;
  }
  if (with_control) {
    u = inputs[0].values;
  }
  x = inputs[at_x].values;
  // The host passes k as a double; the cast drops any fraction.
  k = static_cast<int>(inputs.back().values[0]);
  return true;
}

using StepValues = std::function<Vector(const Vector &u, const Vector &x, int k)>;

// The closure holds its own copies of the model and of values, so the installed function stays
// usable after the caller's Model is gone.
memory_host::Function step_function(const Model &model, StepValues values, int rows, int cols) {
  return [model, values = std::move(values), rows, cols](const std::vector<Value> &inputs) {
    Vector u;
    Vector x;
    int k = 0;
    if (!unpack(inputs, model, true, u, x, k)) {
      return Outcome::failure("model function: wrong inputs\n");
    }
    return Outcome::of(Value::real(rows, cols, values(u, x, k)));
  };
}

using FinalValues = std::function<Vector(const Vector &x, int k)>;

// As step_function, for the roles that take (x, k) only: u stays empty and the result is a column.
memory_host::Function final_function(const Model &model, FinalValues values, int rows) {
  return [model, values = std::move(values), rows](const std::vector<Value> &inputs) {
    Vector u;
    Vector x;
    int k = 0;
    if (!unpack(inputs, model, false, u, x, k)) {
      return Outcome::failure("model function: wrong inputs\n");
    }
    return Outcome::of(Value::real(rows, 1, values(x, k)));
  };
}

}  // namespace

Model nonlinear_model(int n, int c) {
  Model m;
  m.n = n;
  m.c = c;
  // f_j = x_j + a_j sin(x_{j+1}) + sum_i b_ji u_i + 0.1 u_{j mod C} x_j + 0.01 k
  m.f = [n, c](const Vector &u, const Vector &x, int k) {
    Vector next(n);
    for (int j = 0; j < n; ++j) {
      // The index wraps, so the last state is coupled to x_0, and with N = 1 the state is coupled
      // to itself.
      next[j] = x[j] + coupling(j) * std::sin(x[(j + 1) % n]) + 0.1 * u[j % c] * x[j] + 0.01 * k;
      for (int i = 0; i < c; ++i) {
        next[j] += control_gain(j, i, c) * u[i];
      }
    }
    return next;
  };
  m.f_x = [n, c](const Vector &u, const Vector &x, int) {
    Vector a(static_cast<std::size_t>(n) * n, 0.0);
    for (int j = 0; j < n; ++j) {
      // Both terms are added rather than assigned because with N = 1 they fall on the same entry,
      // which becomes 1 + 0.1 u_0 + 0.3 cos(x_0).
      a[j + n * j] += 1.0 + 0.1 * u[j % c];
      const int coupled = (j + 1) % n;
      // Row j, column coupled: with N = 3 and j = 2, coupled is 0 and the entry is a[2].
      a[j + n * coupled] += coupling(j) * std::cos(x[coupled]);
    }
    return a;
  };
  m.f_u = [n, c](const Vector &, const Vector &x, int) {
    Vector b(static_cast<std::size_t>(n) * c, 0.0);
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < c; ++i) {
        // The product 0.1 u_{j mod C} x_j of f adds 0.1 x_j in one column of each row: with C = 2,
        // row 3 gets it in column 1.
        b[j + n * i] = control_gain(j, i, c) + (i == j % c ? 0.1 * x[j] : 0.0);
      }
    }
    return b;
  };
  // L = sum_i (1+i)/2 u_i^2 + (1 + 0.1k) sum_j q_j/2 x_j^2 + 0.2 u_0 x_{N-1}
  m.L = [n, c](const Vector &u, const Vector &x, int k) {
    double sum = 0.2 * u[0] * x[n - 1];
    for (int i = 0; i < c; ++i) {
      sum += 0.5 * (1 + i) * u[i] * u[i];
    }
    for (int j = 0; j < n; ++j) {
      sum += (1 + 0.1 * k) * 0.5 * state_weight(j) * x[j] * x[j];
    }
    return sum;
  };
  m.L_u = [n, c](const Vector &u, const Vector &x, int) {
    Vector g(c);
    for (int i = 0; i < c; ++i) {
      // The cross term 0.2 u_0 x_{N-1} of L reaches the first control here, and the last state in
      // L_x.
      g[i] = (1 + i) * u[i] + (i == 0 ? 0.2 * x[n - 1] : 0.0);
    }
    return g;
  };
  m.L_x = [n](const Vector &u, const Vector &x, int k) {
    Vector g(n);
    for (int j = 0; j < n; ++j) {
      g[j] = (1 + 0.1 * k) * state_weight(j) * x[j] + (j == n - 1 ? 0.2 * u[0] : 0.0);
    }
    return g;
  };
  // phi = sum_j (x_j - 1)^2 + 0.3 sin(x_0) + 0.05 k x_0
  m.phi = [n](const Vector &x, int k) {
    double sum = 0.3 * std::sin(x[0]) + 0.05 * k * x[0];
    for (int j = 0; j < n; ++j) {
      sum += (x[j] - 1) * (x[j] - 1);
    }
    return sum;
  };
  m.phi_x = [n](const Vector &x, int k) {
    Vector g(n);
    for (int j = 0; j < n; ++j) {
      // The sine and the step-dependent term of phi involve x_0 alone, so only the first entry
      // carries them.
      g[j] = 2 * (x[j] - 1) + (j == 0 ? 0.3 * std::cos(x[0]) + 0.05 * k : 0.0);
    }
    return g;
  };
  return m;
}

const Names &default_names() {
  static const Names names = {"cost",   "cost_du", "cost_dx", "dynamics",
                              "dyn_du", "dyn_dx",  "final",   "final_dx"};
  return names;
}

void install(const Model &model, const Names &names) {
  const int n = model.n;
  const int c = model.c;
  // Names are looked up by the role's integer value, so the array must list them in the order of
  // Role.
  const auto name = [&names](Role role) { return names[static_cast<int>(role)]; };
  // Wraps a function returning a double into one returning a one-element Vector, as step_function
  // expects; the wrapper keeps its own copy.
  const auto scalar = [](auto function) {
    return
        [function](const Vector &u, const Vector &x, int k) { return Vector{function(u, x, k)}; };
  };
  memory_host::define_function(name(Role::L), step_function(model, scalar(model.L), 1, 1));
  memory_host::define_function(name(Role::L_u), step_function(model, model.L_u, c, 1));
  memory_host::define_function(name(Role::L_x), step_function(model, model.L_x, n, 1));
  memory_host::define_function(name(Role::f), step_function(model, model.f, n, 1));
  memory_host::define_function(name(Role::f_u), step_function(model, model.f_u, n, c));
  memory_host::define_function(name(Role::f_x), step_function(model, model.f_x, n, n));
  // Copied to a local so that the lambda captures the function by value, not a reference to the
  // caller's model.
  const auto phi = model.phi;
  memory_host::define_function(
      name(Role::phi), final_function(
                           model, [phi](const Vector &x, int k) { return Vector{phi(x, k)}; }, 1));
  memory_host::define_function(name(Role::phi_x), final_function(model, model.phi_x, n));
}

}  // namespace mvt::test
