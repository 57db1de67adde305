#include "evaluation.h"

#include <cmath>
#include <limits>

#include "dense.h"

namespace mvt::ipm {

namespace {

std::size_t count(int a, int b) {
  return static_cast<std::size_t>(a) * static_cast<std::size_t>(b);
}

std::ptrdiff_t offset(int k, int per_step) {
  return static_cast<std::ptrdiff_t>(k) * static_cast<std::ptrdiff_t>(per_step);
}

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

void Evaluator::call(Role role, const double *u, const double *x, int k, double *out) {
  ++calls_[static_cast<int>(role)];
  const int size = result_size(role, layout_.n, layout_.c);
  const int code = model_.evaluate(role, u, x, k, out);
  if (code != 0) {
    throw EvaluationFailure{Failure{role, k, code, false}};
  }
  for (int i = 0; i < size; ++i) {
    if (!std::isfinite(out[i])) {
      throw EvaluationFailure{Failure{role, k, 0, std::isnan(out[i])}};
    }
  }
}

void Evaluator::values(const double *v, Values &out) {
  const int n = layout_.n;
  const int t = layout_.t;
  out.next.resize(count(n, t));
  out.running.resize(static_cast<std::size_t>(t));
  double sum = 0.0;
  for (int k = 0; k < t; ++k) {
    call(Role::f, v + layout_.u(k), state(v, k), k, out.next.data() + offset(k, n));
  }
  for (int k = 0; k < t; ++k) {
    call(Role::L, v + layout_.u(k), state(v, k), k, &out.running[static_cast<std::size_t>(k)]);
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
  for (int k = 0; k < t; ++k) {
    const double *u = v + layout_.u(k);
    const double *x = state(v, k);
    call(Role::L_u, u, x, k, out.l_u.data() + offset(k, c));
    call(Role::f_u, u, x, k, out.f_u.data() + offset(k, n * c));
    if (k > 0) {
      call(Role::L_x, u, x, k, out.l_x.data() + offset(k, n));
      call(Role::f_x, u, x, k, out.f_x.data() + offset(k, n * n));
    }
  }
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

void Evaluator::stage_hessian(const double *v, int k, const Derivatives &at, const double *lambda,
                              double *hessian) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int m = n + c;
  const int directions = k > 0 ? m : c;
  // The point's own gradient, from the derivatives already at hand.
  std::vector<double> base(static_cast<std::size_t>(m), 0.0);
  for (int i = 0; i < c; ++i) {
    base[static_cast<std::size_t>(i)] = at.l_u[static_cast<std::size_t>(offset(k, c) + i)];
  }
  dense::multiply_vector(true, n, c, 1.0, at.f_u.data() + offset(k, n * c), lambda, 1.0,
                         base.data());
  if (k > 0) {
    for (int i = 0; i < n; ++i) {
      base[static_cast<std::size_t>(c) + static_cast<std::size_t>(i)] =
          at.l_x[static_cast<std::size_t>(offset(k, n) + i)];
    }
    dense::multiply_vector(true, n, n, 1.0, at.f_x.data() + offset(k, n * n), lambda, 1.0,
                           base.data() + c);
  }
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
