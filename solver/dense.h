// Small dense column-major matrices of the stage blocks, (N+C) at most on a
// side: products, a Cholesky factorisation that tells whether a matrix is
// positive definite, and its solves.
#ifndef MVT_IPM_DENSE_H
#define MVT_IPM_DENSE_H

namespace mvt::ipm::dense {

// C (m x n) = alpha op(A) op(B) + beta C, op(X) = X or its transpose; lda,
// ldb and ldc are the leading dimensions of the stored matrices.
void multiply(bool transpose_a, bool transpose_b, int m, int n, int k, double alpha,
              const double *a, int lda, const double *b, int ldb, double beta, double *c, int ldc);

// y (m) = alpha op(A) x + beta y, A stored m x n (or n x m when transposed).
void multiply_vector(bool transpose_a, int rows, int cols, double alpha, const double *a,
                     const double *x, double beta, double *y);

// In place, the lower triangle L with A = L L^T (the upper triangle is left
// as it was).  False when a pivot is not positive and finite: A is not
// positive definite.
bool cholesky(double *a, int n);

// B (n x columns) = A^{-1} B with the factor of cholesky.
void cholesky_solve(const double *factor, int n, double *b, int columns);

// A = (A + A^T) / 2.
void symmetrise(double *a, int n);

}  // namespace mvt::ipm::dense

#endif
