/*
 * Builds problem data around a model's own trajectory and hands it to the library as host values
 * and to the reference as raw pointers. make_problem first simulates with wide bounds, then places
 * each bound at a chosen distance from the state reached, so that which penalties are active is
 * known beforehand. The remaining functions adapt Model and Problem to the reference's types and
 * let it compute trajectories and penalised costs; census then counts how the penalty terms stand.
 */
#include "support/problem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mvt::test {

namespace {

using memory_host::Value;

// Widened before multiplying, so the product is not computed in int.
std::size_t entries(int rows, int cols) { return static_cast<std::size_t>(rows) * cols; }

}  // namespace

void PrintTo(const Shape &shape, std::ostream *out) {
  *out << "N=" << shape.n << " C=" << shape.c << " T=" << shape.t;
}

std::vector<Value> Problem::j_inputs() const {
  return {Value::real(c, t, cmdt),
          Value::column(init_etat),
          Value::real(n, t + 1, etatinf),
          Value::real(n, t + 1, etatsup),
          Value::column(alpha),
          Value::scalar(penalty),
          Value::column(p)};
}

std::vector<Value> Problem::t_inputs() const {
  std::vector<Value> inputs = j_inputs();
  // Keeps cmdt, init_etat, both bounds and alpha; the penalty coefficient and the multipliers p,
  // which come last, are dropped.
  inputs.resize(5);
  return inputs;
}

// The result points into this problem's vectors: it holds only while the problem lives and none of
// them is reallocated.
ProblemData Problem::data() const {
  return ProblemData{n,
                     c,
                     t,
                     cmdt.data(),
                     init_etat.data(),
                     etatinf.data(),
                     etatsup.data(),
                     alpha.data(),
                     penalty,
                     p.data()};
}

void widen_bounds(Problem &problem) {
  problem.etatinf.assign(entries(problem.n, problem.t + 1), -1e6);
  problem.etatsup.assign(entries(problem.n, problem.t + 1), 1e6);
}

Problem make_problem(const Model &model, int t) {
  Problem problem;
  problem.n = model.n;
  problem.c = model.c;
  problem.t = t;
  problem.cmdt.resize(entries(problem.c, t));
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < problem.c; ++i) {
      // The phase differs with i and k, so neighbouring controls differ, and the values stay
      // within 0.4 in size.
      problem.cmdt[i + problem.c * k] = 0.4 * std::sin(0.9 * (i + 1) + 1.3 * k);
    }
  }
  for (int i = 0; i < problem.n; ++i) {
    problem.init_etat.push_back(0.2 + 0.15 * i);
    problem.alpha.push_back(1.0 + 0.25 * i);
  }
  problem.p.resize(entries(2, problem.n));
  for (int i = 0; i < problem.n; ++i) {
    problem.p[i] = 0.1 * (i + 1);
    problem.p[problem.n + i] = 0.05 * (i + 1);
  }
  problem.penalty = 4.0;

  // Also sizes both bound arrays, which the loop below fills by index.
  widen_bounds(problem);
  const Vector x = simulate(model, problem);
  for (int k = 0; k <= t; ++k) {
    for (int i = 0; i < problem.n; ++i) {
      const int at = problem.n * k + i;
      // At k = 0, states 0, 1 and 2 fall in cases 0, 2 and 1; for a given state, the case moves on
      // by one each step, so three steps in a row meet all three.
      switch ((k + 2 * i) % 3) {
        case 0:  // upper bound violated
          // For state 1, alpha is 1.25: the scaled upper value is 0.3 / 1.25 = 0.24 and the lower
          // one -2 / 1.25 = -1.6.
          problem.etatsup[at] = x[at] - 0.3;
          problem.etatinf[at] = x[at] - 2.0;
          break;
        case 1:  // lower bound violated
          problem.etatinf[at] = x[at] + 0.25;
          problem.etatsup[at] = x[at] + 2.0;
          break;
        default:  // both hold
          problem.etatinf[at] = x[at] - 0.6;
          problem.etatsup[at] = x[at] + 0.6;
          break;
      }
    }
  }
  return problem;
}

ModelValues model_values(const Model &model) {
  // The model is captured by reference and must outlive the returned function. Only the running
  // roles dereference u, so it may be null for phi and phi_x.
  return [&model](Role role, const Vector *u, const Vector &x, int k, long long /*count*/) {
    switch (role) {
      case Role::L:
        return Vector{model.L(*u, x, k)};
      case Role::L_u:
        return model.L_u(*u, x, k);
      case Role::L_x:
        return model.L_x(*u, x, k);
      case Role::f:
        return model.f(*u, x, k);
      case Role::f_u:
        return model.f_u(*u, x, k);
      case Role::f_x:
        return model.f_x(*u, x, k);
      case Role::phi:
        return Vector{model.phi(x, k)};
      case Role::phi_x:
        return model.phi_x(x, k);
    }
    return Vector{};
  };
}

Vector simulate(const Model &model, const Problem &problem) {
  return test::simulate(problem.data(), model_values(model));
}

double penalised_running_cost(const Model &model, const Problem &problem, const Vector &trajectory,
                              int k) {
  const Vector x = column_of(trajectory, problem.n, k);
  // cmdt has T columns, so k must lie in 0..T-1; step T has no control.
  return penalised(problem.data(), model.L(column_of(problem.cmdt, problem.c, k), x, k), x, k);
}

double penalised_cost(const Model &model, const Problem &problem) {
  const ModelValues values = model_values(model);
  return test::penalised_cost(problem.data(), test::simulate(problem.data(), values), values);
}

Vector scaled_bound_values(const Problem &problem, const Vector &trajectory) {
  return test::scaled_bound_values(problem.data(), trajectory);
}

BoundCensus census(const Problem &problem, const Vector &trajectory) {
  BoundCensus counted;
  // Starts at infinity so that the first term examined replaces it.
  counted.smallest_margin = std::numeric_limits<double>::infinity();
  for (int k = 0; k <= problem.t; ++k) {
    const Vector x = column_of(trajectory, problem.n, k);
    for (int i = 0; i < problem.n; ++i) {
      const PenaltyTerms terms = penalty_terms(problem.data(), x, k, i);
      // Each state has two terms per step, so the counts add up to 2N(T+1): 16 for N = 2, T = 3. A
      // shifted value of exactly zero counts as inactive and brings the margin to 0.
      for (const double shifted : {terms.d, terms.e}) {
        (shifted > 0 ? counted.active : counted.inactive) += 1;
        counted.smallest_margin = std::min(counted.smallest_margin, std::fabs(shifted));
      }
    }
  }
  return counted;
}

}  // namespace mvt::test
