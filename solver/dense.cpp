/*
 * Computes products, a Cholesky factorisation and its solves on column-major arrays, writing into
 * the caller's storage and keeping no state between calls. Each product has a loop version and a
 * BLAS version with the same arguments; multiply and multiply_vector choose between them by the
 * count of multiply-adds. Without MVT_IPM_BLAS the same names all lead to the loops, so callers
 * need no conditional code. Dimensions are not checked, and cholesky must have returned true
 * before cholesky_solve reads its factor.
 */
#include "dense.h"

#include <cmath>
#include <cstddef>

#if defined(MVT_IPM_BLAS)
// The Fortran interface of BLAS, with gfortran's hidden lengths of the
// character arguments.
extern "C" {
void dgemm_(const char *transa, const char *transb, const int *m, const int *n, const int *k,
            const double *alpha, const double *a, const int *lda, const double *b, const int *ldb,
            const double *beta, double *c, const int *ldc, std::size_t transa_length,
            std::size_t transb_length);
void dgemv_(const char *trans, const int *m, const int *n, const double *alpha, const double *a,
            const int *lda, const double *x, const int *incx, const double *beta, double *y,
            const int *incy, std::size_t trans_length);
}
#endif

namespace mvt::ipm::dense {

namespace {

// Both indices are widened before the product, so col * ld cannot overflow int. Entry (2, 3) with
// leading dimension 5 lies at 2 + 3 * 5 = 17.
std::ptrdiff_t at(int row, int col, int ld) {
  return static_cast<std::ptrdiff_t>(row) + static_cast<std::ptrdiff_t>(col) * ld;
}

#if defined(MVT_IPM_BLAS)
// Formed in long long, since the product of three ints can overflow int. At the threshold of 128,
// a 5 x 5 x 5 product (125) stays in the loops and a 6 x 5 x 5 one (150) goes to BLAS.
bool large(int a, int b, int c) { return static_cast<long long>(a) * b * c >= blas_threshold; }
#endif

}  // namespace

#if defined(MVT_IPM_BLAS)
bool uses_blas() { return true; }

void multiply_blas(bool transpose_a, bool transpose_b, int m, int n, int k, double alpha,
                   const double *a, int lda, const double *b, int ldb, double beta, double *c,
                   int ldc) {
  const char ta = transpose_a ? 'T' : 'N';
  const char tb = transpose_b ? 'T' : 'N';
  dgemm_(&ta, &tb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc, 1, 1);
}

// dgemv's beta = 0 ignores y, as the loops do.
void multiply_vector_blas(bool transpose_a, int rows, int cols, double alpha, const double *a,
                          const double *x, double beta, double *y) {
  const char trans = transpose_a ? 'T' : 'N';
  const int one = 1;
  // rows is passed as the leading dimension too, so the columns of A must follow each other
  // without gaps.
  dgemv_(&trans, &rows, &cols, &alpha, a, &rows, x, &one, &beta, y, &one, 1);
}

void multiply(bool transpose_a, bool transpose_b, int m, int n, int k, double alpha,
              const double *a, int lda, const double *b, int ldb, double beta, double *c, int ldc) {
  if (large(m, n, k)) {
    multiply_blas(transpose_a, transpose_b, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  } else {
    multiply_loops(transpose_a, transpose_b, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  }
}

void multiply_vector(bool transpose_a, int rows, int cols, double alpha, const double *a,
                     const double *x, double beta, double *y) {
  if (large(rows, cols, 1)) {
    multiply_vector_blas(transpose_a, rows, cols, alpha, a, x, beta, y);
  } else {
    multiply_vector_loops(transpose_a, rows, cols, alpha, a, x, beta, y);
  }
}
#else
bool uses_blas() { return false; }

void multiply_blas(bool transpose_a, bool transpose_b, int m, int n, int k, double alpha,
                   const double *a, int lda, const double *b, int ldb, double beta, double *c,
                   int ldc) {
  multiply_loops(transpose_a, transpose_b, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void multiply_vector_blas(bool transpose_a, int rows, int cols, double alpha, const double *a,
                          const double *x, double beta, double *y) {
  multiply_vector_loops(transpose_a, rows, cols, alpha, a, x, beta, y);
}

void multiply(bool transpose_a, bool transpose_b, int m, int n, int k, double alpha,
              const double *a, int lda, const double *b, int ldb, double beta, double *c, int ldc) {
  multiply_loops(transpose_a, transpose_b, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void multiply_vector(bool transpose_a, int rows, int cols, double alpha, const double *a,
                     const double *x, double beta, double *y) {
  multiply_vector_loops(transpose_a, rows, cols, alpha, a, x, beta, y);
}
#endif

void multiply_loops(bool transpose_a, bool transpose_b, int m, int n, int k, double alpha,
                    const double *a, int lda, const double *b, int ldb, double beta, double *c,
                    int ldc) {
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < m; ++i) {
      double sum = 0.0;
      for (int l = 0; l < k; ++l) {
        const double a_il = transpose_a ? a[at(l, i, lda)] : a[at(i, l, lda)];
        const double b_lj = transpose_b ? b[at(j, l, ldb)] : b[at(l, j, ldb)];
        sum += a_il * b_lj;
      }
      double &out = c[at(i, j, ldc)];
      // With beta zero the old entry is not used, so C may hold NaN on entry; 0 * NaN would
      // otherwise carry it into the result.
      out = beta == 0.0 ? alpha * sum : alpha * sum + beta * out;
    }
  }
}

void multiply_vector_loops(bool transpose_a, int rows, int cols, double alpha, const double *a,
                           const double *x, double beta, double *y) {
  if (transpose_a) {
    multiply_loops(true, false, cols, 1, rows, alpha, a, rows, x, rows, beta, y, cols);
  } else {
    multiply_loops(false, false, rows, 1, cols, alpha, a, rows, x, cols, beta, y, rows);
  }
}

bool cholesky(double *a, int n) {
  for (int j = 0; j < n; ++j) {
    double pivot = a[at(j, j, n)];
    for (int l = 0; l < j; ++l) {
      pivot -= a[at(j, l, n)] * a[at(j, l, n)];
    }
    // A NaN pivot fails the first test and an infinite one the second. By then the columns before
    // j are already overwritten, so a caller that wants to try again with another matrix needs its
    // own copy of A.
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

// Solves each column of B by two triangular sweeps that overwrite it. The diagonal is divided by
// without a test.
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
    // Row i of L^T is column i of L, hence the swapped indices: only the lower triangle is read,
    // as the upper one still holds entries of A. Going upwards, v[l] for l > i is already final.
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
      // Both places get the same double, so the result is exactly symmetric: entries 2 and 4 both
      // become 3.
      const double mean = (a[at(i, j, n)] + a[at(j, i, n)]) / 2;
      a[at(i, j, n)] = mean;
      a[at(j, i, n)] = mean;
    }
  }
}

}  // namespace mvt::ipm::dense
