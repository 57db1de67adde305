/*
 * Builds and solves a trajectory's Newton system as one dense matrix, an independent check on a
 * stagewise solver. dense_step places the stage blocks by the index map Layout, hands the
 * symmetric matrix to dense_solve and unpacks the solution by the same map. reduced_hessian takes
 * another route: it simulates the response to a unit value of one control at a time and forms the
 * Hessian's quadratic form on pairs of these responses. Matrices are column-major, and the state
 * of step 0 is fixed, so it has no unknown.
 */
#include "support/dense_kkt.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace mvt::test {

namespace {

std::size_t at(int row, int col, int ld) {
  // Both factors are widened before the product, so a large matrix does not overflow int. With row
  // 0 and the column count it gives a matrix's length: at(0, 4, 3) = 12.
  return static_cast<std::size_t>(row) +
         static_cast<std::size_t>(col) * static_cast<std::size_t>(ld);
}

// Where the unknowns lie in the dense vector: controls, states of steps
// 1..T, then the multipliers.
struct Layout {
  // With n = 2, c = 1, t = 3 the controls take 0..2, the states 3..8 and the multipliers 9..14, so
  // size() is 15.
  int n;
  int c;
  int t;
  int u(int k, int i) const { return k * c + i; }
  int x(int k, int i) const { return t * c + (k - 1) * n + i; }             // k >= 1
  int lambda(int k, int i) const { return t * (c + n) + (k - 1) * n + i; }  // k >= 1
  int size() const { return t * (c + 2 * n); }
  // Index of entry j of step k's block (controls then states); -1 for the
  // state of step 0.
  int block(int k, int j) const {
    // With n = 2, c = 1, t = 3: block(2, 0) is control 2, block(2, 1) is x(2, 0) = 5, and block(0,
    // 1) is -1, which callers must skip.
    if (j < c) {
      return u(k, j);
    }
    return k == 0 ? -1 : x(k, j - c);
  }
};

}  // namespace

// Both arguments are copies and serve as work space; b turns into the solution. For the rows (0 2
// | 2) and (4 2 | 6) the pivot search swaps them, then back substitution gives x_1 = 2 / 2 = 1 and
// x_0 = (6 - 2) / 4 = 1.
std::vector<double> dense_solve(std::vector<double> a, std::vector<double> b, int n) {
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int row = col + 1; row < n; ++row) {
      // Row exchanges are needed even for regular systems here, since the multiplier block of a
      // KKT matrix has a zero diagonal.
      if (std::fabs(a[at(row, col, n)]) > std::fabs(a[at(pivot, col, n)])) {
        pivot = row;
      }
    }
    // Only an exactly zero pivot counts as singular; a tiny one left by rounding is divided by.
    if (a[at(pivot, col, n)] == 0.0) {
      return {};
    }
    for (int j = 0; j < n; ++j) {
      std::swap(a[at(col, j, n)], a[at(pivot, j, n)]);
    }
    std::swap(b[static_cast<std::size_t>(col)], b[static_cast<std::size_t>(pivot)]);
    for (int row = col + 1; row < n; ++row) {
      const double factor = a[at(row, col, n)] / a[at(col, col, n)];
      for (int j = col; j < n; ++j) {
        a[at(row, j, n)] -= factor * a[at(col, j, n)];
      }
      b[static_cast<std::size_t>(row)] -= factor * b[static_cast<std::size_t>(col)];
    }
  }
  // Runs upward because row needs the solution entries after it, which already stand in b.
  for (int row = n - 1; row >= 0; --row) {
    double value = b[static_cast<std::size_t>(row)];
    for (int j = row + 1; j < n; ++j) {
      value -= a[at(row, j, n)] * b[static_cast<std::size_t>(j)];
    }
    b[static_cast<std::size_t>(row)] = value / a[at(row, row, n)];
  }
  return b;
}

