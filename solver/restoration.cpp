/*
 * Wraps a trajectory model so that its dynamics can be met by paying for slack, and supplies the
 * starting point of that wider problem. problem() builds the bounds and first controls, the solver
 * then evaluates through evaluate or evaluate_steps, and original_point brings a result back to
 * the original layout. Dynamics roles go to the wrapped model and have the elastic terms added;
 * cost roles are computed here from the reference point, so the model's own cost is not called.
 * Both evaluation paths share the scratch work_ and the counters.
 */
#include "restoration.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace mvt::ipm {

namespace {

constexpr double rho = 1000.0;  // weight of the elastic variables

}  // namespace

// The model and the problem are held by reference and must outlive this object; the reference
// vector is copied. zeta_ is fixed here from the starting mu and does not follow later changes of
// the barrier parameter.
RestorationModel::RestorationModel(TrajectoryModel &model, const Problem &problem,
                                   const std::vector<double> &reference, double mu)
    : model_(model),
      original_(problem),
      layout_{problem.n, problem.c, problem.t},
      reference_(reference),
      mu_(mu),
      zeta_(std::sqrt(mu)) {}

// Makes the distance relative for large components and leaves it absolute for small ones: a
// reference of 4 gives 0.25, one of 0.5 gives 1. A zero reference divides to infinity, which fmin
// turns into 1.
double RestorationModel::weight(double reference) {
  return std::fmin(1.0, 1.0 / std::fabs(reference));
}

const double *RestorationModel::reference_state(int k) const {
  return reference_.data() + layout_.x(k);
}

Problem RestorationModel::problem(const std::vector<double> &residual) const {
  const int n = original_.n;
  const int c = original_.c;
  const int t = original_.t;
  const int wide = c + 2 * n;
  Problem p;
  p.n = n;
  p.c = wide;
  p.t = t;
  p.initial_state = original_.initial_state;
  p.state_lower = original_.state_lower;
  p.state_upper = original_.state_upper;
  p.alpha = original_.alpha;
  // These defaults, 0 to infinity, remain for the elastic variables; the loop below overwrites
  // only the first c entries of each step with the original bounds.
  p.control_lower.assign(count(wide, t), 0.0);
  p.control_upper.assign(count(wide, t), std::numeric_limits<double>::infinity());
  p.initial_controls.assign(count(wide, t), 0.0);
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < c; ++i) {
      const std::size_t from = count(k, c) + index(i);
      const std::size_t to = count(k, wide) + index(i);
      p.control_lower[to] = original_.control_lower[from];
      p.control_upper[to] = original_.control_upper[from];
      p.initial_controls[to] = reference_[index(layout_.u(k) + i)];
    }
    for (int i = 0; i < n; ++i) {
      // p - n = c with p n = mu / rho... IPOPT's closed form.
      const double r = residual[count(k, n) + index(i)];
      // elastic_n is the positive root of mu/p + mu/n = 2 rho with p = r + n, where the barrier
      // cost of the pair is stationary. The radicand equals (mu^2 + rho^2 r^2) / (4 rho^2), so the
      // root is real for either sign of r, and p and n are both positive when mu > 0. With mu =
      // 1000 and r = 1, half is 0, n about 0.707 and p about 1.707.
      const double half = (mu_ - rho * r) / (2.0 * rho);
      const double elastic_n = half + std::sqrt(half * half + mu_ * r / (2.0 * rho));
      p.initial_controls[count(k, wide) + index(c + i)] = r + elastic_n;
      p.initial_controls[count(k, wide) + index(c + n + i)] = elastic_n;
    }
  }
  return p;
}

// The wider controls shift every later offset, so the entries are copied step by step through both
// layouts and the elastic ones are dropped.
void RestorationModel::original_point(const std::vector<double> &elastic,
                                      std::vector<double> &original) const {
  const int n = original_.n;
  const int c = original_.c;
  const int t = original_.t;
  const Layout wide{n, c + 2 * n, t};
  original.assign(index(layout_.size()), 0.0);
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < c; ++i) {
      original[index(layout_.u(k) + i)] = elastic[index(wide.u(k) + i)];
    }
    for (int i = 0; i < n; ++i) {
      original[index(layout_.x(k + 1) + i)] = elastic[index(wide.x(k + 1) + i)];
    }
  }
}

