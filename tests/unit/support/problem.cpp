/*
 * Builds deterministic test problems from a model and computes their trajectory, penalised cost
 * and scaled bound values independently of the library. make_problem simulates first and then
 * places the bounds around the resulting states, so that violated and satisfied bounds both occur.
 * The cost and the census share the same shifted values, while the scaled bound values leave the
 * multiplier shift out. Arrays are flat and column-major, with one column per step.
 */
#include "support/problem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mvt::test {

namespace {

using memory_host::Value;

// The cast comes before the multiplication, so the product is formed in std::size_t rather than
// int.
std::size_t entries(int rows, int cols) { return static_cast<std::size_t>(rows) * cols; }

// The shifted scaled values of state i at step k: d for the upper bound,
// e for the lower one.
double shifted_upper(const Problem &problem, const Vector &x, int k, int i) {
  // The multiplier shift p/penalty can make a term active before its bound is reached. Both alpha
  // and penalty must be nonzero.
  return (x[i] - problem.etatsup[problem.n * k + i]) / problem.alpha[i] +
         problem.p[i] / problem.penalty;
}

double shifted_lower(const Problem &problem, const Vector &x, int k, int i) {
  return (problem.etatinf[problem.n * k + i] - x[i]) / problem.alpha[i] +
         problem.p[problem.n + i] / problem.penalty;
}

// Clamping at zero drops inactive terms. With penalty 4, d = 0.5 and e negative, a state adds 4/2
// * 0.25 = 0.5.
double penalty_at(const Problem &problem, const Vector &x, int k) {
  double sum = 0.0;
  for (int i = 0; i < problem.n; ++i) {
    const double d = std::max(0.0, shifted_upper(problem, x, k, i));
    const double e = std::max(0.0, shifted_lower(problem, x, k, i));
    sum += problem.penalty / 2 * (d * d + e * e);
  }
  return sum;
}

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
  // Keeps the controls, initial state, two bound arrays and alpha; the penalty and multipliers at
  // the end are dropped.
  inputs.resize(5);
  return inputs;
}

Vector column_of(const Vector &array, int rows, int k) {
  const auto from = array.begin() + static_cast<std::ptrdiff_t>(rows) * k;
  return Vector(from, from + rows);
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
      problem.cmdt[i + problem.c * k] = 0.4 * std::sin(0.9 * (i + 1) + 1.3 * k);
    }
  }
  for (int i = 0; i < problem.n; ++i) {
    problem.init_etat.push_back(0.2 + 0.15 * i);
    problem.alpha.push_back(1.0 + 0.25 * i);
  }
  problem.p.resize(entries(2, problem.n));
  for (int i = 0; i < problem.n; ++i) {
    // Upper-bound multipliers fill the first N entries and lower-bound ones the next N: for N = 2,
    // p is 0.1, 0.2, 0.05, 0.1.
    problem.p[i] = 0.1 * (i + 1);
    problem.p[problem.n + i] = 0.05 * (i + 1);
  }
  problem.penalty = 4.0;

  // This also sizes both bound arrays, which the loop below writes by index. The simulation does
  // not read the bounds, so replacing them afterwards leaves x valid.
  widen_bounds(problem);
  const Vector x = simulate(model, problem);
  for (int k = 0; k <= t; ++k) {
    for (int i = 0; i < problem.n; ++i) {
      const int at = problem.n * k + i;
      // Neighbouring states and successive steps fall into different cases: at k = 0, states 0, 1
      // and 2 take cases 0, 2 and 1. For state 0 there, d = 0.3/1 + 0.1/4 = 0.325 is active and e
      // = -2/1 + 0.05/4 = -1.9875 is not.
      switch ((k + 2 * i) % 3) {
        case 0:  // upper bound violated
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

Vector simulate(const Model &model, const Problem &problem) {
  Vector trajectory = problem.init_etat;
  for (int k = 0; k < problem.t; ++k) {
    const Vector next =
        model.f(column_of(problem.cmdt, problem.c, k), column_of(trajectory, problem.n, k), k);
    // Appending x_{k+1} makes it the column the next pass reads; after T passes there are T+1
    // columns.
    trajectory.insert(trajectory.end(), next.begin(), next.end());
  }
  return trajectory;
}

double penalised_running_cost(const Model &model, const Problem &problem, const Vector &trajectory,
                              int k) {
  const Vector x = column_of(trajectory, problem.n, k);
  return model.L(column_of(problem.cmdt, problem.c, k), x, k) + penalty_at(problem, x, k);
}

double penalised_cost(const Model &model, const Problem &problem) {
  const Vector trajectory = simulate(model, problem);
  double cost = 0.0;
  for (int k = 0; k < problem.t; ++k) {
    cost += penalised_running_cost(model, problem, trajectory, k);
  }
  // The final state has no control, so it is charged phi and its bound penalty instead of a
  // running cost.
  const Vector last = column_of(trajectory, problem.n, problem.t);
  return cost + model.phi(last, problem.t) + penalty_at(problem, last, problem.t);
}

Vector scaled_bound_values(const Problem &problem, const Vector &trajectory) {
  Vector values;
  for (int k = 0; k <= problem.t; ++k) {
    for (int i = 0; i < problem.n; ++i) {
      // Each step contributes N upper values followed by N lower ones, and a positive value means
      // that the bound is violated.
      values.push_back((trajectory[problem.n * k + i] - problem.etatsup[problem.n * k + i]) /
                       problem.alpha[i]);
    }
    for (int i = 0; i < problem.n; ++i) {
      values.push_back((problem.etatinf[problem.n * k + i] - trajectory[problem.n * k + i]) /
                       problem.alpha[i]);
    }
  }
  return values;
}

BoundCensus census(const Problem &problem, const Vector &trajectory) {
  BoundCensus counted;
  // Infinity lets the first shifted value replace it.
  counted.smallest_margin = std::numeric_limits<double>::infinity();
  for (int k = 0; k <= problem.t; ++k) {
    const Vector x = column_of(trajectory, problem.n, k);
    for (int i = 0; i < problem.n; ++i) {
      for (const double shifted :
           {shifted_upper(problem, x, k, i), shifted_lower(problem, x, k, i)}) {
        (shifted > 0 ? counted.active : counted.inactive) += 1;
        // This is the smallest distance of any shifted value from zero, where a term switches
        // between active and inactive. A value of exactly zero counts as inactive and brings the
        // margin to zero.
        counted.smallest_margin = std::min(counted.smallest_margin, std::fabs(shifted));
      }
    }
  }
  return counted;
}

}  // namespace mvt::test
