/*
 * Eliminates the controls of one step after another, from the last to the first, so that only C x
 * C systems are factorised. factorise stores the quadratic part P_k of the cost to go with the
 * Cholesky factors and gains; solve reuses them in a second backward sweep for the linear part
 * p_k, then rolls the states forward from dx_0 = 0. solve therefore needs a factorise that
 * returned true for the same matrices, and may then be repeated with other gradients or residuals.
 */
#include "riccati.h"

#include <algorithm>
#include <cstddef>

#include "dense.h"

namespace mvt::ipm {

namespace {

std::size_t size_of(int a, int b) {
  return static_cast<std::size_t>(a) * static_cast<std::size_t>(b);
}

// Widens before multiplying, so that the product of step and block size may exceed the range of
// int.
std::ptrdiff_t offset(int k, int per_step) {
  return static_cast<std::ptrdiff_t>(k) * static_cast<std::ptrdiff_t>(per_step);
}

}  // namespace

// Clears all the entries as well as sizing them. The last Hessian block is N x N, not m x m: with
// N = 2, C = 1 and T = 3 it starts at 27 and the vector has 31 entries.
void StageSystem::resize(int states, int controls, int steps) {
  n = states;
  c = controls;
  t = steps;
  const int m = states + controls;
  hessian.assign(size_of(steps, m * m) + size_of(states, states), 0.0);
  gradient.assign(size_of(steps, m) + size_of(states, 1), 0.0);
  a.assign(size_of(steps, states * states), 0.0);
  b.assign(size_of(steps, states * controls), 0.0);
  residual.assign(size_of(steps, states), 0.0);
}

double *StageSystem::hessian_of(int k) { return hessian.data() + offset(k, block() * block()); }
double *StageSystem::gradient_of(int k) { return gradient.data() + offset(k, block()); }
double *StageSystem::a_of(int k) { return a.data() + offset(k, n * n); }
double *StageSystem::b_of(int k) { return b.data() + offset(k, n * c); }
double *StageSystem::residual_of(int k) { return residual.data() + offset(k, n); }
const double *StageSystem::hessian_of(int k) const {
  return hessian.data() + offset(k, block() * block());
}
const double *StageSystem::gradient_of(int k) const { return gradient.data() + offset(k, block()); }
const double *StageSystem::a_of(int k) const { return a.data() + offset(k, n * n); }
const double *StageSystem::b_of(int k) const { return b.data() + offset(k, n * c); }
const double *StageSystem::residual_of(int k) const { return residual.data() + offset(k, n); }

// Stops at the first control block, going backwards, that has no Cholesky factor. The factors and
// gains of the earlier steps are then not those of this system, so solve must not follow.
bool Riccati::factorise(const StageSystem &system, double regularisation) {
  const int n = system.n;
  const int c = system.c;
  const int t = system.t;
  const int m = n + c;
  n_ = n;
  c_ = c;
  t_ = t;
  failed_step_ = -1;
  cost_to_go_.resize(size_of(t + 1, n * n));
  factor_.resize(size_of(t, c * c));
  gain_.resize(size_of(t, c * n));
  // Scratch: the regularised block (m x m), P A (N x N), P B (N x C).
  scratch_.resize(size_of(m, m) + size_of(n, n) + size_of(n, c));
  double *block = scratch_.data();
  double *pa = block + offset(m, m);
  double *pb = pa + offset(n, n);

  double *p_last = cost_to_go_.data() + offset(t, n * n);
  const double *h_last = system.hessian_of(t);
  for (int i = 0; i < n * n; ++i) {
    p_last[i] = h_last[i];
  }
  for (int i = 0; i < n; ++i) {
    p_last[i + i * n] += regularisation;
  }
  for (int k = t - 1; k >= 0; --k) {
    const double *h = system.hessian_of(k);
    for (int i = 0; i < m * m; ++i) {
      block[i] = h[i];
    }
    // The shift goes on states as well as controls, so the state part reaches the earlier control
    // blocks through P_k.
    for (int i = 0; i < m; ++i) {
      block[i + i * m] += regularisation;
    }
    const double *p = cost_to_go_.data() + offset(k + 1, n * n);
    const double *a = system.a_of(k);
    const double *b = system.b_of(k);
    dense::multiply(false, false, n, n, n, 1.0, p, n, a, n, 0.0, pa, n);
    dense::multiply(false, false, n, c, n, 1.0, p, n, b, n, 0.0, pb, n);
    // The block becomes [Huu Hux; Hxu Hxx] of the cost to go.
    double *huu = block;
    // These are views into the one m x m block, hence the leading dimension m in the products. The
    // Hxu part below huu is not updated, and nothing reads it.
    double *hux = block + offset(c, m);      // rows 0..C-1, columns C..m-1
    double *hxx = block + c + offset(c, m);  // rows C..m-1, columns C..m-1
    dense::multiply(true, false, c, c, n, 1.0, b, n, pb, n, 1.0, huu, m);
    dense::multiply(true, false, c, n, n, 1.0, b, n, pa, n, 1.0, hux, m);
    dense::multiply(true, false, n, n, n, 1.0, a, n, pa, n, 1.0, hxx, m);
    double *factor = factor_.data() + offset(k, c * c);
    for (int j = 0; j < c; ++j) {
      for (int i = 0; i < c; ++i) {
        factor[i + j * c] = huu[i + j * m];
      }
    }
    // Works on a copy, since the factor must outlast the scratch block for use in solve.
    dense::symmetrise(factor, c);
    if (!dense::cholesky(factor, c)) {
      failed_step_ = k;
      return false;
    }
    double *gain = gain_.data() + offset(k, c * n);
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < c; ++i) {
        gain[i + j * c] = -hux[i + j * m];
      }
    }
    // Solves in place, turning -Hux into the gain K = -Huu^{-1} Hux.
    dense::cholesky_solve(factor, c, gain, n);
    // P_k = Hxx + Hux' K.
    double *p_k = cost_to_go_.data() + offset(k, n * n);
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        p_k[i + j * n] = hxx[i + j * m];
      }
    }
    // The minimum over the controls lowers the state cost. With N = C = 1, A = B = 1, H_k the
    // identity, P_{k+1} = 1 and no regularisation, Huu = 2, Hux = 1 and Hxx = 2, so K = -0.5 and
    // P_k = 1.5.
    dense::multiply(true, false, n, n, c, 1.0, hux, m, gain, c, 1.0, p_k, n);
    // Keeps the asymmetry of rounding from being carried into the earlier steps.
    dense::symmetrise(p_k, n);
  }
  return true;
}

