/*
 * Builds the Newton system of the barrier problem in blocks per time step, factorises it by a
 * Riccati recursion and turns its solution into steps of the unknowns and multipliers. The calls
 * build on each other: assemble fills system_, factorise finds a shift delta_w_ with which the
 * recursion succeeds, and directions solves and keeps the result in step_. correction solves again
 * with another residual on the same factorisation. update_stage_bfgs feeds the Hessian blocks that
 * assemble copies when it does not use differences.
 */
#include "newton_step.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dense.h"

namespace mvt::ipm {

namespace {

// The inertia correction, Algorithm IC of Waechter and Biegler 2006 (on
// delta_w only: the Riccati recursion needs no delta_c).  IPOPT's
// first_hessian_perturbation, min_hessian_perturbation, perturb_dec_fact,
// perturb_inc_fact and perturb_inc_fact_first; the largest, delta_w_most,
// is 1e40 where IPOPT's max_hessian_perturbation is 1e20: a value chosen
// for this solver, which sets how far the regularisation climbs (by
// factors of 8) before the solve gives up on a step.
constexpr double delta_w_first = 1e-4;
constexpr double delta_w_least = 1e-20;
constexpr double delta_w_most = 1e40;
constexpr double kappa_w_minus = 1.0 / 3.0;
constexpr double kappa_w_plus = 8.0;
constexpr double kappa_w_plus_first = 100.0;

}  // namespace

// Needs it.values and it.derivatives to belong to it.v, since they are used here without a check.
// hessian_sweeps rises by one per call, in the differences mode only.
void NewtonStep::assemble(const Unknowns &space, const Iterate &it, double mu, HessianMode hessian,
                          Evaluator &evaluator, const StageBfgs &bfgs, long long &hessian_sweeps) {
  const int n = space.problem.n;
  const int c = space.problem.c;
  const int t = space.problem.t;
  const int m = n + c;
  const Layout &layout = space.layout;
  const Derivatives &d = it.derivatives;
  system_.resize(n, c, t);
  const bool differences = hessian == HessianMode::differences;
  if (differences) {
    // The evaluator writes straight into the system's own blocks, so these pointers are taken
    // after resize has set the storage.
    std::vector<double *> blocks(index(t));
    for (int k = 0; k < t; ++k) {
      blocks[index(k)] = system_.hessian_of(k);
    }
    evaluator.hessians(it.v.data(), d, it.lambda.data(), blocks);
  }
  for (int k = 0; k < t; ++k) {
    double *h = system_.hessian_of(k);
    if (!differences) {
      std::copy(bfgs.block(k), bfgs.block(k) + offset(m, m), h);
    }
    std::copy(d.f_x.begin() + offset(k, n * n), d.f_x.begin() + offset(k + 1, n * n),
              system_.a_of(k));
    std::copy(d.f_u.begin() + offset(k, n * c), d.f_u.begin() + offset(k + 1, n * c),
              system_.b_of(k));
  }
  double *h_last = system_.hessian_of(t);
  if (differences) {
    evaluator.final_hessian(it.v.data(), d, h_last);
    ++hessian_sweeps;
  } else {
    std::copy(bfgs.block(t), bfgs.block(t) + offset(n, n), h_last);
  }
  // Sigma = z_L / s_L + z_U / s_U on the diagonal.
  auto sigma = [&](std::ptrdiff_t at) {
    const std::size_t i = index(at);
    double value = 0.0;
    if (space.has_lower(i)) {
      value += it.z_lower[i] / space.slack_lower(it.v, i);
    }
    if (space.has_upper(i)) {
      value += it.z_upper[i] / space.slack_upper(it.v, i);
    }
    // rho is the curvature that goes with the term rho (v - b) in the gradient below. With only a
    // lower bound, z_L = 0.5, s_L = 0.25 and rho = 0, the entry is 2.
    return value + space.rho[i];
  };
  // The fixed variables' equality rows, eliminated: y + rho (v - b).
  std::vector<double> g = barrier_gradient(space, it, mu);
  for (std::size_t i = 0; i < index(space.size); ++i) {
    if (space.fixed[i] != 0) {
      g[i] += it.y_fixed[i] + space.rho[i] * (it.v[i] - space.original_lower[i]);
    }
  }
  for (int k = 0; k < t; ++k) {
    double *h = system_.hessian_of(k);
    double *gk = system_.gradient_of(k);
    for (int i = 0; i < c; ++i) {
      h[i + i * m] += sigma(layout.u(k) + i);
      gk[i] = g[index(layout.u(k) + i)];
    }
    // x_0 is given, so block 0 has no state rows to fill; layout.x(0) would point n entries before
    // the first state.
    for (int i = 0; k > 0 && i < n; ++i) {
      h[(c + i) + (c + i) * m] += sigma(layout.x(k) + i);
      gk[c + i] = g[index(layout.x(k) + i)];
    }
  }
  for (int i = 0; i < n; ++i) {
    h_last[i + i * n] += sigma(layout.x(t) + i);
    system_.gradient_of(t)[i] = g[index(layout.x(t) + i)];
  }
  // Qualified because the member function residual() hides the free function of that name.
  system_.residual = mvt::ipm::residual(space, it.v, it.values);
}

// Tries no shift first, then growing ones. Until a shift has once succeeded the tries are 1e-4,
// 1e-2, 1 and so on; afterwards they start from a third of the last successful one and grow by 8,
// so 0.03 gives 0.01, 0.08, 0.64. last_delta_w_ changes only when a shift succeeds, so the growth
// factor stays the same within a call. False means that no shift tried up to delta_w_most worked.
bool NewtonStep::factorise() {
  factorised_ = true;
  delta_w_ = 0.0;
  if (riccati_.factorise(system_, 0.0)) {
    return true;
  }
  delta_w_ = last_delta_w_ == 0.0 ? delta_w_first
                                  : std::fmax(delta_w_least, kappa_w_minus * last_delta_w_);
  while (delta_w_ <= delta_w_most) {
    if (riccati_.factorise(system_, delta_w_)) {
      last_delta_w_ = delta_w_;
      return true;
    }
    delta_w_ *= last_delta_w_ == 0.0 ? kappa_w_plus_first : kappa_w_plus;
  }
  return false;
}

// True when the unshifted system cannot be factorised. This runs the same riccati_ as factorise
// but leaves delta_w_ alone, so call factorise again before directions or correction.
bool NewtonStep::indefinite() { return !riccati_.factorise(system_, 0.0); }

// The bound multipliers' steps dz = mu / s - z - (z / s) ds, Waechter and
// Biegler 2006 (the elimination of section 2.2, on both sides).
void NewtonStep::directions(const Unknowns &space, const Iterate &it, double mu,
                            Direction &direction) {
  riccati_.solve(system_, step_);
  direction.dv.assign(index(space.size), 0.0);
  space.layout.scatter(step_.du.data(), step_.dx.data(), direction.dv.data());
  direction.dlambda.resize(it.lambda.size());
  for (std::size_t i = 0; i < direction.dlambda.size(); ++i) {
    // The recursion yields the new costates themselves, so the old ones are subtracted to get a
    // step.
    direction.dlambda[i] = step_.lambda[i] - it.lambda[i];
  }
  direction.dz_lower.assign(index(space.size), 0.0);
  direction.dz_upper.assign(index(space.size), 0.0);
  fixed_multiplier_steps(space, it, mu, direction);
  const std::vector<double> &dv = direction.dv;
  for (std::size_t i = 0; i < index(space.size); ++i) {
    if (space.has_lower(i)) {
      const double s = space.slack_lower(it.v, i);
      // With mu = 0.1, s = 0.5, z = 0.4 and dv = -0.1 this is 0.2 - 0.4 + 0.08 = -0.12.
      direction.dz_lower[i] = mu / s - it.z_lower[i] - it.z_lower[i] / s * dv[i];
    }
    if (space.has_upper(i)) {
      const double s = space.slack_upper(it.v, i);
      // The last sign is opposite to the lower side's, because the upper slack shrinks when v
      // grows.
      direction.dz_upper[i] = mu / s - it.z_upper[i] + it.z_upper[i] / s * dv[i];
    }
  }
}

// The new multipliers of the fixed variables' equalities are
// y + rho (v + dv - b); that form would multiply the rounding of v + dv by
// rho, so they come instead from the rows of the Newton system that they
// balance: (H + delta_w I) w + g + the costates' terms + y_new = 0.
void NewtonStep::fixed_multiplier_steps(const Unknowns &space, const Iterate &it, double mu,
                                        Direction &direction) const {
  const int n = space.problem.n;
  const int c = space.problem.c;
  const int t = space.problem.t;
  const int m = n + c;
  const Layout &layout = space.layout;
  std::vector<double> &dy_fixed = direction.dy_fixed;
  dy_fixed.assign(index(space.size), 0.0);
  // Computed afresh, because the gradient in system_ already contains y + rho (v - b) for the
  // fixed variables.
  const std::vector<double> g = barrier_gradient(space, it, mu);
  std::vector<double> w(index(m));
  // Row `row` of block k (size rows), at flat index at, with the
  // costates' term extra.
  auto balance = [&](const double *h, int size, int row, std::ptrdiff_t at, double extra) {
    double sum = 0.0;
    for (int j = 0; j < size; ++j) {
      sum += h[row + offset(j, size)] * w[index(j)];
    }
    const std::size_t i = index(at);
    // h holds the rho added by assemble but not delta_w_, which was only passed to the
    // factorisation; both are corrected here so that the row is that of H + delta_w I.
    sum += (delta_w_ - space.rho[i]) * w[index(row)] + g[i] + extra;
    dy_fixed[i] = -sum - it.y_fixed[i];
  };
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < c; ++i) {
      w[index(i)] = step_.du[index(offset(k, c) + i)];
    }
    for (int i = 0; i < n; ++i) {
      w[index(c + i)] = k == 0 ? 0.0 : step_.dx[index(offset(k, n) + i)];
    }
    const double *h = system_.hessian_of(k);
    const double *next = step_.lambda.data() + offset(k, n);
    for (int i = 0; i < c; ++i) {
      if (space.fixed[index(layout.u(k) + i)] != 0) {
        double extra = 0.0;
        for (int r = 0; r < n; ++r) {
          extra += system_.b_of(k)[r + offset(i, n)] * next[r];
        }
        balance(h, m, i, layout.u(k) + i, extra);
      }
    }
    for (int i = 0; k > 0 && i < n; ++i) {
      if (space.fixed[index(layout.x(k) + i)] != 0) {
        // x_k enters the dynamics of step k - 1 with coefficient -1 and those of step k through
        // A_k, hence the two costate terms.
        double extra = -step_.lambda[index(offset(k - 1, n) + i)];
        for (int r = 0; r < n; ++r) {
          extra += system_.a_of(k)[r + offset(i, n)] * next[r];
        }
        balance(h, m, c + i, layout.x(k) + i, extra);
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    w[index(i)] = step_.dx[index(offset(t, n) + i)];
  }
  // The last state has no dynamics after it, so only the costate of step t - 1 remains.
  for (int i = 0; i < n; ++i) {
    if (space.fixed[index(layout.x(t) + i)] != 0) {
      balance(system_.hessian_of(t), n, i, layout.x(t) + i,
              -step_.lambda[index(offset(t - 1, n) + i)]);
    }
  }
}

// Needs a factorisation that succeeded. Only the residual is replaced, and the old one is put back
// after the solve; the result goes to a local StageStep so that step_ keeps the step of
// directions.
void NewtonStep::correction(const Unknowns &space, const std::vector<double> &residual,
                            std::vector<double> &dv) {
  const std::vector<double> saved = system_.residual;
  system_.residual = residual;
  StageStep soc;
  riccati_.solve(system_, soc);
  system_.residual = saved;
  dv.assign(index(space.size), 0.0);
  space.layout.scatter(soc.du.data(), soc.dx.data(), dv.data());
}

// Expects it to hold the new point with its derivatives, and v_old and old the point before. Both
// gradients use the same costates it.lambda, so y measures the change of the point alone. The term
// of x_k in the costate of step k - 1 is constant and would cancel, so gradient can do without it.
void update_stage_bfgs(StageBfgs &bfgs, const Unknowns &space, const Iterate &it,
                       const std::vector<double> &v_old, const Derivatives &old) {
  const int n = space.problem.n;
  const int c = space.problem.c;
  const int t = space.problem.t;
  const int m = n + c;
  const Layout &layout = space.layout;
  std::vector<double> s(index(m));
  std::vector<double> y(index(m));
  auto gradient = [&](const Derivatives &d, int k, double *out) {
    const double *lambda = it.lambda.data() + offset(k, n);
    for (int i = 0; i < c; ++i) {
      out[i] = d.l_u[index(offset(k, c) + i)];
    }
    dense::multiply_vector(true, n, c, 1.0, d.f_u.data() + offset(k, n * c), lambda, 1.0, out);
    for (int i = 0; i < n; ++i) {
      out[c + i] = d.l_x[index(offset(k, n) + i)];
    }
    dense::multiply_vector(true, n, n, 1.0, d.f_x.data() + offset(k, n * n), lambda, 1.0, out + c);
  };
  std::vector<double> before(index(m));
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < c; ++i) {
      s[index(i)] = it.v[index(layout.u(k) + i)] - v_old[index(layout.u(k) + i)];
    }
    for (int i = 0; i < n; ++i) {
      s[index(c + i)] = k == 0 ? 0.0 : it.v[index(layout.x(k) + i)] - v_old[index(layout.x(k) + i)];
    }
    gradient(it.derivatives, k, y.data());
    gradient(old, k, before.data());
    for (int i = 0; i < m; ++i) {
      y[index(i)] -= before[index(i)];
    }
    bfgs.update(k, s.data(), y.data());
  }
  // The final block depends on x_T alone, so only the first n entries of s and y are set.
  for (int i = 0; i < n; ++i) {
    s[index(i)] = it.v[index(layout.x(t) + i)] - v_old[index(layout.x(t) + i)];
    y[index(i)] = it.derivatives.phi_x[index(i)] - old.phi_x[index(i)];
  }
  bfgs.update(t, s.data(), y.data());
}

}  // namespace mvt::ipm
