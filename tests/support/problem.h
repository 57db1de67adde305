// Problem data for the four functions, and the values the library must
// compute, worked out by the reference (reference.h) on the model.
#ifndef MVT_TEST_PROBLEM_H
#define MVT_TEST_PROBLEM_H

#include <ostream>
#include <vector>

#include "memory_host.h"
#include "reference.h"
#include "support/model.h"
#include "work_arrays.h"

namespace mvt::test {

void PrintTo(const Shape &shape, std::ostream *out);

struct Problem {
  int n = 1;         // N
  int c = 1;         // C
  int t = 1;         // T
  Vector cmdt;       // C x T
  Vector init_etat;  // N
  Vector etatinf;    // N x (T+1)
  Vector etatsup;    // N x (T+1)
  Vector alpha;      // N
  Vector p;          // 2N: upper-bound multipliers, then lower-bound ones
  double penalty = 1.0;

  // The seven inputs of mvt_J_sc and the five of mvt_T_sc, as columns of
  // the sizes the library reads (cmdt as C x T, bounds as N x (T+1)).
  std::vector<memory_host::Value> j_inputs() const;
  std::vector<memory_host::Value> t_inputs() const;

  // The same arrays as the reference reads them.
  ProblemData data() const;
};

// Controls, initial state, scales and multipliers spread over ordinary
// values, penalty coefficient 4, and bounds placed around the model's own
// trajectory so that at every step and state either the upper bound, the
// lower bound or neither is active, each by a wide margin.
Problem make_problem(const Model &model, int t);

// Bounds so wide that no penalty term is active.
void widen_bounds(Problem &problem);

// The model as the reference runs it.
ModelValues model_values(const Model &model);

// The trajectory x_0..x_T, N x (T+1).
Vector simulate(const Model &model, const Problem &problem);

// The penalised cost: sum over k of L + penalty at step k, plus phi +
// penalty at step T, each penalty the sum over states of
// c/2 (max(0, d)^2 + max(0, e)^2).
double penalised_cost(const Model &model, const Problem &problem);

// The running-cost terms alone: L + penalty at step k.
double penalised_running_cost(const Model &model, const Problem &problem, const Vector &trajectory,
                              int k);

// Scaled bound values, 2N per step: (x - sup)/alpha then (inf - x)/alpha.
Vector scaled_bound_values(const Problem &problem, const Vector &trajectory);

// How the penalty terms of a trajectory stand: how many are active (their
// shifted scaled value d or e is positive), how many are not, and how close
// the nearest one is to switching.
struct BoundCensus {
  int active = 0;
  int inactive = 0;
  double smallest_margin = 0.0;
};
BoundCensus census(const Problem &problem, const Vector &trajectory);

}  // namespace mvt::test

#endif
