// A damped BFGS approximation of each step's Hessian of L + lambda' f (and
// of phi's), updated from the change of that step's gradient only: the
// approximation keeps the stage structure and stays positive definite,
// with no model calls beyond the first derivatives.
#ifndef MVT_IPM_STAGE_BFGS_H
#define MVT_IPM_STAGE_BFGS_H

#include <vector>

namespace mvt::ipm {

class StageBfgs {
 public:
  // Identities: T blocks (C+N) x (C+N), then N x N for phi.
  void reset(int states, int controls, int steps);
  const double *block(int k) const;
  // Powell's damped update of block k with the step s and the change of
  // gradient y (size entries each: C+N, or N for k = T).  The first
  // update of a block scales it by y'y / s'y first.
  void update(int k, const double *s, const double *y);

 private:
  int n_ = 0;
  int c_ = 0;
  int t_ = 0;
  std::vector<double> blocks_;
  std::vector<bool> updated_;
  std::vector<double> work_;
};

}  // namespace mvt::ipm

#endif