// Solves (H + d I, A'; A, 0) (step; lambda) = (-g; -residual), with d the regularisation. It goes
// on the diagonal of controls and states only, never on that of the multipliers.
ipm::StageStep dense_step(const ipm::StageSystem &system, double regularisation) {
  const Layout layout{system.n, system.c, system.t};
  const int size = layout.size();
  const int m = system.block();
  const int n = system.n;
  std::vector<double> kkt(at(0, size, size), 0.0);
  std::vector<double> rhs(static_cast<std::size_t>(size), 0.0);
  for (int k = 0; k < system.t; ++k) {
    const double *h = system.hessian_of(k);
    const double *g = system.gradient_of(k);
    for (int i = 0; i < m; ++i) {
      const int row = layout.block(k, i);
      // The state of step 0 cannot move, so its rows and columns are left out rather than pinned
      // by extra equations.
      if (row < 0) {
        continue;
      }
      rhs[static_cast<std::size_t>(row)] = -g[i];
      for (int j = 0; j < m; ++j) {
        const int col = layout.block(k, j);
        if (col >= 0) {
          kkt[at(row, col, size)] = h[at(i, j, m)] + (i == j ? regularisation : 0.0);
        }
      }
    }
  }
  // The final step has no controls: its Hessian is n x n and its gradient starts directly with the
  // states.
  const double *h_last = system.hessian_of(system.t);
  const double *g_last = system.gradient_of(system.t);
  for (int i = 0; i < n; ++i) {
    rhs[static_cast<std::size_t>(layout.x(system.t, i))] = -g_last[i];
    for (int j = 0; j < n; ++j) {
      kkt[at(layout.x(system.t, i), layout.x(system.t, j), size)] =
          h_last[at(i, j, n)] + (i == j ? regularisation : 0.0);
    }
  }
  // Constraint rows A dx_k + B du_k - dx_{k+1} = -c_k and their transposes.
  auto couple = [&](int constraint, int unknown, double value) {
    // Writing the entry and its mirror image together keeps the matrix symmetric, which gives the
    // stationarity rows their multiplier terms.
    kkt[at(constraint, unknown, size)] = value;
    kkt[at(unknown, constraint, size)] = value;
  };
  for (int k = 0; k < system.t; ++k) {
    const double *a = system.a_of(k);
    const double *b = system.b_of(k);
    for (int i = 0; i < n; ++i) {
      const int row = layout.lambda(k + 1, i);
      rhs[static_cast<std::size_t>(row)] = -system.residual_of(k)[i];
      couple(row, layout.x(k + 1, i), -1.0);
      for (int j = 0; j < system.c; ++j) {
        couple(row, layout.u(k, j), b[at(i, j, n)]);
      }
      // At k = 0 the term in dx_0 is zero and has no column; layout.x(0, j) would point outside
      // the states' range.
      for (int j = 0; k > 0 && j < n; ++j) {
        couple(row, layout.x(k, j), a[at(i, j, n)]);
      }
    }
  }
  const std::vector<double> solution = dense_solve(kkt, rhs, size);
  ipm::StageStep step;
  // A singular system returns the step with its vectors unassigned, which callers can tell from a
  // solution.
  if (solution.empty()) {
    return step;
  }
  step.du.assign(at(0, system.t, system.c), 0.0);
  // Column 0 of dx stays zero for the fixed initial state, while lambda has no such column:
  // lambda_{k+1} is stored in column k.
  step.dx.assign(at(0, system.t + 1, n), 0.0);
  step.lambda.assign(at(0, system.t, n), 0.0);
  for (int k = 0; k < system.t; ++k) {
    for (int i = 0; i < system.c; ++i) {
      step.du[at(i, k, system.c)] = solution[static_cast<std::size_t>(layout.u(k, i))];
    }
    for (int i = 0; i < n; ++i) {
      step.dx[at(i, k + 1, n)] = solution[static_cast<std::size_t>(layout.x(k + 1, i))];
      step.lambda[at(i, k, n)] = solution[static_cast<std::size_t>(layout.lambda(k + 1, i))];
    }
  }
  return step;
}

// Entry (i, j) is z_i' (H + d I) z_j, where z_j is the trajectory that control j alone produces
// under the linear dynamics from a zero state. Gradients and residuals play no part.
std::vector<double> reduced_hessian(const ipm::StageSystem &system, double regularisation) {
  const int n = system.n;
  const int c = system.c;
  const int t = system.t;
  const int m = system.block();
  const int controls = c * t;
  // Column j of Z: the trajectory (u, x per step) of a unit control j.
  std::vector<std::vector<double>> z(static_cast<std::size_t>(controls));
  for (int j = 0; j < controls; ++j) {
    std::vector<double> &col = z[static_cast<std::size_t>(j)];
    col.assign(at(0, t + 1, m), 0.0);  // step blocks (u, x), then x_T in the last
    // Control j is component j % c of step j / c: with c = 2, j = 5 is the second control of step
    // 2.
    col[at(j % c, j / c, m)] = 1.0;
    // Steps must run forward, since the state written to column k + 1 is read in the next pass.
    // Columns up to the step of control j keep a zero state.
    for (int k = 0; k < t; ++k) {
      const double *a = system.a_of(k);
      const double *b = system.b_of(k);
      for (int i = 0; i < n; ++i) {
        double next = 0.0;
        for (int l = 0; l < n; ++l) {
          next += a[at(i, l, n)] * col[at(c + l, k, m)];
        }
        for (int l = 0; l < c; ++l) {
          next += b[at(i, l, n)] * col[at(l, k, m)];
        }
        col[at(c + i, k + 1, m)] = next;
      }
    }
  }
  auto quadratic = [&](const std::vector<double> &p, const std::vector<double> &q) {
    double sum = 0.0;
    for (int k = 0; k <= t; ++k) {
      const bool last = k == t;
      const int size = last ? n : m;
      // The last Hessian covers states only, but the trajectory's last column still reserves c
      // control slots, so its states start at offset c.
      const int first = last ? c : 0;
      const double *h = system.hessian_of(k);
      for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
          const double hij = h[at(i, j, size)] + (i == j ? regularisation : 0.0);
          sum += p[at(first + i, k, m)] * hij * q[at(first + j, k, m)];
        }
      }
    }
    return sum;
  };
  std::vector<double> reduced(at(0, controls, controls));
  for (int i = 0; i < controls; ++i) {
    for (int j = 0; j < controls; ++j) {
      // Both triangles are computed separately, so an unsymmetric stage Hessian shows in the
      // result instead of being hidden.
      reduced[at(i, j, controls)] =
          quadratic(z[static_cast<std::size_t>(i)], z[static_cast<std::size_t>(j)]);
    }
  }
  return reduced;
}

}  // namespace mvt::test
