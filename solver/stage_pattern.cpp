/*
 * Collects which derivative entries have been seen nonzero, turns them into a Hessian pattern and
 * groups its columns for shared perturbations. Derivatives enter through add_step and
 * add_cost_hessian after a reset, hessian() combines them, and colour_columns works on the result.
 * outside() tests later derivatives against what was collected, so that a caller can tell when the
 * pattern no longer covers them.
 */
#include "stage_pattern.h"

#include <algorithm>
#include <cstddef>

namespace mvt::ipm {

namespace {

std::size_t at(int i, int j, int rows) {
  return static_cast<std::size_t>(i) + static_cast<std::size_t>(rows) * static_cast<std::size_t>(j);
}

}  // namespace

void StagePattern::reset(int n, int c) {
  n_ = n;
  c_ = c;
  const int m = n + c;
  // at(0, columns, rows) is the index just past the last column, which is the number of entries.
  jacobian_.assign(at(0, m, n), 0);
  cost_.assign(static_cast<std::size_t>(m), 0);
  cost_hessian_.assign(at(0, m, m), 0);
}

void StagePattern::add_step(const double *l_u, const double *f_u, const double *l_x,
                            const double *f_x) {
  // Entries are only ever switched on, so repeated calls give the union over the steps.
  for (int j = 0; j < c_; ++j) {
    cost_[static_cast<std::size_t>(j)] |= static_cast<unsigned char>(l_u[j] != 0.0);
    for (int r = 0; r < n_; ++r) {
      jacobian_[at(r, j, n_)] |= static_cast<unsigned char>(f_u[at(r, j, n_)] != 0.0);
    }
  }
  if (l_x == nullptr) {
    return;
  }
  for (int j = 0; j < n_; ++j) {
    cost_[static_cast<std::size_t>(c_) + static_cast<std::size_t>(j)] |=
        static_cast<unsigned char>(l_x[j] != 0.0);
    for (int r = 0; r < n_; ++r) {
      jacobian_[at(r, c_ + j, n_)] |= static_cast<unsigned char>(f_x[at(r, j, n_)] != 0.0);
    }
  }
}

void StagePattern::add_cost_hessian(int i, int j) {
  cost_hessian_[at(i, j, size())] = 1;
  cost_hessian_[at(j, i, size())] = 1;
}

// Leaves the pattern unchanged, and writes role only when it returns true.
bool StagePattern::outside(const double *l_u, const double *f_u, const double *l_x,
                           const double *f_x, Role &role) const {
  for (int j = 0; j < c_; ++j) {
    if (l_u[j] != 0.0 && cost_[static_cast<std::size_t>(j)] == 0) {
      role = Role::L_u;
      return true;
    }
    for (int r = 0; r < n_; ++r) {
      if (f_u[at(r, j, n_)] != 0.0 && jacobian_[at(r, j, n_)] == 0) {
        role = Role::f_u;
        return true;
      }
    }
  }
  for (int j = 0; l_x != nullptr && j < n_; ++j) {
    if (l_x[j] != 0.0 && cost_[static_cast<std::size_t>(c_) + static_cast<std::size_t>(j)] == 0) {
      role = Role::L_x;
      return true;
    }
    for (int r = 0; r < n_; ++r) {
      if (f_x[at(r, j, n_)] != 0.0 && jacobian_[at(r, c_ + j, n_)] == 0) {
        role = Role::f_x;
        return true;
      }
    }
  }
  return false;
}

std::vector<unsigned char> StagePattern::hessian() const {
  const int m = size();
  std::vector<unsigned char> pattern = cost_hessian_;
  std::vector<int> depends;
  depends.reserve(static_cast<std::size_t>(m));
  for (int r = 0; r < n_; ++r) {
    depends.clear();
    for (int j = 0; j < m; ++j) {
      if (jacobian_[at(r, j, n_)] != 0) {
        depends.push_back(j);
      }
    }
    // Each component of f couples all the variables it depends on: one that depends on z_0 and z_2
    // marks (0,0), (0,2), (2,0) and (2,2).
    for (const int i : depends) {
      for (const int j : depends) {
        pattern[at(i, j, m)] = 1;
      }
    }
  }
  for (int i = 0; i < m; ++i) {
    pattern[at(i, i, m)] = 1;
  }
  return pattern;
}

// For a tridiagonal pattern with m = 4, columns 0, 1 and 2 open three groups, and column 3, with
// rows 2 and 3, joins column 0, which has rows 0 and 1.
Colouring colour_columns(const std::vector<unsigned char> &pattern, int m) {
  Colouring colouring;
  colouring.m = m;
  // The rows of each column.
  std::vector<std::vector<int>> rows(static_cast<std::size_t>(m));
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < m; ++i) {
      if (pattern[at(i, j, m)] != 0) {
        rows[static_cast<std::size_t>(j)].push_back(i);
      }
    }
  }
  std::vector<unsigned char> taken;
  for (int j = 0; j < m; ++j) {
    // The groups in which a column already owns one of j's rows.
    const int groups = static_cast<int>(colouring.groups.size());
    taken.assign(static_cast<std::size_t>(groups), 0);
    for (const int i : rows[static_cast<std::size_t>(j)]) {
      for (int g = 0; g < groups; ++g) {
        taken[static_cast<std::size_t>(g)] |=
            static_cast<unsigned char>(colouring.row_owner(i, g) >= 0);
      }
    }
    const auto free = std::find(taken.begin(), taken.end(), 0);
    const int g = static_cast<int>(free - taken.begin());
    // No existing group was free, or there is none yet. Owners are stored group after group, so
    // growing the vector keeps the earlier ones and adds m entries of -1.
    if (g == groups) {
      colouring.groups.emplace_back();
      colouring.owner.resize(at(0, groups + 1, m), -1);
    }
    colouring.groups[static_cast<std::size_t>(g)].push_back(j);
    for (const int i : rows[static_cast<std::size_t>(j)]) {
      // Records which column a row's difference belongs to. A row has at most one owner in a
      // group, as the search above ruled out clashes.
      colouring.owner[at(i, g, m)] = j;
    }
  }
  return colouring;
}

}  // namespace mvt::ipm
