// Where the unknowns lie in the flat vector of the method, and the one
// copy between it and the (u, x) arrays of the problem: the controls u_k
// at C k, then the states x_k of steps 1..T at C T + N (k - 1).  u is
// C x T and x N x (T+1), column-major, as in Problem; x_0 is given, not
// an unknown.
#ifndef MVT_IPM_LAYOUT_H
#define MVT_IPM_LAYOUT_H

#include <cstddef>

namespace mvt::ipm {

// The sizes and offsets of the arrays, as std::size_t and std::ptrdiff_t.
inline std::size_t index(std::ptrdiff_t i) { return static_cast<std::size_t>(i); }
inline std::size_t count(int a, int b) {
  return static_cast<std::size_t>(a) * static_cast<std::size_t>(b);
}
inline std::ptrdiff_t offset(int k, int per_step) {
  return static_cast<std::ptrdiff_t>(k) * static_cast<std::ptrdiff_t>(per_step);
}

struct Layout {
  int n = 0;
  int c = 0;
  int t = 0;
  std::ptrdiff_t u(int k) const { return static_cast<std::ptrdiff_t>(k) * c; }
  std::ptrdiff_t x(int k) const {
    return static_cast<std::ptrdiff_t>(t) * c + static_cast<std::ptrdiff_t>(k - 1) * n;
  }
  int size() const { return t * (n + c); }

  // Into v: the controls from u (when not null) and the states of steps
  // 1..T from x (when not null; its column 0 is not read).
  void scatter(const double *u, const double *x, double *v) const {
    for (int k = 0; k < t; ++k) {
      for (int i = 0; u != nullptr && i < c; ++i) {
        v[this->u(k) + i] = u[offset(k, c) + i];
      }
      for (int i = 0; x != nullptr && i < n; ++i) {
        v[this->x(k + 1) + i] = x[offset(k + 1, n) + i];
      }
    }
  }

  // Out of v: u (when not null) and the columns 1..T of x; column 0 of x
  // is x0, or left as it is when x0 is null.
  void gather(const double *v, const double *x0, double *u, double *x) const {
    for (int i = 0; x0 != nullptr && i < n; ++i) {
      x[i] = x0[i];
    }
    for (int k = 0; k < t; ++k) {
      for (int i = 0; u != nullptr && i < c; ++i) {
        u[offset(k, c) + i] = v[this->u(k) + i];
      }
      for (int i = 0; i < n; ++i) {
        x[offset(k + 1, n) + i] = v[this->x(k + 1) + i];
      }
    }
  }
};

}  // namespace mvt::ipm

#endif
