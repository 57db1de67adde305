// The Newton step of the whole trajectory by a Riccati recursion over the
// steps.  The linear system is that of the quadratic programme
//
//   minimise  sum_{k<T} 1/2 w_k' (H_k + d I) w_k + g_k' w_k
//             + 1/2 dx_T' (H_T + d I) dx_T + g_T' dx_T
//   subject to dx_{k+1} = A_k dx_k + B_k du_k + c_k,  dx_0 = 0,
//
// w_k = (du_k, dx_k), whose solution also gives the multipliers lambda_{k+1}
// of the constraints, in the sign convention of the Lagrangian
// sum ... + lambda_{k+1}' (A_k dx_k + B_k du_k + c_k - dx_{k+1}).  Its
// stationarity conditions are
//
//   (H_k + d I) w_k + g_k + [B_k'; A_k'] lambda_{k+1} - [0; lambda_k] = 0,
//   (H_T + d I) dx_T + g_T - lambda_T = 0.
//
// The factorisation costs O(T (N+C)^3) and succeeds exactly when the
// Hessian reduced to the null space of the constraints is positive
// definite: the inertia test of the interior-point method.  The
// factorisation is kept, so that other right-hand sides (a second-order
// correction) cost O(T (N+C)^2).
#ifndef MVT_IPM_RICCATI_H
#define MVT_IPM_RICCATI_H

#include <vector>

namespace mvt::ipm {

// The matrices and vectors of the system, column-major.  Step k's block
// orders the controls first: H_k is (C+N) x (C+N), g_k has C+N entries.
// The state part of step 0 is not read (x_0 is given).
struct StageSystem {
  int n = 0;                     // N
  int c = 0;                     // C
  int t = 0;                     // T
  std::vector<double> hessian;   // T blocks of (C+N)^2, then H_T, N^2
  std::vector<double> gradient;  // T blocks of C+N, then g_T, N
  std::vector<double> a;         // T blocks N x N: A_k
  std::vector<double> b;         // T blocks N x C: B_k
  std::vector<double> residual;  // T blocks N: c_k

  void resize(int states, int controls, int steps);
  int block() const { return n + c; }
  double *hessian_of(int k);  // H_k, or H_T for k = T
  double *gradient_of(int k);
  double *a_of(int k);
  double *b_of(int k);
  double *residual_of(int k);
  const double *hessian_of(int k) const;
  const double *gradient_of(int k) const;
  const double *a_of(int k) const;
  const double *b_of(int k) const;
  const double *residual_of(int k) const;
};

// The solution: du (C x T), dx (N x (T+1), column 0 zero) and lambda
// (N x T, column k the multiplier lambda_{k+1} of step k's constraint).
struct StageStep {
  std::vector<double> du;
  std::vector<double> dx;
  std::vector<double> lambda;
};

class Riccati {
 public:
  // Factorises the matrices of system with d added to every diagonal of
  // the Hessian.  False when a reduced Hessian of the controls is not
  // positive definite; failed_step() then names the step.
  bool factorise(const StageSystem &system, double regularisation);

  // The step for the vectors (gradient, residual) of system, after a
  // successful factorise with the same matrices.
  void solve(const StageSystem &system, StageStep &step);

  int failed_step() const { return failed_step_; }

 private:
  int n_ = 0;
  int c_ = 0;
  int t_ = 0;
  int failed_step_ = -1;
  std::vector<double> cost_to_go_;   // P_k, N x N, k = 0..T
  std::vector<double> factor_;       // Cholesky factor of the control block, C x C per step
  std::vector<double> gain_;         // K_k = -Huu^{-1} Hux, C x N per step
  std::vector<double> linear_;       // p_k, N, k = 0..T
  std::vector<double> feedforward_;  // -Huu^{-1} hu, C per step
  std::vector<double> scratch_;
};

}  // namespace mvt::ipm

#endif