void Riccati::solve(const StageSystem &system, StageStep &step) {
  const int n = n_;
  const int c = c_;
  const int t = t_;
  const int m = n + c;
  linear_.resize(size_of(t + 1, n));
  feedforward_.resize(size_of(t, c));
  // The scratch is shared with factorise, whose contents are no longer needed; n + c entries are
  // used here.
  scratch_.resize(size_of(m, m) + size_of(n, n) + size_of(n, c));
  double *shifted = scratch_.data();  // p_{k+1} + P_{k+1} c_k
  double *hu = shifted + n;

  double *p_last = linear_.data() + offset(t, n);
  const double *g_last = system.gradient_of(t);
  for (int i = 0; i < n; ++i) {
    p_last[i] = g_last[i];
  }
  for (int k = t - 1; k >= 0; --k) {
    const double *p_next = cost_to_go_.data() + offset(k + 1, n * n);
    const double *lin_next = linear_.data() + offset(k + 1, n);
    for (int i = 0; i < n; ++i) {
      shifted[i] = lin_next[i];
    }
    // The residual moves the next state even when dx and du are zero, so its effect on the
    // gradient of the cost to go is added first.
    dense::multiply_vector(false, n, n, 1.0, p_next, system.residual_of(k), 1.0, shifted);
    const double *g = system.gradient_of(k);
    for (int i = 0; i < c; ++i) {
      hu[i] = g[i];
    }
    dense::multiply_vector(true, n, c, 1.0, system.b_of(k), shifted, 1.0, hu);
    double *lin = linear_.data() + offset(k, n);
    for (int i = 0; i < n; ++i) {
      lin[i] = g[c + i];
    }
    dense::multiply_vector(true, n, n, 1.0, system.a_of(k), shifted, 1.0, lin);
    double *ff = feedforward_.data() + offset(k, c);
    for (int i = 0; i < c; ++i) {
      ff[i] = -hu[i];
    }
    dense::cholesky_solve(factor_.data() + offset(k, c * c), c, ff, 1);
    // p_k = hx + K' hu.
    dense::multiply_vector(true, c, n, 1.0, gain_.data() + offset(k, c * n), hu, 1.0, lin);
  }

  // Every entry is written below but dx_0, which is 0.
  step.du.resize(size_of(c, t));
  step.dx.resize(size_of(n, t + 1));
  step.lambda.resize(size_of(n, t));
  // Needed because resize keeps old values when step is reused.
  std::fill(step.dx.begin(), step.dx.begin() + n, 0.0);
  for (int k = 0; k < t; ++k) {
    const double *dx = step.dx.data() + offset(k, n);
    double *du = step.du.data() + offset(k, c);
    const double *ff = feedforward_.data() + offset(k, c);
    for (int i = 0; i < c; ++i) {
      du[i] = ff[i];
    }
    // The order matters: du needs dx_k, the next state needs du, and lambda needs the finished
    // next state. Continuing the scalar example with c_k = 1 and zero gradients, du = -0.5 and
    // dx_{k+1} = 0.5.
    dense::multiply_vector(false, c, n, 1.0, gain_.data() + offset(k, c * n), dx, 1.0, du);
    double *next = step.dx.data() + offset(k + 1, n);
    const double *res = system.residual_of(k);
    for (int i = 0; i < n; ++i) {
      next[i] = res[i];
    }
    dense::multiply_vector(false, n, n, 1.0, system.a_of(k), dx, 1.0, next);
    dense::multiply_vector(false, n, c, 1.0, system.b_of(k), du, 1.0, next);
    // lambda_{k+1} is the gradient p_{k+1} + P_{k+1} dx_{k+1} of the cost to go, so no further
    // system is solved for the multipliers.
    double *lambda = step.lambda.data() + offset(k, n);
    const double *lin_next = linear_.data() + offset(k + 1, n);
    for (int i = 0; i < n; ++i) {
      lambda[i] = lin_next[i];
    }
    dense::multiply_vector(false, n, n, 1.0, cost_to_go_.data() + offset(k + 1, n * n), next, 1.0,
                           lambda);
  }
}

}  // namespace mvt::ipm