int RestorationModel::evaluate(Role role, const double *u, const double *x, int k, double *out) {
  const int n = original_.n;
  const int c = original_.c;
  const int wide = c + 2 * n;
  const bool final_cost = role == Role::phi || role == Role::phi_x;
  if (!final_cost && u == nullptr) {
    return 1;  // the solver always passes the controls
  }
  // The final cost has no controls, so no pointer may be formed from u there.
  const double *p = final_cost ? nullptr : u + c;
  const double *q = final_cost ? nullptr : u + c + n;  // the elastic n
  auto forward = [&](Role own, double *into) {
    ++calls_[static_cast<int>(own)];
    ++batches_[static_cast<int>(own)];
    return model_.evaluate(own, u, x, k, into);
  };
  // The final step has no controls either; the offset of step 0 merely keeps the index in range,
  // and phi and phi_x do not read u_ref.
  const double *u_ref = reference_.data() + layout_.u(k < original_.t ? k : 0);
  switch (role) {
    case Role::f: {
      const int code = forward(Role::f, out);
      for (int i = 0; i < n && code == 0; ++i) {
        out[i] += q[i] - p[i];
      }
      return code;
    }
    case Role::f_u: {
      work_.resize(count(n, c));
      const int code = forward(Role::f_u, work_.data());
      for (int i = 0; i < n * wide; ++i) {
        out[i] = 0.0;
      }
      // Storage is column-major with the original controls first, so the model's N x C Jacobian is
      // exactly the leading part of the wide one.
      for (std::size_t i = 0; i < count(n, c); ++i) {
        out[i] = work_[i];
      }
      for (int i = 0; i < n; ++i) {
        out[i + n * (c + i)] = -1.0;
        out[i + n * (c + n + i)] = 1.0;
      }
      return code;
    }
    case Role::f_x:
      return forward(Role::f_x, out);
    case Role::L: {
      double sum = 0.0;
      for (int i = 0; i < n; ++i) {
        sum += rho * (p[i] + q[i]);
      }
      double distance = 0.0;
      for (int i = 0; i < c; ++i) {
        const double d = weight(u_ref[i]) * (u[i] - u_ref[i]);
        distance += d * d;
      }
      // The state of step 0 is given, so it adds no distance and L_x is zero there.
      for (int i = 0; k > 0 && i < n; ++i) {
        const double d = weight(reference_state(k)[i]) * (x[i] - reference_state(k)[i]);
        distance += d * d;
      }
      out[0] = sum + zeta_ / 2.0 * distance;
      return 0;
    }
    case Role::L_u:
      for (int i = 0; i < c; ++i) {
        const double w = weight(u_ref[i]);
        // The weight enters squared because L squares the weighted difference: for a reference of
        // 4 and u = 6, L gains zeta/2 * 0.25 and the gradient is zeta * 0.125.
        out[i] = zeta_ * w * w * (u[i] - u_ref[i]);
      }
      for (int i = c; i < wide; ++i) {
        out[i] = rho;
      }
      return 0;
    case Role::L_x:
      for (int i = 0; i < n; ++i) {
        const double w = k > 0 ? weight(reference_state(k)[i]) : 0.0;
        out[i] = k > 0 ? zeta_ * w * w * (x[i] - reference_state(k)[i]) : 0.0;
      }
      return 0;
    case Role::phi: {
      double distance = 0.0;
      for (int i = 0; i < n; ++i) {
        const double d = weight(reference_state(k)[i]) * (x[i] - reference_state(k)[i]);
        distance += d * d;
      }
      out[0] = zeta_ / 2.0 * distance;
      return 0;
    }
    case Role::phi_x:
      for (int i = 0; i < n; ++i) {
        const double w = weight(reference_state(k)[i]);
        out[i] = zeta_ * w * w * (x[i] - reference_state(k)[i]);
      }
      return 0;
  }
  return 0;
}

int RestorationModel::evaluate_steps(Role role, const Steps &steps, int &failed) {
  if (role != Role::f && role != Role::f_u && role != Role::f_x) {
    return TrajectoryModel::evaluate_steps(role, steps, failed);
  }
  const int n = original_.n;
  const int c = original_.c;
  const int wide = c + 2 * n;
  const int m = steps.count;
  if (steps.u == nullptr || steps.controls != wide) {
    return 1;  // the solver always passes the controls, of the elastic problem
  }
  // The original controls of each step, C x m.
  controls_.resize(count(c, m));
  // The model expects its controls packed C per step, while the solver's are wide apart.
  for (int j = 0; j < m; ++j) {
    std::copy(steps.u + offset(j, wide), steps.u + offset(j, wide) + c,
              controls_.begin() + offset(j, c));
  }
  Steps own = steps;
  own.controls = c;
  own.u = controls_.data();
  // The model's Jacobians have a smaller stride than the wide ones, so they go to scratch first; f
  // and f_x have the same shape in both problems and are written in place.
  if (role == Role::f_u) {
    work_.resize(count(n * c, m));
    own.out = work_.data();
  }
  const int code = model_.evaluate_steps(role, own, failed);
  ++batches_[static_cast<int>(role)];
  calls_[static_cast<int>(role)] += steps_run(model_, own, code, failed);
  // f_x is already complete, since the elastic terms do not depend on the state. After a failure
  // no elastic terms are added.
  if (code != 0 || role == Role::f_x) {
    return code;
  }
  for (int j = 0; j < m; ++j) {
    const double *u = steps.u + offset(j, wide);
    if (role == Role::f) {
      double *out = steps.out + offset(j, n);
      for (int i = 0; i < n; ++i) {
        out[i] += u[c + n + i] - u[c + i];
      }
      continue;
    }
    double *out = steps.out + offset(j, n * wide);
    std::fill(out, out + offset(n, wide), 0.0);
    std::copy(work_.begin() + offset(j, n * c), work_.begin() + offset(j + 1, n * c), out);
    for (int i = 0; i < n; ++i) {
      out[i + n * (c + i)] = -1.0;
      out[i + n * (c + n + i)] = 1.0;
    }
  }
  return 0;
}

}  // namespace mvt::ipm
