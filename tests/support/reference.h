// The mathematics of mvt_J_sc and mvt_T_sc worked out without the library,
// operation for operation in the library's order, so that a correct
// library gives these bits: the trajectory, the penalised cost, the adjoint
// recursion and the gradient, and the scaled bound values.  The model
// functions are run in the order the library runs them.
#ifndef MVT_TEST_REFERENCE_H
#define MVT_TEST_REFERENCE_H

#include <functional>
#include <vector>

#include "roles.h"

namespace mvt::test {

// A problem as the core reads it: flat, column-major arrays, by index.
// penalty and p only matter to the cost and the gradient.
struct ProblemData {
  int n = 0;
  int c = 0;
  int t = 0;
  const double *cmdt = nullptr;       // C x T
  const double *init_etat = nullptr;  // N
  const double *etatinf = nullptr;    // N x (T+1)
  const double *etatsup = nullptr;    // N x (T+1)
  const double *alpha = nullptr;      // N
  double penalty = 0.0;
  const double *p = nullptr;  // 2N: upper-bound multipliers, then lower-bound ones

  // u_k, the controls of step k.
  std::vector<double> control(int k) const;
};

// The first count values a role's function gives on (u, x, k); u is null
// for phi and phi_x.
using ModelValues = std::function<std::vector<double>(
    Role role, const std::vector<double> *u, const std::vector<double> &x, int k, long long count)>;

// Column k of a column-major array with rows entries per column.
std::vector<double> column_of(const std::vector<double> &array, int rows, int k);

// The shifted scaled values of state i at step k: d of the upper bound, e
// of the lower one; a term is active when positive.
struct PenaltyTerms {
  double d;
  double e;
};
PenaltyTerms penalty_terms(const ProblemData &pb, const std::vector<double> &x, int k, int i);

// cost plus the penalty at step k, c/2 d^2 for every active d and e.
double penalised(const ProblemData &pb, double cost, const std::vector<double> &x, int k);

// The trajectory x_0..x_T, N x (T+1): x_0 the initial state, x_{k+1} =
// f(u_k, x_k, k).
std::vector<double> simulate(const ProblemData &pb, const ModelValues &model);

// The penalised cost of a trajectory: sum over k of L + penalty at step
// k, plus phi + penalty at step T.
double penalised_cost(const ProblemData &pb, const std::vector<double> &etat,
                      const ModelValues &model);

// The gradient by the adjoint recursion, C x T: lambda_T = phi_x +
// penalty gradient, lambda_k = A_k^T lambda_{k+1} + L_x + penalty gradient
// for k = T-1..1, grd_k = B_k^T lambda_{k+1} + L_u.
std::vector<double> gradient(const ProblemData &pb, const std::vector<double> &etat,
                             const ModelValues &model);

// Scaled bound values, 2N per step: (x - sup)/alpha, then (inf - x)/alpha.
std::vector<double> scaled_bound_values(const ProblemData &pb, const std::vector<double> &etat);

}  // namespace mvt::test

#endif
