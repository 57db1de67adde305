// The Newton system of a trajectory written out in full, as a dense matrix,
// to check what the Riccati recursion of the interior-point solver gives:
// its solution by Gaussian elimination and the Hessian reduced to the null
// space of the constraints.
#ifndef MVT_TEST_DENSE_KKT_H
#define MVT_TEST_DENSE_KKT_H

#include <vector>

#include "riccati.h"

namespace mvt::test {

// x = A^{-1} b by Gaussian elimination with partial pivoting, A n x n
// column-major.  Empty when A is singular.
std::vector<double> dense_solve(std::vector<double> a, std::vector<double> b, int n);

// The solution of the system of riccati.h, solved densely: unknowns
// u_0..u_{T-1}, x_1..x_T and lambda_1..lambda_T, returned in the layout of
// ipm::StageStep.
ipm::StageStep dense_step(const ipm::StageSystem &system, double regularisation);

// Z' (H + d I) Z with Z the map from the controls to the trajectory of the
// homogeneous constraints: (C T) x (C T), column-major.
std::vector<double> reduced_hessian(const ipm::StageSystem &system, double regularisation);

}  // namespace mvt::test

#endif
