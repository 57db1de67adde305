/*
 * Turns a checked control problem into one flat vector of controls and states with bounds, makes
 * the starting point in that vector, and computes from an iterate the residuals, barrier terms and
 * gradients the method needs. unknowns_of comes first, because the later steps read its Unknowns
 * and do not alter it. first_point then sets v and the bound multipliers, but not values,
 * derivatives or lambda. The model's values and derivatives must be taken at v before the
 * gradients are formed, and any later change to v makes them stale. estimate_costates combines
 * those derivatives with the bound multipliers to set lambda, which dynamics_gradient reads.
 */
#include "iterate.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "dense.h"

namespace mvt::ipm {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The first point (Waechter and Biegler 2006, its initialization), with
// IPOPT's bound_push (kappa_1) and bound_frac (kappa_2) and its largest
// first costate, constr_mult_init_max.
constexpr double bound_push = 1e-2;
constexpr double bound_frac = 1e-2;
constexpr double multiplier_init_max = 1e3;
// The damping of the variables bounded on one side only (Waechter and
// Biegler 2006, the handling of unbounded solution sets): IPOPT's kappa_d.
constexpr double kappa_d = 1e-5;

void check_size(const std::vector<double> &v, std::size_t size, const char *what) {
  if (v.size() != size) {
    throw std::invalid_argument(std::string("mvt::ipm::solve: wrong size of ") + what);
  }
}

void check_problem(const Problem &p) {
  if (p.n < 1 || p.c < 1 || p.t < 1) {
    throw std::invalid_argument("mvt::ipm::solve: N, C and T must be positive");
  }
  // The sizes are settled before the loops below, which use one index for both the lower and the
  // upper vector. State bounds have T + 1 columns, so the column of the given x_0 must be present
  // and is checked too.
  check_size(p.initial_state, count(p.n, 1), "initial_state");
  check_size(p.state_lower, count(p.n, p.t + 1), "state_lower");
  check_size(p.state_upper, count(p.n, p.t + 1), "state_upper");
  check_size(p.alpha, count(p.n, 1), "alpha");
  check_size(p.control_lower, count(p.c, p.t), "control_lower");
  check_size(p.control_upper, count(p.c, p.t), "control_upper");
  check_size(p.initial_controls, count(p.c, p.t), "initial_controls");
  if (!p.initial_states.empty()) {
    check_size(p.initial_states, count(p.n, p.t + 1), "initial_states");
  }
  for (double a : p.alpha) {
    // The negated comparison also rejects NaN, for which a > 0.0 is false. primal_violation and
    // rounding_level divide by alpha, so zero must not pass.
    if (!(a > 0.0) || !std::isfinite(a)) {
      throw std::invalid_argument("mvt::ipm::solve: alpha must be positive and finite");
    }
  }
  for (std::size_t i = 0; i < p.state_lower.size(); ++i) {
    // Negating <= catches a NaN bound as well as crossed ones. Two bounds of +infinity, or two of
    // -infinity, would pass that test as equal, so they are refused separately; hence a variable
    // fixed by equal bounds has a finite value.
    if (!(p.state_lower[i] <= p.state_upper[i]) || p.state_lower[i] == infinity ||
        p.state_upper[i] == -infinity) {
      throw std::invalid_argument("mvt::ipm::solve: crossed or unmeetable state bounds");
    }
  }
  for (std::size_t i = 0; i < p.control_lower.size(); ++i) {
    if (!(p.control_lower[i] <= p.control_upper[i]) || p.control_lower[i] == infinity ||
        p.control_upper[i] == -infinity) {
      throw std::invalid_argument("mvt::ipm::solve: crossed or unmeetable control bounds");
    }
  }
}

// Moves every variable at least a little inside its bounds, as IPOPT does
// with bound_push and bound_frac.
void push_into_bounds(const Unknowns &space, std::vector<double> &v) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A fixed variable has infinite barrier bounds, so the pushes below would leave it alone; it
    // is put exactly on its value instead.
    if (space.fixed[i] != 0) {
      v[i] = space.original_lower[i];
      continue;
    }
    const double lo = space.lower[i];
    const double hi = space.upper[i];
    const double width = hi - lo;
    if (std::isfinite(lo)) {
      // The distance is relative to the bound but capped by a share of the width. Bounds 0 and 0.5
      // give min(0.01, 0.005) = 0.005, so v ends in [0.005, 0.495]. As each side takes at most 1%
      // of the width, the upper push cannot undo the lower one.
      const double push = std::fmin(bound_push * std::fmax(1.0, std::fabs(lo)),
                                    std::isfinite(width) ? bound_frac * width : infinity);
      v[i] = std::fmax(v[i], lo + push);
    }
    if (std::isfinite(hi)) {
      const double push = std::fmin(bound_push * std::fmax(1.0, std::fabs(hi)),
                                    std::isfinite(width) ? bound_frac * width : infinity);
      v[i] = std::fmin(v[i], hi - push);
    }
  }
}

}  // namespace

