// The dense products of the interior point's Riccati recursion, by the
// solver's own loops and by BLAS (dense.h), at the shapes the recursion
// takes: P A and A' (P A), N x N by N x N; B' (P A), C x N by N x N; and
// the matrix-vector products of the solve.  Its figures set
// dense::blas_threshold.  The program links libblas.so.3: run it once as it
// is (the BLAS the system selects) and once with LD_LIBRARY_PATH naming a
// folder with another libblas.so.3 (OpenBLAS) to compare implementations;
// OPENBLAS_NUM_THREADS=1 keeps OpenBLAS on one core.
//
//   mvt_kernels_bench [Google Benchmark options]
//
// Counter flops: 2 m n k per second.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "dense.h"

namespace {

using mvt::ipm::dense::multiply_blas;
using mvt::ipm::dense::multiply_loops;
using mvt::ipm::dense::multiply_vector_blas;
using mvt::ipm::dense::multiply_vector_loops;

std::vector<double> filled(int rows, int cols, double seed) {
  std::vector<double> v(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = 1.0 / (1.0 + seed + static_cast<double>(i % 97));
  }
  return v;
}

// C (m x n) += A' B with A k x m, B k x n: the transposed products of the
// recursion (B' P A, A' P A); blas false: the loops.
template <bool blas>
void BM_ProductTransposed(benchmark::State &state) {
  const int m = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const int k = n;
  const std::vector<double> a = filled(k, m, 1.0);
  const std::vector<double> b = filled(k, n, 2.0);
  std::vector<double> c = filled(m, n, 3.0);
  for (auto _ : state) {
    if (blas) {
      multiply_blas(true, false, m, n, k, 1.0, a.data(), k, b.data(), k, 1.0, c.data(), m);
    } else {
      multiply_loops(true, false, m, n, k, 1.0, a.data(), k, b.data(), k, 1.0, c.data(), m);
    }
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  state.counters["flops"] =
      benchmark::Counter(2.0 * m * n * k, benchmark::Counter::kIsIterationInvariantRate);
}

// C (n x n) = P A, both n x n.
template <bool blas>
void BM_Product(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> p = filled(n, n, 1.0);
  const std::vector<double> a = filled(n, n, 2.0);
  std::vector<double> c(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  for (auto _ : state) {
    if (blas) {
      multiply_blas(false, false, n, n, n, 1.0, p.data(), n, a.data(), n, 0.0, c.data(), n);
    } else {
      multiply_loops(false, false, n, n, n, 1.0, p.data(), n, a.data(), n, 0.0, c.data(), n);
    }
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  state.counters["flops"] =
      benchmark::Counter(2.0 * n * n * n, benchmark::Counter::kIsIterationInvariantRate);
}

// y += P x (range 1 = 0) or A' x (range 1 = 1), n x n.
template <bool blas>
void BM_MatrixVector(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const bool transposed = state.range(1) != 0;
  const std::vector<double> a = filled(n, n, 1.0);
  const std::vector<double> x = filled(n, 1, 2.0);
  std::vector<double> y = filled(n, 1, 3.0);
  for (auto _ : state) {
    if (blas) {
      multiply_vector_blas(transposed, n, n, 1.0, a.data(), x.data(), 1.0, y.data());
    } else {
      multiply_vector_loops(transposed, n, n, 1.0, a.data(), x.data(), 1.0, y.data());
    }
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.counters["flops"] =
      benchmark::Counter(2.0 * n * n, benchmark::Counter::kIsIterationInvariantRate);
}

void square_sizes(benchmark::internal::Benchmark *b) {
  for (int n : {4, 8, 12, 16, 20, 25, 32, 50, 100, 200}) {
    b->Arg(n);
  }
}

void control_sizes(benchmark::internal::Benchmark *b) {
  for (int c : {1, 2}) {
    for (int n : {4, 8, 16, 32, 50, 64, 100, 200}) {
      b->Args({c, n});
    }
  }
  for (int n : {4, 8, 16, 32, 50, 100, 200}) {
    b->Args({n, n});
  }
}

void vector_sizes(benchmark::internal::Benchmark *b) {
  for (int t : {0, 1}) {
    for (int n : {4, 16, 32, 50, 64, 100, 200}) {
      b->Args({n, t});
    }
  }
}

BENCHMARK_TEMPLATE(BM_Product, false)->Apply(square_sizes);
BENCHMARK_TEMPLATE(BM_Product, true)->Apply(square_sizes);
BENCHMARK_TEMPLATE(BM_ProductTransposed, false)->Apply(control_sizes);
BENCHMARK_TEMPLATE(BM_ProductTransposed, true)->Apply(control_sizes);
BENCHMARK_TEMPLATE(BM_MatrixVector, false)->Apply(vector_sizes);
BENCHMARK_TEMPLATE(BM_MatrixVector, true)->Apply(vector_sizes);

}  // namespace

BENCHMARK_MAIN();
