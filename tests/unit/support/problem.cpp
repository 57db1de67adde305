#include "support/problem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mvt::test {

namespace {

using memory_host::Value;

std::size_t entries(int rows, int cols) { return static_cast<std::size_t>(rows) * cols; }

// The shifted scaled values of state i at step k: d for the upper bound,
// e for the lower one.
double shifted_upper(const Problem &pb, const Vector &x, int k, int i) {
  return (x[i] - pb.etatsup[pb.n * k + i]) / pb.alpha[i] + pb.p[i] / pb.penalty;
}

double shifted_lower(const Problem &pb, const Vector &x, int k, int i) {
  return (pb.etatinf[pb.n * k + i] - x[i]) / pb.alpha[i] + pb.p[pb.n + i] / pb.penalty;
}

double penalty_at(const Problem &pb, const Vector &x, int k) {
  double sum = 0.0;
  for (int i = 0; i < pb.n; ++i) {
    const double d = std::max(0.0, shifted_upper(pb, x, k, i));
    const double e = std::max(0.0, shifted_lower(pb, x, k, i));
    sum += pb.penalty / 2 * (d * d + e * e);
  }
  return sum;
}

}  // namespace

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
  inputs.resize(5);
  return inputs;
}

Vector column_of(const Vector &array, int rows, int k) {
  const auto from = array.begin() + static_cast<std::ptrdiff_t>(rows) * k;
  return Vector(from, from + rows);
}

void widen_bounds(Problem &pb) {
  pb.etatinf.assign(entries(pb.n, pb.t + 1), -1e6);
  pb.etatsup.assign(entries(pb.n, pb.t + 1), 1e6);
}

Problem make_problem(const Model &model, int t) {
  Problem pb;
  pb.n = model.n;
  pb.c = model.c;
  pb.t = t;
  pb.cmdt.resize(entries(pb.c, t));
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < pb.c; ++i) {
      pb.cmdt[i + pb.c * k] = 0.4 * std::sin(0.9 * (i + 1) + 1.3 * k);
    }
  }
  for (int i = 0; i < pb.n; ++i) {
    pb.init_etat.push_back(0.2 + 0.15 * i);
    pb.alpha.push_back(1.0 + 0.25 * i);
  }
  pb.p.resize(entries(2, pb.n));
  for (int i = 0; i < pb.n; ++i) {
    pb.p[i] = 0.1 * (i + 1);
    pb.p[pb.n + i] = 0.05 * (i + 1);
  }
  pb.penalty = 4.0;

  widen_bounds(pb);
  const Vector x = simulate(model, pb);
  for (int k = 0; k <= t; ++k) {
    for (int i = 0; i < pb.n; ++i) {
      const int at = pb.n * k + i;
      switch ((k + 2 * i) % 3) {
        case 0:  // upper bound violated
          pb.etatsup[at] = x[at] - 0.3;
          pb.etatinf[at] = x[at] - 2.0;
          break;
        case 1:  // lower bound violated
          pb.etatinf[at] = x[at] + 0.25;
          pb.etatsup[at] = x[at] + 2.0;
          break;
        default:  // both hold
          pb.etatinf[at] = x[at] - 0.6;
          pb.etatsup[at] = x[at] + 0.6;
          break;
      }
    }
  }
  return pb;
}

Vector simulate(const Model &model, const Problem &pb) {
  Vector trajectory = pb.init_etat;
  for (int k = 0; k < pb.t; ++k) {
    const Vector next = model.f(column_of(pb.cmdt, pb.c, k), column_of(trajectory, pb.n, k), k);
    trajectory.insert(trajectory.end(), next.begin(), next.end());
  }
  return trajectory;
}

double penalised_running_cost(const Model &model, const Problem &pb, const Vector &trajectory,
                              int k) {
  const Vector x = column_of(trajectory, pb.n, k);
  return model.L(column_of(pb.cmdt, pb.c, k), x, k) + penalty_at(pb, x, k);
}

double penalised_cost(const Model &model, const Problem &pb) {
  const Vector trajectory = simulate(model, pb);
  double cost = 0.0;
  for (int k = 0; k < pb.t; ++k) {
    cost += penalised_running_cost(model, pb, trajectory, k);
  }
  const Vector last = column_of(trajectory, pb.n, pb.t);
  return cost + model.phi(last, pb.t) + penalty_at(pb, last, pb.t);
}

Vector scaled_bound_values(const Problem &pb, const Vector &trajectory) {
  Vector values;
  for (int k = 0; k <= pb.t; ++k) {
    for (int i = 0; i < pb.n; ++i) {
      values.push_back((trajectory[pb.n * k + i] - pb.etatsup[pb.n * k + i]) / pb.alpha[i]);
    }
    for (int i = 0; i < pb.n; ++i) {
      values.push_back((pb.etatinf[pb.n * k + i] - trajectory[pb.n * k + i]) / pb.alpha[i]);
    }
  }
  return values;
}

BoundCensus census(const Problem &pb, const Vector &trajectory) {
  BoundCensus counted;
  counted.smallest_margin = std::numeric_limits<double>::infinity();
  for (int k = 0; k <= pb.t; ++k) {
    const Vector x = column_of(trajectory, pb.n, k);
    for (int i = 0; i < pb.n; ++i) {
      for (const double shifted : {shifted_upper(pb, x, k, i), shifted_lower(pb, x, k, i)}) {
        (shifted > 0 ? counted.active : counted.inactive) += 1;
        counted.smallest_margin = std::min(counted.smallest_margin, std::fabs(shifted));
      }
    }
  }
  return counted;
}

}  // namespace mvt::test
