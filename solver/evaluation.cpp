#include "evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "dense.h"

namespace mvt::ipm {

namespace {

// The forward-difference increment of a variable of value v.
double increment(double v) {
  return std::sqrt(std::numeric_limits<double>::epsilon()) * std::fmax(1.0, std::fabs(v));
}

}  // namespace

Evaluator::Evaluator(TrajectoryModel &model, const Layout &layout, const std::vector<double> &x0)
    : model_(model), layout_(layout), x0_(x0) {}

const double *Evaluator::state(const double *v, int k) const {
  return k == 0 ? x0_.data() : v + layout_.x(k);
}

const double *Evaluator::pass_states(const double *v) {
  const int n = layout_.n;
  const int t = layout_.t;
  states_.resize(count(n, t));
  std::copy(x0_.begin(), x0_.end(), states_.begin());
  if (t > 1) {
    std::copy(v + layout_.x(1), v + layout_.x(t), states_.begin() + offset(1, n));
  }
  steps_.resize(index(t));
  for (int k = 0; k < t; ++k) {
    steps_[index(k)] = k;
  }
  return states_.data();
}

void Evaluator::call(Role role, const double *u, const double *x, int k, double *out) {
  call_steps(role, 1, u, x, &k, out);
}

void Evaluator::call_steps(Role role, int count, const double *u, const double *x, const int *k,
                           double *out) {
  if (count == 0) {
    return;
  }
  const int size = result_size(role, layout_.n, layout_.c);
  const Steps steps{count, layout_.n, layout_.c, u, x, k, out};
  int failed = -1;
  const int code = model_.evaluate_steps(role, steps, failed);
  ++batches_[static_cast<int>(role)];
  calls_[static_cast<int>(role)] += steps_run(model_, steps, code, failed);
  if (code != 0) {
    const int step = failed >= 0 && failed < count ? k[failed] : -1;
    throw EvaluationFailure{Failure{role, step, code, false}};
  }
  for (std::ptrdiff_t i = 0; i < offset(count, size); ++i) {
    if (!std::isfinite(out[i])) {
      throw EvaluationFailure{Failure{role, k[i / size], 0, std::isnan(out[i])}};
    }
  }
}

void Evaluator::values(const double *v, Values &out) {
  const int n = layout_.n;
  const int t = layout_.t;
  out.next.resize(count(n, t));
  out.running.resize(static_cast<std::size_t>(t));
  const double *x = pass_states(v);
  call_steps(Role::f, t, v + layout_.u(0), x, steps_.data(), out.next.data());
  call_steps(Role::L, t, v + layout_.u(0), x, steps_.data(), out.running.data());
  double sum = 0.0;
  for (int k = 0; k < t; ++k) {
    sum += out.running[static_cast<std::size_t>(k)];
  }
  call(Role::phi, nullptr, state(v, t), t, &out.final_cost);
  out.objective = sum + out.final_cost;
}

void Evaluator::derivatives(const double *v, Derivatives &out) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int t = layout_.t;
  out.l_u.assign(count(c, t), 0.0);
  out.l_x.assign(count(n, t), 0.0);
  out.f_u.assign(count(n * c, t), 0.0);
  out.f_x.assign(count(n * n, t), 0.0);
  out.phi_x.assign(static_cast<std::size_t>(n), 0.0);
  const double *x = pass_states(v);
  const double *u = v + layout_.u(0);
  call_steps(Role::L_u, t, u, x, steps_.data(), out.l_u.data());
  call_steps(Role::f_u, t, u, x, steps_.data(), out.f_u.data());
  // The state derivatives of steps 1..T-1.
  call_steps(Role::L_x, t - 1, u + offset(1, c), x + offset(1, n), steps_.data() + 1,
             out.l_x.data() + offset(1, n));
  call_steps(Role::f_x, t - 1, u + offset(1, c), x + offset(1, n), steps_.data() + 1,
             out.f_x.data() + offset(1, n * n));
  call(Role::phi_x, nullptr, state(v, t), t, out.phi_x.data());
}

