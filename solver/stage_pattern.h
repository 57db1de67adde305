// Where the stage Hessians of L + lambda' f can be nonzero, and the
// grouping of their columns that lets one perturbation of the difference
// Hessians serve several columns at once (Curtis, Powell and Reid 1974: a
// greedy colouring of the columns, no two of a group with a nonzero in
// the same row).  The unknowns of a step are z = (u, x), controls first,
// m = C + N of them; one pattern serves every step.
//
// The pattern is derived from what the model's first derivatives show:
// f_r depends on z_j where its Jacobian's entry (r, j) was seen nonzero, L
// on z_j where its gradient's entry was, and (i, j) of the Hessian can be
// nonzero only where some f_r depends on both z_i and z_j, or where L's
// own Hessian was seen nonzero (by differences of L's gradient, within
// the variables that L depends on).
#ifndef MVT_IPM_STAGE_PATTERN_H
#define MVT_IPM_STAGE_PATTERN_H

#include <vector>

#include "trajectory_model.h"

namespace mvt::ipm {

class StagePattern {
 public:
  // An empty pattern of N states and C controls.
  void reset(int n, int c);
  int size() const { return n_ + c_; }

  // The nonzero entries of one step's derivatives: L_u (C), f_u (N x C),
  // and L_x (N), f_x (N x N), both null at step 0 (x_0 is given).
  void add_step(const double *l_u, const double *f_u, const double *l_x, const double *f_x);
  // The entry (i, j) and (j, i) of L's Hessian, seen nonzero.
  void add_cost_hessian(int i, int j);
  // Whether L depends on z_j.
  bool cost_depends(int j) const { return cost_[static_cast<std::size_t>(j)] != 0; }

  // The role of the first nonzero entry of a step's derivatives (as
  // add_step takes them) outside the pattern; false when there is none.
  bool outside(const double *l_u, const double *f_u, const double *l_x, const double *f_x,
               Role &role) const;

  // The Hessian's pattern, m x m column-major (nonzero where it may be
  // nonzero), the diagonal always in it.
  std::vector<unsigned char> hessian() const;

 private:
  int n_ = 0;
  int c_ = 0;
  std::vector<unsigned char> jacobian_;      // N x m: f_r depends on z_j
  std::vector<unsigned char> cost_;          // m: L depends on z_j
  std::vector<unsigned char> cost_hessian_;  // m x m
};

// The columns of an m x m pattern in groups, no two columns of a group
// with a nonzero in the same row: each column, in order, joins the first
// group where it shares no row with a column, or opens a new one.
struct Colouring {
  int m = 0;
  std::vector<std::vector<int>> groups;
  // owner[i + m g]: the column of group g with a nonzero in row i, or -1.
  std::vector<int> owner;
  int row_owner(int i, int group) const {
    return owner[static_cast<std::size_t>(i) +
                 static_cast<std::size_t>(m) * static_cast<std::size_t>(group)];
  }
};

Colouring colour_columns(const std::vector<unsigned char> &pattern, int m);

}  // namespace mvt::ipm

#endif
