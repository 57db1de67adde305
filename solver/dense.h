// Small dense column-major matrices of the stage blocks, (N+C) at most on a
// side: products, a Cholesky factorisation that tells whether a matrix is
// positive definite, and its solves.
//
// Where the build has BLAS (MVT_IPM_BLAS), the products of at least
// blas_threshold multiply-adds run through the process's dgemm and dgemv
// (libblas.so.3, the one the host process has loaded); smaller ones, and
// every product of a build without BLAS, run the loops below, which are
// compiled without contraction into fused multiply-adds.  BLAS kernels
// may fuse and sum in another order: their results differ from the
// loops' in the last bits, and between BLAS implementations.
#ifndef MVT_IPM_DENSE_H
#define MVT_IPM_DENSE_H

namespace mvt::ipm::dense {

// The multiply-adds (m n k of a product, rows cols of a matrix-vector
// product) from which BLAS is used; measured with bench/kernels (reference
// BLAS and OpenBLAS on one core).
constexpr long long blas_threshold = 128;

// Whether products of blas_threshold multiply-adds and more run in BLAS.
bool uses_blas();

// C (m x n) = alpha op(A) op(B) + beta C, op(X) = X or its transpose; lda,
// ldb and ldc are the leading dimensions of the stored matrices.
void multiply(bool transpose_a, bool transpose_b, int m, int n, int k, double alpha,
              const double *a, int lda, const double *b, int ldb, double beta, double *c, int ldc);

// y (m) = alpha op(A) x + beta y, A stored m x n (or n x m when transposed).
void multiply_vector(bool transpose_a, int rows, int cols, double alpha, const double *a,
                     const double *x, double beta, double *y);

// The same products by the loops alone, and by BLAS alone (the loops in a
// build without it), whatever their size: the benchmark and the tests
// compare them.
void multiply_loops(bool transpose_a, bool transpose_b, int m, int n, int k, double alpha,
                    const double *a, int lda, const double *b, int ldb, double beta, double *c,
                    int ldc);
void multiply_vector_loops(bool transpose_a, int rows, int cols, double alpha, const double *a,
                           const double *x, double beta, double *y);
void multiply_blas(bool transpose_a, bool transpose_b, int m, int n, int k, double alpha,
                   const double *a, int lda, const double *b, int ldb, double beta, double *c,
                   int ldc);
void multiply_vector_blas(bool transpose_a, int rows, int cols, double alpha, const double *a,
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