void Evaluator::stage_gradient(const double *u, const double *x, int k, const double *lambda,
                               double *gradient) {
  const int n = layout_.n;
  const int c = layout_.c;
  work_.resize(count(n, n + c) + count(n + c, 1));
  double *jacobian = work_.data();
  call(Role::L_u, u, x, k, gradient);
  call(Role::f_u, u, x, k, jacobian);
  dense::multiply_vector(true, n, c, 1.0, jacobian, lambda, 1.0, gradient);
  if (k > 0) {
    call(Role::L_x, u, x, k, gradient + c);
    call(Role::f_x, u, x, k, jacobian);
    dense::multiply_vector(true, n, n, 1.0, jacobian, lambda, 1.0, gradient + c);
  }
}

void Evaluator::stage_base(int k, const Derivatives &at, const double *lambda, double *base) const {
  const int n = layout_.n;
  const int c = layout_.c;
  std::fill(base, base + n + c, 0.0);
  for (int i = 0; i < c; ++i) {
    base[i] = at.l_u[static_cast<std::size_t>(offset(k, c) + i)];
  }
  dense::multiply_vector(true, n, c, 1.0, at.f_u.data() + offset(k, n * c), lambda, 1.0, base);
  if (k > 0) {
    for (int i = 0; i < n; ++i) {
      base[c + i] = at.l_x[static_cast<std::size_t>(offset(k, n) + i)];
    }
    dense::multiply_vector(true, n, n, 1.0, at.f_x.data() + offset(k, n * n), lambda, 1.0,
                           base + c);
  }
}

void Evaluator::stage_hessian(const double *v, int k, const Derivatives &at, const double *lambda,
                              double *hessian) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int m = n + c;
  const int directions = k > 0 ? m : c;
  // The point's own gradient, from the derivatives already at hand.
  std::vector<double> base(static_cast<std::size_t>(m), 0.0);
  stage_base(k, at, lambda, base.data());
  buffer_.assign(static_cast<std::size_t>(m), 0.0);
  std::vector<double> point(static_cast<std::size_t>(m));
  const double *u = v + layout_.u(k);
  const double *x = state(v, k);
  for (int i = 0; i < c; ++i) {
    point[static_cast<std::size_t>(i)] = u[i];
  }
  for (int i = 0; i < n; ++i) {
    point[static_cast<std::size_t>(c) + static_cast<std::size_t>(i)] = x[i];
  }
  for (int i = 0; i < m * m; ++i) {
    hessian[i] = 0.0;
  }
  for (int j = 0; j < directions; ++j) {
    const double original = point[static_cast<std::size_t>(j)];
    const double h = increment(original);
    point[static_cast<std::size_t>(j)] = original + h;
    const double step = point[static_cast<std::size_t>(j)] - original;  // exactly representable
    stage_gradient(point.data(), point.data() + c, k, lambda, buffer_.data());
    point[static_cast<std::size_t>(j)] = original;
    for (int i = 0; i < directions; ++i) {
      hessian[i + offset(j, m)] =
          (buffer_[static_cast<std::size_t>(i)] - base[static_cast<std::size_t>(i)]) / step;
    }
  }
  dense::symmetrise(hessian, m);
}

