/*
 * Multiplies, factorises and solves small column-major matrices with plain loops, addressed
 * through one index helper and without allocating memory. The factor that cholesky writes into the
 * lower triangle is what cholesky_solve reads, so a solve must follow a factorisation that
 * returned true. multiply_vector is multiply with a one-column operand, and symmetrise averages
 * mirrored entries in place.
 */
#include "dense.h"

#include <cmath>
#include <cstddef>

namespace mvt::ipm::dense {

namespace {

// The column is widened before it is multiplied, so the product is not formed in int. With ld = 3,
// row 1 of column 2 is at 1 + 2 * 3 = 7.
std::ptrdiff_t at(int row, int col, int ld) {
  return static_cast<std::ptrdiff_t>(row) + static_cast<std::ptrdiff_t>(col) * ld;
}

}  // namespace

void multiply(bool transpose_a, bool transpose_b, int m, int n, int k, double alpha,
              const double *a, int lda, const double *b, int ldb, double beta, double *c, int ldc) {
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < m; ++i) {
      double sum = 0.0;
      for (int l = 0; l < k; ++l) {
        const double a_il = transpose_a ? a[at(l, i, lda)] : a[at(i, l, lda)];
        const double b_lj = transpose_b ? b[at(j, l, ldb)] : b[at(l, j, ldb)];
        sum += a_il * b_lj;
      }
      double &out = c[at(i, j, ldc)];
      // A beta of 0 overwrites C without reading it, so C may hold uninitialised or NaN entries
      // then.
      out = beta == 0.0 ? alpha * sum : alpha * sum + beta * out;
    }
  }
}

void multiply_vector(bool transpose_a, int rows, int cols, double alpha, const double *a,
                     const double *x, double beta, double *y) {
  if (transpose_a) {
    multiply(true, false, cols, 1, rows, alpha, a, rows, x, rows, beta, y, cols);
  } else {
    multiply(false, false, rows, 1, cols, alpha, a, rows, x, cols, beta, y, rows);
  }
}

bool cholesky(double *a, int n) {
  for (int j = 0; j < n; ++j) {
    double pivot = a[at(j, j, n)];
    for (int l = 0; l < j; ++l) {
      pivot -= a[at(j, l, n)] * a[at(j, l, n)];
    }
    // The negated comparison also catches a NaN pivot; on false, the columns before j have already
    // been overwritten.
    if (!(pivot > 0.0) || !std::isfinite(pivot)) {
      return false;
    }
    const double root = std::sqrt(pivot);
    a[at(j, j, n)] = root;
    for (int i = j + 1; i < n; ++i) {
      double value = a[at(i, j, n)];
      for (int l = 0; l < j; ++l) {
        value -= a[at(i, l, n)] * a[at(j, l, n)];
      }
      a[at(i, j, n)] = value / root;
    }
  }
  return true;
}

void cholesky_solve(const double *factor, int n, double *b, int columns) {
  for (int c = 0; c < columns; ++c) {
    double *v = b + static_cast<std::ptrdiff_t>(c) * n;
    for (int i = 0; i < n; ++i) {  // L y = b
      double value = v[i];
      for (int l = 0; l < i; ++l) {
        value -= factor[at(i, l, n)] * v[l];
      }
      v[i] = value / factor[at(i, i, n)];
    }
    for (int i = n - 1; i >= 0; --i) {  // L^T x = y
      double value = v[i];
      for (int l = i + 1; l < n; ++l) {
        value -= factor[at(l, i, n)] * v[l];
      }
      v[i] = value / factor[at(i, i, n)];
    }
  }
}

void symmetrise(double *a, int n) {
  for (int j = 0; j < n; ++j) {
    for (int i = j + 1; i < n; ++i) {
      const double mean = (a[at(i, j, n)] + a[at(j, i, n)]) / 2;
      a[at(i, j, n)] = mean;
      a[at(j, i, n)] = mean;
    }
  }
}

}  // namespace mvt::ipm::dense