// Equal bounds fix their variable: it has no barrier term (lower and
// upper infinite) but an equality.
Unknowns unknowns_of(const Problem &problem, double fixed_regularisation) {
  check_problem(problem);
  Unknowns s;
  s.problem = problem;
  s.layout = Layout{problem.n, problem.c, problem.t};
  s.size = s.layout.size();
  const std::size_t size = index(s.size);
  s.lower.assign(size, -infinity);
  s.upper.assign(size, infinity);
  s.layout.scatter(problem.control_lower.data(), problem.state_lower.data(), s.lower.data());
  s.layout.scatter(problem.control_upper.data(), problem.state_upper.data(), s.upper.data());
  s.scale.assign(size, 1.0);
  for (int k = 1; k <= problem.t; ++k) {
    for (int i = 0; i < problem.n; ++i) {
      s.scale[index(s.layout.x(k) + i)] = problem.alpha[index(i)];
    }
  }
  // Copied before the loop below replaces the bounds of fixed variables by infinities; the fixed
  // value can be read only from here afterwards.
  s.original_lower = s.lower;
  s.original_upper = s.upper;
  s.fixed.assign(size, 0);
  s.rho.assign(size, 0.0);
  for (std::size_t i = 0; i < size; ++i) {
    if (s.lower[i] == s.upper[i]) {
      s.fixed[i] = 1;
      // Dividing by the squared scale makes the weight act on the deviation in units of alpha.
      // With fixed_regularisation 1e-8 and scale 10, rho is 1 / (1e-8 * 100) = 1e6. The
      // regularisation must not be zero, or rho becomes infinite.
      s.rho[i] = 1.0 / (fixed_regularisation * s.scale[i] * s.scale[i]);
      s.lower[i] = -infinity;
      s.upper[i] = infinity;
    }
  }
  return s;
}

// An empty vector gives 0. std::fmax passes over a NaN operand, so the result says nothing about
// whether v holds one.
double largest_magnitude(const std::vector<double> &v) {
  double largest = 0.0;
  for (double value : v) {
    largest = std::fmax(largest, std::fabs(value));
  }
  return largest;
}

std::vector<double> residual(const Unknowns &space, const std::vector<double> &v,
                             const Values &values) {
  const int n = space.problem.n;
  std::vector<double> r(values.next);
  for (int k = 0; k < space.problem.t; ++k) {
    for (int i = 0; i < n; ++i) {
      r[index(offset(k, n) + i)] -= v[index(space.layout.x(k + 1) + i)];
    }
  }
  return r;
}

// The 1-norm, as IPOPT measures theta.
double theta(const Unknowns &space, const std::vector<double> &v,
             const std::vector<double> &residual) {
  // Sums raw distances, not divided by alpha as in primal_violation. Residuals 0.5 and -0.25 with
  // a fixed variable at 1.1 instead of 1 give 0.85. Bounds of variables that are not fixed do not
  // count here, since the barrier handles them.
  double sum = 0.0;
  for (double value : residual) {
    sum += std::fabs(value);
  }
  for (std::size_t i = 0; i < index(space.size); ++i) {
    if (space.fixed[i] != 0) {
      sum += std::fabs(v[i] - space.original_lower[i]);
    }
  }
  return sum;
}

// The objective, the logarithms of the slacks (the barrier problem of
// Waechter and Biegler 2006, with lower and upper bounds) and the small
// linear damping kappa_d of the variables bounded on one side only.
double barrier(const Unknowns &space, const std::vector<double> &v, const Values &values,
               double mu) {
  double sum = values.objective;
  for (std::size_t i = 0; i < index(space.size); ++i) {
    const bool has_lower = space.has_lower(i);
    const bool has_upper = space.has_upper(i);
    if (has_lower) {
      // The slack must be positive: the logarithm is infinite at zero and NaN below it. With one
      // bound, -mu log(s) falls without limit as s grows; the damping term stops this and puts the
      // minimum of the two terms at s = 1 / kappa_d = 1e5, whatever mu is.
      sum -= mu * std::log(space.slack_lower(v, i));
      if (!has_upper) {
        sum += kappa_d * mu * space.slack_lower(v, i);
      }
    }
    if (has_upper) {
      sum -= mu * std::log(space.slack_upper(v, i));
      if (!has_lower) {
        sum += kappa_d * mu * space.slack_upper(v, i);
      }
    }
  }
  return sum;
}