void Evaluator::stage_hessians(const double *v, const Derivatives &at, const double *lambda,
                               const std::vector<double *> &hessians) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int t = layout_.t;
  const int m = n + c;
  std::vector<double> base(count(m, t));
  for (int k = 0; k < t; ++k) {
    stage_base(k, at, lambda + offset(k, n), base.data() + offset(k, m));
    std::fill(hessians[index(k)], hessians[index(k)] + offset(m, m), 0.0);
  }
  // The points of all steps, (u_k, x_k) in column k, perturbed along one
  // direction at a time.
  std::vector<double> controls(v + layout_.u(0), v + layout_.u(t));
  const double *states_at = pass_states(v);
  std::vector<double> states(states_at, states_at + count(n, t));
  std::vector<double> originals(index(t));
  std::vector<double> steps(index(t));
  std::vector<double> gradient(index(m));
  Derivatives &d = perturbed_;
  d.l_u.resize(count(c, t));
  d.f_u.resize(count(n * c, t));
  d.l_x.resize(count(n, t));
  d.f_x.resize(count(n * n, t));
  for (int j = 0; j < m; ++j) {
    // A control's direction concerns every step, a state's steps 1..T-1.
    const int first = j < c ? 0 : 1;
    const int rows = j < c ? c : n;
    double *entry = j < c ? controls.data() + j : states.data() + (j - c);
    if (first >= t) {
      continue;
    }
    for (int k = first; k < t; ++k) {
      double &value = entry[offset(k, rows)];
      const double original = value;
      originals[index(k)] = original;
      value = original + increment(original);
      steps[index(k)] = value - original;  // exactly representable
    }
    call_steps(Role::L_u, t - first, controls.data() + offset(first, c),
               states.data() + offset(first, n), steps_.data() + first,
               d.l_u.data() + offset(first, c));
    call_steps(Role::f_u, t - first, controls.data() + offset(first, c),
               states.data() + offset(first, n), steps_.data() + first,
               d.f_u.data() + offset(first, n * c));
    call_steps(Role::L_x, t - 1, controls.data() + offset(1, c), states.data() + offset(1, n),
               steps_.data() + 1, d.l_x.data() + offset(1, n));
    call_steps(Role::f_x, t - 1, controls.data() + offset(1, c), states.data() + offset(1, n),
               steps_.data() + 1, d.f_x.data() + offset(1, n * n));
    for (int k = first; k < t; ++k) {
      entry[offset(k, rows)] = originals[index(k)];
      const double *lambda_k = lambda + offset(k, n);
      std::copy(d.l_u.begin() + offset(k, c), d.l_u.begin() + offset(k + 1, c), gradient.begin());
      dense::multiply_vector(true, n, c, 1.0, d.f_u.data() + offset(k, n * c), lambda_k, 1.0,
                             gradient.data());
      if (k > 0) {
        std::copy(d.l_x.begin() + offset(k, n), d.l_x.begin() + offset(k + 1, n),
                  gradient.begin() + c);
        dense::multiply_vector(true, n, n, 1.0, d.f_x.data() + offset(k, n * n), lambda_k, 1.0,
                               gradient.data() + c);
      }
      const int directions = k > 0 ? m : c;
      const double *base_k = base.data() + offset(k, m);
      double *hessian = hessians[index(k)];
      for (int i = 0; i < directions; ++i) {
        hessian[i + offset(j, m)] = (gradient[index(i)] - base_k[i]) / steps[index(k)];
      }
    }
  }
  for (int k = 0; k < t; ++k) {
    dense::symmetrise(hessians[index(k)], m);
  }
}

void Evaluator::final_hessian(const double *v, const Derivatives &at, double *hessian) {
  const int n = layout_.n;
  const int t = layout_.t;
  std::vector<double> point(state(v, t), state(v, t) + n);
  buffer_.assign(static_cast<std::size_t>(n), 0.0);
  for (int j = 0; j < n; ++j) {
    const double original = point[static_cast<std::size_t>(j)];
    point[static_cast<std::size_t>(j)] = original + increment(original);
    const double step = point[static_cast<std::size_t>(j)] - original;
    call(Role::phi_x, nullptr, point.data(), t, buffer_.data());
    point[static_cast<std::size_t>(j)] = original;
    for (int i = 0; i < n; ++i) {
      hessian[i + offset(j, n)] =
          (buffer_[static_cast<std::size_t>(i)] - at.phi_x[static_cast<std::size_t>(i)]) / step;
    }
  }
  dense::symmetrise(hessian, n);
}

}  // namespace mvt::ipm
