/*
 * Keeps one dense Hessian approximation per step and one for the final state, each changed only by
 * its own pairs of step and gradient change. reset() must come first, as it sets the sizes and the
 * identities that update() builds on.
 */
#include "stage_bfgs.h"

#include <cmath>
#include <cstddef>

#include "dense.h"

namespace mvt::ipm {

namespace {

std::ptrdiff_t offset(int k, int per_step) {
  return static_cast<std::ptrdiff_t>(k) * static_cast<std::ptrdiff_t>(per_step);
}

double dot(const double *a, const double *b, int size) {
  double sum = 0.0;
  for (int i = 0; i < size; ++i) {
    sum += a[i] * b[i];
  }
  return sum;
}

}  // namespace

void StageBfgs::reset(int states, int controls, int steps) {
  n_ = states;
  c_ = controls;
  t_ = steps;
  const int m = states + controls;
  blocks_.assign(static_cast<std::size_t>(offset(steps, m * m) + offset(states, states)), 0.0);
  for (int k = 0; k <= steps; ++k) {
    const int size = k == steps ? states : m;
    double *b = blocks_.data() + offset(k, m * m);
    for (int i = 0; i < size; ++i) {
      b[i + i * size] = 1.0;
    }
  }
  updated_.assign(static_cast<std::size_t>(steps) + 1, false);
}

const double *StageBfgs::block(int k) const {
  const int m = n_ + c_;
  return blocks_.data() + offset(k, m * m);
}

void StageBfgs::update(int k, const double *s, const double *y) {
  const int m = n_ + c_;
  const int size = k == t_ ? n_ : m;
  double *b = blocks_.data() + offset(k, m * m);
  const double ss = dot(s, s, size);
  // Written as a negation so that a NaN is turned away along with a zero step.
  if (!(ss > 0.0)) {
    return;
  }
  double sy = dot(s, y, size);
  // The block is still the identity here, so this sets its size to the observed curvature. The
  // chance passes with the first nonzero step, even when s'y is not positive.
  if (!updated_[static_cast<std::size_t>(k)] && sy > 0.0) {
    const double scale = dot(y, y, size) / sy;
    for (int i = 0; i < size * size; ++i) {
      b[i] *= scale;
    }
  }
  updated_[static_cast<std::size_t>(k)] = true;
  work_.assign(2 * static_cast<std::size_t>(size), 0.0);
  double *bs = work_.data();
  double *r = bs + size;
  dense::multiply_vector(false, size, size, 1.0, b, s, 0.0, bs);
  const double sbs = dot(s, bs, size);
  if (!(sbs > 0.0)) {
    return;
  }
  // Powell's damping: r = theta y + (1 - theta) B s keeps s'r >= 0.2 s'Bs.
  const double theta = sy >= 0.2 * sbs ? 1.0 : 0.8 * sbs / (sbs - sy);
  // For B = 1, s = 1 and y = -1, theta is 0.8 / 2 = 0.4 and r = 0.2, so B becomes 0.2; with y
  // undamped it would become -1.
  for (int i = 0; i < size; ++i) {
    r[i] = theta * y[i] + (1.0 - theta) * bs[i];
  }
  sy = dot(s, r, size);
  for (int j = 0; j < size; ++j) {
    for (int i = 0; i < size; ++i) {
      b[i + j * size] += r[i] * r[j] / sy - bs[i] * bs[j] / sbs;
    }
  }
  dense::symmetrise(b, size);
}

}  // namespace mvt::ipm