std::vector<double> objective_gradient(const Unknowns &space, const Iterate &it) {
  const int n = space.problem.n;
  const int c = space.problem.c;
  const int t = space.problem.t;
  const Layout &layout = space.layout;
  const Derivatives &d = it.derivatives;
  std::vector<double> g(index(space.size), 0.0);
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < c; ++i) {
      g[index(layout.u(k) + i)] = d.l_u[index(offset(k, c) + i)];
    }
    // x_0 is given and has no place among the unknowns, so l_x of step 0 is left out.
    for (int i = 0; k > 0 && i < n; ++i) {
      g[index(layout.x(k) + i)] = d.l_x[index(offset(k, n) + i)];
    }
  }
  for (int i = 0; i < n; ++i) {
    g[index(layout.x(t) + i)] = d.phi_x[index(i)];
  }
  return g;
}

std::vector<double> barrier_gradient(const Unknowns &space, const Iterate &it, double mu) {
  std::vector<double> g = objective_gradient(space, it);
  for (std::size_t i = 0; i < index(space.size); ++i) {
    const bool has_lower = space.has_lower(i);
    const bool has_upper = space.has_upper(i);
    if (has_lower) {
      // This must stay the exact derivative of barrier(), damping included. With mu 0.1, slack 0.5
      // and both bounds present, the lower side adds -0.2. The upper slack falls as v rises, so
      // both signs turn round below.
      g[i] -= mu / space.slack_lower(it.v, i) - (has_upper ? 0.0 : kappa_d * mu);
    }
    if (has_upper) {
      g[i] += mu / space.slack_upper(it.v, i) - (has_lower ? 0.0 : kappa_d * mu);
    }
  }
  return g;
}

std::vector<double> lagrangian_gradient(const Unknowns &space, const Iterate &it,
                                        double negligible) {
  std::vector<double> g = dynamics_gradient(space, it);
  add_bound_multipliers(space, it, negligible, g);
  return g;
}

std::vector<double> dynamics_gradient(const Unknowns &space, const Iterate &it) {
  const int n = space.problem.n;
  const int c = space.problem.c;
  const int t = space.problem.t;
  const Layout &layout = space.layout;
  const Derivatives &d = it.derivatives;
  // Each entry of the objective's gradient takes one term of lambda' (f -
  // x_next) before its product with a Jacobian: the sum of two terms is the
  // same whichever comes first.
  std::vector<double> g = objective_gradient(space, it);
  for (int k = 0; k < t; ++k) {
    const double *lambda = it.lambda.data() + offset(k, n);
    double *gu = g.data() + layout.u(k);
    dense::multiply_vector(true, n, c, 1.0, d.f_u.data() + offset(k, n * c), lambda, 1.0, gu);
    // lambda of step k meets x_{k+1} with factor -1 and u_k and x_k through the Jacobians. A state
    // between the ends thus collects -lambda from step k - 1 and the f_x product from step k,
    // while x_T gets just the first.
    double *next = g.data() + layout.x(k + 1);
    for (int i = 0; i < n; ++i) {
      next[i] -= lambda[i];
    }
    if (k > 0) {
      double *gx = g.data() + layout.x(k);
      dense::multiply_vector(true, n, n, 1.0, d.f_x.data() + offset(k, n * n), lambda, 1.0, gx);
    }
  }
  return g;
}

void add_bound_multipliers(const Unknowns &space, const Iterate &it, double negligible,
                           std::vector<double> &g) {
  // A multiplier equal to negligible is dropped too. y_fixed belongs to an equality and may have
  // either sign, so it is added without a threshold. The function adds to g, so each threshold
  // needs a fresh copy of the first part.
  auto kept = [negligible](double z) { return z > negligible ? z : 0.0; };
  for (std::size_t i = 0; i < index(space.size); ++i) {
    g[i] += kept(it.z_upper[i]) - kept(it.z_lower[i]) + it.y_fixed[i];
  }
}

double primal_violation(const Unknowns &space, const std::vector<double> &v, const Values &values) {
  const Problem &p = space.problem;
  const std::vector<double> r = residual(space, v, values);
  double largest = 0.0;
  for (int k = 0; k < p.t; ++k) {
    for (int i = 0; i < p.n; ++i) {
      largest = std::fmax(largest, std::fabs(r[index(offset(k, p.n) + i)]) / p.alpha[index(i)]);
    }
  }
  for (std::size_t i = 0; i < index(space.size); ++i) {
    // The original bounds keep fixed variables in the measure: for them the larger of the two
    // differences is |v - b|. An infinite bound gives -infinity, which the maximum with 0 removes.
    const double below = space.original_lower[i] - v[i];
    const double above = v[i] - space.original_upper[i];
    largest = std::fmax(largest, std::fmax(0.0, std::fmax(below, above)) / space.scale[i]);
  }
  return largest;
}

double rounding_level(const Unknowns &space, const std::vector<double> &v) {
  // Dividing by the smallest alpha takes the worst case of the scaling in primal_violation. With a
  // largest entry of 50 and a smallest alpha of 0.1, the level is about 2.2e-13 * 50 / 0.1 =
  // 1.1e-10.
  return 1e3 * std::numeric_limits<double>::epsilon() * std::fmax(1.0, largest_magnitude(v)) /
         *std::min_element(space.problem.alpha.begin(), space.problem.alpha.end());
}

void first_point(const Unknowns &space, Evaluator &evaluator, const std::vector<double> *states,
                 Iterate &it) {
  const Problem &p = space.problem;
  const Layout &layout = space.layout;
  it.v.assign(index(space.size), 0.0);
  layout.scatter(p.initial_controls.data(), nullptr, it.v.data());
  // The controls are moved before the trajectory is computed, so the states follow from the
  // controls actually kept. The second push below finds them already inside and leaves them
  // unchanged.
  push_into_bounds(space, it.v);
  if (states != nullptr) {
    layout.scatter(nullptr, states->data(), it.v.data());
  } else {
    // The trajectory of the controls, step by step.
    std::vector<double> next(index(p.n));
    // x points first at the given state and then into it.v, which must not be resized during the
    // loop. The model writes to next, so a call that throws leaves no half-written state in v; the
    // remaining states keep their values from the first push.
    const double *x = p.initial_state.data();
    for (int k = 0; k < p.t; ++k) {
      try {
        evaluator.call(Role::f, it.v.data() + layout.u(k), x, k, next.data());
      } catch (const EvaluationFailure &) {
        break;  // the solve's own evaluation reports it
      }
      std::copy(next.begin(), next.end(), it.v.begin() + layout.x(k + 1));
      x = it.v.data() + layout.x(k + 1);
    }
    for (double &value : it.v) {
      // A diverging trajectory can overflow, and a state without bounds would keep the infinity
      // through the push. Zero is a finite start, which the push then moves inside the bounds if
      // needed.
      if (!std::isfinite(value)) {
        value = 0.0;
      }
    }
  }
  push_into_bounds(space, it.v);
  reset_multipliers(space, it);
}

void reset_multipliers(const Unknowns &space, Iterate &it) {
  const std::size_t size = index(space.size);
  it.z_lower.assign(size, 0.0);
  it.z_upper.assign(size, 0.0);
  it.y_fixed.assign(size, 0.0);
  for (std::size_t i = 0; i < size; ++i) {
    it.z_lower[i] = space.has_lower(i) ? 1.0 : 0.0;
    it.z_upper[i] = space.has_upper(i) ? 1.0 : 0.0;
  }
}

// Where IPOPT finds its first equality multipliers by least squares, the
// stage structure gives them by the adjoint recursion; IPOPT's bound on
// their size, constr_mult_init_max, still applies.
void estimate_costates(const Unknowns &space, Iterate &it) {
  const int n = space.problem.n;
  const int t = space.problem.t;
  const Layout &layout = space.layout;
  const Derivatives &d = it.derivatives;
  it.lambda.assign(count(n, t), 0.0);
  auto bound_term = [&](std::ptrdiff_t at, int i) {
    return it.z_upper[index(at + i)] - it.z_lower[index(at + i)] + it.y_fixed[index(at + i)];
  };
  double *last = it.lambda.data() + offset(t - 1, n);
  for (int i = 0; i < n; ++i) {
    last[i] = d.phi_x[index(i)] + bound_term(layout.x(t), i);
  }
  // Setting the gradient for x_k to zero gives lambda_{k-1} = l_x + f_x' lambda_k + the bound
  // terms, so the steps must run backwards from the last costate. With l_x 1, f_x 0.5, lambda_k 2
  // and no bound terms, the result is 2. For T = 1 the loop does not run.
  for (int k = t - 1; k >= 1; --k) {
    double *lambda = it.lambda.data() + offset(k - 1, n);
    for (int i = 0; i < n; ++i) {
      lambda[i] = d.l_x[index(offset(k, n) + i)] + bound_term(layout.x(k), i);
    }
    dense::multiply_vector(true, n, n, 1.0, d.f_x.data() + offset(k, n * n),
                           it.lambda.data() + offset(k, n), 1.0, lambda);
  }
  // One entry above the limit discards the whole estimate; clipping single entries would break the
  // recursion that links the steps.
  if (largest_magnitude(it.lambda) > multiplier_init_max) {
    std::fill(it.lambda.begin(), it.lambda.end(), 0.0);
  }
}

}  // namespace mvt::ipm
