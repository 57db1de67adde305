#include "interior_point.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "dense.h"
#include "evaluation.h"
#include "restoration.h"
#include "riccati.h"
#include "stage_bfgs.h"

namespace mvt::ipm {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr const char *line_search_failure = "the line search found no acceptable step";

// The constants of Waechter and Biegler (2006), with IPOPT's defaults.
constexpr double kappa_epsilon = 10.0;  // barrier problem solved to kappa_epsilon mu
constexpr double kappa_mu = 0.2;        // linear decrease of mu
constexpr double theta_mu = 1.5;        // superlinear decrease of mu
constexpr double tau_min = 0.99;        // fraction to the boundary
constexpr double kappa_sigma = 1e10;    // how far z may stray from mu / s
constexpr double s_max = 100.0;         // scaling of the dual infeasibility
constexpr double gamma_theta = 1e-5;    // filter margins
constexpr double gamma_phi = 1e-8;
constexpr double switching_delta = 1.0;  // switching condition
constexpr double s_theta = 1.1;
constexpr double s_phi = 2.3;
constexpr double eta_phi = 1e-4;  // Armijo
constexpr double gamma_alpha = 0.05;
constexpr double kappa_soc = 0.99;
constexpr int most_corrections = 4;
constexpr double kappa_d = 1e-5;  // damping of variables bounded on one side
constexpr double delta_w_first = 1e-4;
constexpr double delta_w_least = 1e-20;
constexpr double delta_w_most = 1e40;
constexpr double kappa_w_minus = 1.0 / 3.0;
constexpr double kappa_w_plus = 8.0;
constexpr double kappa_w_plus_first = 100.0;
constexpr double bound_push = 1e-2;
constexpr double bound_frac = 1e-2;
constexpr double multiplier_init_max = 1e3;
constexpr double kappa_restoration = 0.9;  // restoration ends when theta falls below this fraction

std::size_t index(std::ptrdiff_t i) { return static_cast<std::size_t>(i); }

std::size_t count(int a, int b) {
  return static_cast<std::size_t>(a) * static_cast<std::size_t>(b);
}

std::ptrdiff_t offset(int k, int per_step) {
  return static_cast<std::ptrdiff_t>(k) * static_cast<std::ptrdiff_t>(per_step);
}

double largest_magnitude(const std::vector<double> &v) {
  double largest = 0.0;
  for (double value : v) {
    largest = std::fmax(largest, std::fabs(value));
  }
  return largest;
}

void check_size(const std::vector<double> &v, std::size_t size, const char *what) {
  if (v.size() != size) {
    throw std::invalid_argument(std::string("mvt::ipm::solve: wrong size of ") + what);
  }
}

std::string describe_failure(const Failure &failure) {
  char text[160];
  if (failure.code != 0) {
    std::snprintf(text, sizeof text, "%s failed at step %d (code %d)", role_name(failure.role),
                  failure.step, failure.code);
  } else {
    std::snprintf(text, sizeof text, "%s returned %s at step %d", role_name(failure.role),
                  failure.not_a_number ? "NaN" : "an infinite value", failure.step);
  }
  return text;
}

}  // namespace

const char *status_name(Status status) {
  switch (status) {
    case Status::converged:
      return "converged";
    case Status::iteration_limit:
      return "iteration-limit";
    case Status::precision_limit:
      return "precision-limit";
    case Status::infeasible:
      return "infeasible";
    case Status::unbounded:
      return "unbounded";
    case Status::failed:
      return "failed";
    case Status::stopped:
      return "stopped";
    case Status::running:
      return "running";
  }
  return "";
}

const char *hessian_mode_name(HessianMode mode) {
  return mode == HessianMode::differences ? "differences" : "bfgs";
}

bool hessian_mode_from_name(const std::string &name, HessianMode *mode) {
  if (name == "differences") {
    *mode = HessianMode::differences;
    return true;
  }
  if (name == "bfgs") {
    *mode = HessianMode::stage_bfgs;
    return true;
  }
  return false;
}

std::vector<double> expand_control_bound(const std::vector<double> &bound, int controls,
                                         int steps) {
  std::vector<double> full(count(controls, steps));
  for (int k = 0; k < steps; ++k) {
    for (int i = 0; i < controls; ++i) {
      const std::size_t at = count(k, controls) + static_cast<std::size_t>(i);
      if (bound.size() == 1) {
        full[at] = bound[0];
      } else if (bound.size() == static_cast<std::size_t>(controls)) {
        full[at] = bound[static_cast<std::size_t>(i)];
      } else if (bound.size() == full.size()) {
        full[at] = bound[at];
      } else {
        return {};
      }
    }
  }
  return full;
}

// The iterate of the method: primal vector, bound multipliers, costates.
struct Iterate {
  std::vector<double> v;
  std::vector<double> z_lower;
  std::vector<double> z_upper;
  std::vector<double> y_fixed;  // of the equalities v_i = b_i of fixed variables, 0 elsewhere
  std::vector<double> lambda;   // N x T
};

// The errors of the optimality conditions at an iterate, for a barrier
// parameter mu (0 for the problem itself).
struct Errors {
  double primal = 0.0;
  double dual = 0.0;
  double complementarity = 0.0;
  // The duality gap sum s z relative to max(1, |J|), and the number of
  // bound multipliers it counts.
  double gap = 0.0;
  int counted = 0;
  double overall() const { return std::fmax(primal, std::fmax(dual, complementarity)); }
};

class Solver {
 public:
  Solver(TrajectoryModel &model, const Problem &problem, const Options &options);

  Result run();

  // For the restoration phase: the point to start from, a barrier
  // parameter, and the test that ends it early (on the restoration
  // problem's primal vector).
  void start_from(const std::vector<double> &states);
  void set_early_stop(std::function<bool(const std::vector<double> &)> stop) {
    early_stop_ = std::move(stop);
  }
  void mark_restoration() { in_restoration_ = true; }
  const Iterate &iterate() const { return it_; }
  bool stopped_early() const { return stopped_early_; }

 private:
  void check_problem() const;
  void set_bounds();
  void set_initial_point();
  void push_into_bounds(std::vector<double> &v) const;
  void reset_multipliers();
  void estimate_costates();

  double slack_lower(const std::vector<double> &v, std::size_t i) const { return v[i] - lower_[i]; }
  double slack_upper(const std::vector<double> &v, std::size_t i) const { return upper_[i] - v[i]; }
  std::vector<double> residual(const std::vector<double> &v, const Values &values) const;
  // The infeasibility of the filter: |c|_1 of the dynamics and the
  // distance of the fixed variables from their values.
  double theta(const std::vector<double> &v, const std::vector<double> &residual) const;
  double barrier(const std::vector<double> &v, const Values &values) const;
  std::vector<double> barrier_gradient() const;
  std::vector<double> lagrangian_gradient(double negligible) const;
  Errors errors(double mu, double negligible = 0.0) const;
  Errors final_errors() const;
  bool converged() const;
  bool unbounded() const;
  double rounding_level(const std::vector<double> &v) const;
  Status status_here() const;
  Status stalled_status() const;
  bool indefinite_here();
  double least_mu() const;
  double primal_violation() const { return primal_violation(it_.v, values_); }
  double primal_violation(const std::vector<double> &v, const Values &values) const;

  void build_system(HessianMode hessian);
  bool factorise();
  void directions();
  void fixed_multiplier_steps();
  double fraction_to_boundary(const std::vector<double> &v, const std::vector<double> &dv,
                              double tau) const;
  double multiplier_step(double tau) const;
  bool line_search();
  bool acceptable(double theta_trial, double phi_trial, double theta0, double phi0, double slope,
                  double alpha, bool *f_type) const;
  bool in_filter(double theta_trial, double phi_trial) const;
  void accept(std::vector<double> v, Values values, double alpha);
  void update_bfgs(const std::vector<double> &v_old, const Derivatives &old);

  bool restore();
  double restored_violation(const RestorationModel &elastic, const std::vector<double> &w);
  void record(double step, int trials);
  void log_line(const Iteration &row) const;
  void finish(Result &result);
  void current_point(std::vector<double> &u, std::vector<double> &x) const;
  bool monitor_stops() const;
  bool stall_stops(double step);

  TrajectoryModel &model_;
  Problem problem_;
  Options options_;
  Layout layout_;
  Evaluator evaluator_;
  int nv_ = 0;
  std::vector<double> lower_;
  std::vector<double> upper_;
  std::vector<double> original_lower_;
  std::vector<double> original_upper_;
  std::vector<double> scale_;  // alpha of each state, 1 for controls
  // Variables whose bounds are equal: no barrier, an equality v_i = b_i
  // (b_i in original_lower_) with its multiplier y_fixed, whose Newton row
  // is regularised by 1 / rho_i (the weight rho_i on the diagonal).
  std::vector<char> fixed_;
  std::vector<double> rho_;
  Iterate it_;
  Values values_;
  Derivatives derivatives_;
  double mu_ = 0.1;
  double theta_max_ = 0.0;
  double theta_min_ = 0.0;
  std::vector<std::pair<double, double>> filter_;
  StageSystem system_;
  Riccati riccati_;
  StageStep step_;
  StageBfgs bfgs_;
  double delta_w_ = 0.0;
  double last_delta_w_ = 0.0;
  std::vector<double> dv_;
  std::vector<double> dz_lower_;
  std::vector<double> dz_upper_;
  std::vector<double> dy_fixed_;
  std::vector<double> dlambda_;
  double alpha_primal_ = 0.0;
  int trials_ = 0;
  int iteration_ = 0;
  bool in_restoration_ = false;
  bool stopped_early_ = false;
  bool infeasible_ = false;
  bool given_states_ = false;
  std::vector<double> start_states_;
  std::function<bool(const std::vector<double> &)> early_stop_;
  std::vector<Iteration> history_;
  long long value_sweeps_ = 0;
  long long derivative_sweeps_ = 0;
  long long hessian_sweeps_ = 0;
  std::array<long long, role_count> extra_calls_{};  // those of a restoration phase
  std::string message_;
  double first_objective_ = 0.0;
  bool has_rejected_ = false;
  Failure rejected_;
  bool factorised_ = false;  // a factorisation was made
  // What Options::stall watches: short steps in a row, iterations since
  // the least error so far was halved, and where it was called.
  int short_steps_ = 0;
  int since_progress_ = 0;
  double least_error_ = infinity;
  int stall_iteration_ = 0;
  bool stopped_at_stall_ = false;
};

Solver::Solver(TrajectoryModel &model, const Problem &problem, const Options &options)
    : model_(model),
      problem_(problem),
      options_(options),
      layout_{problem.n, problem.c, problem.t},
      evaluator_(model, layout_, problem.initial_state) {
  check_problem();
  nv_ = layout_.size();
  set_bounds();
}

void Solver::check_problem() const {
  const Problem &p = problem_;
  if (p.n < 1 || p.c < 1 || p.t < 1) {
    throw std::invalid_argument("mvt::ipm::solve: N, C and T must be positive");
  }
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
    if (!(a > 0.0) || !std::isfinite(a)) {
      throw std::invalid_argument("mvt::ipm::solve: alpha must be positive and finite");
    }
  }
  for (std::size_t i = 0; i < p.state_lower.size(); ++i) {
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

// The bounds of the flat vector.  Equal bounds fix their variable: it has
// no barrier term (lower_ and upper_ infinite) but an equality.
void Solver::set_bounds() {
  const int n = problem_.n;
  const int c = problem_.c;
  lower_.assign(index(nv_), -infinity);
  upper_.assign(index(nv_), infinity);
  scale_.assign(index(nv_), 1.0);
  for (int k = 0; k < problem_.t; ++k) {
    for (int i = 0; i < c; ++i) {
      const std::size_t at = index(layout_.u(k) + i);
      lower_[at] = problem_.control_lower[count(k, c) + static_cast<std::size_t>(i)];
      upper_[at] = problem_.control_upper[count(k, c) + static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < n; ++i) {
      const std::size_t at = index(layout_.x(k + 1) + i);
      lower_[at] = problem_.state_lower[count(k + 1, n) + static_cast<std::size_t>(i)];
      upper_[at] = problem_.state_upper[count(k + 1, n) + static_cast<std::size_t>(i)];
      scale_[at] = problem_.alpha[static_cast<std::size_t>(i)];
    }
  }
  original_lower_ = lower_;
  original_upper_ = upper_;
  fixed_.assign(index(nv_), 0);
  rho_.assign(index(nv_), 0.0);
  for (std::size_t i = 0; i < lower_.size(); ++i) {
    if (lower_[i] == upper_[i]) {
      fixed_[i] = 1;
      rho_[i] = 1.0 / (options_.fixed_regularisation * scale_[i] * scale_[i]);
      lower_[i] = -infinity;
      upper_[i] = infinity;
    }
  }
}

void Solver::start_from(const std::vector<double> &states) {
  given_states_ = true;
  start_states_ = states;
}

// Moves every variable at least a little inside its bounds, as IPOPT does
// with bound_push and bound_frac.
void Solver::push_into_bounds(std::vector<double> &v) const {
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (fixed_[i] != 0) {
      v[i] = original_lower_[i];
      continue;
    }
    const double lo = lower_[i];
    const double hi = upper_[i];
    const double width = hi - lo;
    if (std::isfinite(lo)) {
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

void Solver::set_initial_point() {
  const int n = problem_.n;
  const int c = problem_.c;
  const int t = problem_.t;
  it_.v.assign(index(nv_), 0.0);
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < c; ++i) {
      it_.v[index(layout_.u(k) + i)] =
          problem_.initial_controls[count(k, c) + static_cast<std::size_t>(i)];
    }
  }
  push_into_bounds(it_.v);
  const std::vector<double> *states = nullptr;
  if (given_states_) {
    states = &start_states_;
  } else if (!problem_.initial_states.empty()) {
    states = &problem_.initial_states;
  }
  if (states != nullptr) {
    for (int k = 1; k <= t; ++k) {
      for (int i = 0; i < n; ++i) {
        it_.v[index(layout_.x(k) + i)] = (*states)[count(k, n) + static_cast<std::size_t>(i)];
      }
    }
  } else {
    // The trajectory of the controls, step by step.
    std::vector<double> next(index(n));
    const double *x = problem_.initial_state.data();
    for (int k = 0; k < t; ++k) {
      try {
        evaluator_.call(Role::f, it_.v.data() + layout_.u(k), x, k, next.data());
      } catch (const EvaluationFailure &) {
        break;  // the solve's own evaluation reports it
      }
      std::copy(next.begin(), next.end(), it_.v.begin() + layout_.x(k + 1));
      x = it_.v.data() + layout_.x(k + 1);
    }
    for (double &value : it_.v) {
      if (!std::isfinite(value)) {
        value = 0.0;
      }
    }
  }
  push_into_bounds(it_.v);
  reset_multipliers();
}

void Solver::reset_multipliers() {
  it_.z_lower.assign(index(nv_), 0.0);
  it_.z_upper.assign(index(nv_), 0.0);
  it_.y_fixed.assign(index(nv_), 0.0);
  for (std::size_t i = 0; i < index(nv_); ++i) {
    it_.z_lower[i] = std::isfinite(lower_[i]) ? 1.0 : 0.0;
    it_.z_upper[i] = std::isfinite(upper_[i]) ? 1.0 : 0.0;
  }
}

// The costates that make the states' part of the Lagrangian's gradient
// vanish, by the adjoint recursion; none when they come out large.
void Solver::estimate_costates() {
  const int n = problem_.n;
  const int t = problem_.t;
  it_.lambda.assign(count(n, t), 0.0);
  auto bound_term = [&](std::ptrdiff_t at, int i) {
    return it_.z_upper[index(at + i)] - it_.z_lower[index(at + i)] + it_.y_fixed[index(at + i)];
  };
  double *last = it_.lambda.data() + offset(t - 1, n);
  for (int i = 0; i < n; ++i) {
    last[i] = derivatives_.phi_x[index(i)] + bound_term(layout_.x(t), i);
  }
  for (int k = t - 1; k >= 1; --k) {
    double *lambda = it_.lambda.data() + offset(k - 1, n);
    for (int i = 0; i < n; ++i) {
      lambda[i] = derivatives_.l_x[index(offset(k, n) + i)] + bound_term(layout_.x(k), i);
    }
    dense::multiply_vector(true, n, n, 1.0, derivatives_.f_x.data() + offset(k, n * n),
                           it_.lambda.data() + offset(k, n), 1.0, lambda);
  }
  if (largest_magnitude(it_.lambda) > multiplier_init_max) {
    std::fill(it_.lambda.begin(), it_.lambda.end(), 0.0);
  }
}

// c_k = f(u_k, x_k, k) - x_{k+1}, N x T.
std::vector<double> Solver::residual(const std::vector<double> &v, const Values &values) const {
  std::vector<double> r(values.next);
  for (int k = 0; k < problem_.t; ++k) {
    for (int i = 0; i < problem_.n; ++i) {
      r[index(offset(k, problem_.n) + i)] -= v[index(layout_.x(k + 1) + i)];
    }
  }
  return r;
}

double Solver::theta(const std::vector<double> &v, const std::vector<double> &residual) const {
  double sum = 0.0;
  for (double value : residual) {
    sum += std::fabs(value);
  }
  for (std::size_t i = 0; i < index(nv_); ++i) {
    if (fixed_[i] != 0) {
      sum += std::fabs(v[i] - original_lower_[i]);
    }
  }
  return sum;
}

// The barrier function: the objective, the logarithms of the slacks and a
// small linear damping of the variables bounded on one side only.
double Solver::barrier(const std::vector<double> &v, const Values &values) const {
  double sum = values.objective;
  for (std::size_t i = 0; i < index(nv_); ++i) {
    const bool has_lower = std::isfinite(lower_[i]);
    const bool has_upper = std::isfinite(upper_[i]);
    if (has_lower) {
      sum -= mu_ * std::log(slack_lower(v, i));
      if (!has_upper) {
        sum += kappa_d * mu_ * slack_lower(v, i);
      }
    }
    if (has_upper) {
      sum -= mu_ * std::log(slack_upper(v, i));
      if (!has_lower) {
        sum += kappa_d * mu_ * slack_upper(v, i);
      }
    }
  }
  return sum;
}

std::vector<double> Solver::barrier_gradient() const {
  const int n = problem_.n;
  const int c = problem_.c;
  const int t = problem_.t;
  std::vector<double> g(index(nv_), 0.0);
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < c; ++i) {
      g[index(layout_.u(k) + i)] = derivatives_.l_u[index(offset(k, c) + i)];
    }
    for (int i = 0; k > 0 && i < n; ++i) {
      g[index(layout_.x(k) + i)] = derivatives_.l_x[index(offset(k, n) + i)];
    }
  }
  for (int i = 0; i < n; ++i) {
    g[index(layout_.x(t) + i)] = derivatives_.phi_x[index(i)];
  }
  for (std::size_t i = 0; i < index(nv_); ++i) {
    const bool has_lower = std::isfinite(lower_[i]);
    const bool has_upper = std::isfinite(upper_[i]);
    if (has_lower) {
      g[i] -= mu_ / slack_lower(it_.v, i) - (has_upper ? 0.0 : kappa_d * mu_);
    }
    if (has_upper) {
      g[i] += mu_ / slack_upper(it_.v, i) - (has_lower ? 0.0 : kappa_d * mu_);
    }
  }
  return g;
}

// The gradient of the objective + lambda' (f - x_next) - z_L' s_L - z_U' s_U,
// the bound multipliers up to negligible taken as 0.
std::vector<double> Solver::lagrangian_gradient(double negligible) const {
  const int n = problem_.n;
  const int c = problem_.c;
  const int t = problem_.t;
  std::vector<double> g(index(nv_), 0.0);
  for (int k = 0; k < t; ++k) {
    const double *lambda = it_.lambda.data() + offset(k, n);
    double *gu = g.data() + layout_.u(k);
    for (int i = 0; i < c; ++i) {
      gu[i] = derivatives_.l_u[index(offset(k, c) + i)];
    }
    dense::multiply_vector(true, n, c, 1.0, derivatives_.f_u.data() + offset(k, n * c), lambda, 1.0,
                           gu);
    double *next = g.data() + layout_.x(k + 1);
    for (int i = 0; i < n; ++i) {
      next[i] -= lambda[i];
    }
    if (k > 0) {
      double *gx = g.data() + layout_.x(k);
      for (int i = 0; i < n; ++i) {
        gx[i] += derivatives_.l_x[index(offset(k, n) + i)];
      }
      dense::multiply_vector(true, n, n, 1.0, derivatives_.f_x.data() + offset(k, n * n), lambda,
                             1.0, gx);
    }
  }
  for (int i = 0; i < n; ++i) {
    g[index(layout_.x(t) + i)] += derivatives_.phi_x[index(i)];
  }
  auto kept = [negligible](double z) { return z > negligible ? z : 0.0; };
  for (std::size_t i = 0; i < index(nv_); ++i) {
    g[i] += kept(it_.z_upper[i]) - kept(it_.z_lower[i]) + it_.y_fixed[i];
  }
  return g;
}

// The largest violation, in units of alpha, of the dynamics and of the
// bounds as given (not relaxed).
double Solver::primal_violation(const std::vector<double> &v, const Values &values) const {
  const std::vector<double> r = residual(v, values);
  double largest = 0.0;
  for (int k = 0; k < problem_.t; ++k) {
    for (int i = 0; i < problem_.n; ++i) {
      largest = std::fmax(
          largest, std::fabs(r[index(offset(k, problem_.n) + i)]) / problem_.alpha[index(i)]);
    }
  }
  for (std::size_t i = 0; i < index(nv_); ++i) {
    const double below = original_lower_[i] - v[i];
    const double above = v[i] - original_upper_[i];
    largest = std::fmax(largest, std::fmax(0.0, std::fmax(below, above)) / scale_[i]);
  }
  return largest;
}

// The errors of the optimality conditions with the multipliers of the
// iterate, except that bound multipliers up to negligible count as 0 (a
// certificate of optimality may choose its multipliers; the dual
// infeasibility is that of the ones chosen).
Errors Solver::errors(double mu, double negligible) const {
  double sum_z = 0.0;
  int bounds = 0;
  double complementarity = 0.0;
  double gap = 0.0;
  int counted = 0;
  auto side = [&](double s, double z) {
    ++bounds;
    if (z <= negligible) {
      complementarity = std::fmax(complementarity, mu);
      return;
    }
    sum_z += z;
    gap += s * z;
    ++counted;
    complementarity = std::fmax(complementarity, std::fabs(s * z - mu));
  };
  for (std::size_t i = 0; i < index(nv_); ++i) {
    if (std::isfinite(lower_[i])) {
      side(slack_lower(it_.v, i), it_.z_lower[i]);
    }
    if (std::isfinite(upper_[i])) {
      side(slack_upper(it_.v, i), it_.z_upper[i]);
    }
  }
  double sum_lambda = 0.0;
  for (double value : it_.lambda) {
    sum_lambda += std::fabs(value);
  }
  double constraints = static_cast<double>(it_.lambda.size());
  for (std::size_t i = 0; i < index(nv_); ++i) {
    if (fixed_[i] != 0) {
      sum_lambda += std::fabs(it_.y_fixed[i]);
      constraints += 1.0;
    }
  }
  const double s_d =
      std::fmax(s_max, (sum_lambda + sum_z) / std::fmax(1.0, constraints + bounds)) / s_max;
  const double s_c = std::fmax(s_max, sum_z / std::fmax(1.0, bounds)) / s_max;
  Errors e;
  e.primal = primal_violation();
  e.dual = largest_magnitude(lagrangian_gradient(negligible)) / s_d;
  e.complementarity = complementarity / s_c;
  e.gap = gap / std::fmax(1.0, std::fabs(values_.objective));
  e.counted = counted;
  return e;
}

// The errors of the stopping test: bound multipliers below a tenth of the
// tolerance (those of bounds far from the point) count as 0, so that they
// do not swell the duality gap with mu each.
Errors Solver::final_errors() const { return errors(0.0, 0.1 * options_.tol); }

// Converged when the violation, the dual infeasibility and the
// complementarity are at most tol, and the duality gap too, relative to
// the objective: on a convex problem the objective is then within tol
// max(1, |J|) of the optimum (up to the first-order effect of the
// violation and of the dual infeasibility).
bool Solver::converged() const {
  const Errors e = final_errors();
  return e.overall() <= options_.tol && e.gap <= options_.tol;
}

// At a point that meets the dynamics and the bounds (to tol, or to the
// rounding of its largest variable), the objective far below that of the
// first point or a variable beyond diverging_iterates: the cost decreases
// without bound.  Never in the restoration phase, whose cost is bounded.
bool Solver::unbounded() const {
  if (in_restoration_) {
    return false;
  }
  const double largest = largest_magnitude(it_.v);
  const bool beyond =
      values_.objective < -objective_unbounded * std::fmax(1.0, std::fabs(first_objective_)) ||
      largest > diverging_iterates;
  return beyond && primal_violation() <= std::fmax(options_.tol, rounding_level(it_.v));
}

// The violation, in units of alpha, that the rounding of the variables of
// v alone can make.
double Solver::rounding_level(const std::vector<double> &v) const {
  return 1e3 * std::numeric_limits<double>::epsilon() * std::fmax(1.0, largest_magnitude(v)) /
         *std::min_element(problem_.alpha.begin(), problem_.alpha.end());
}

// The status the solve ends with at the current point, or running.
Status Solver::status_here() const {
  if (converged()) {
    return Status::converged;
  }
  if (unbounded()) {
    return Status::unbounded;
  }
  return iteration_ >= options_.max_iterations ? Status::iteration_limit : Status::running;
}

// The status of a solve that can make no further step from its point:
// the precision limit when the point is acceptable (its violation at most
// max(tol, acceptable_violation), its other errors at most max(tol,
// acceptable_tolerance)), infeasible when the restoration phase converged
// to a point that violates the dynamics or the bounds by more than tol
// and this one does too, failed otherwise.
Status Solver::stalled_status() const {
  if (unbounded()) {
    return Status::unbounded;
  }
  const Errors e = final_errors();
  const double loose = std::fmax(options_.tol, acceptable_tolerance);
  if (e.primal <= std::fmax(options_.tol, acceptable_violation) && e.dual <= loose &&
      e.complementarity <= loose && e.gap <= loose) {
    return Status::precision_limit;
  }
  return infeasible_ && e.primal > options_.tol ? Status::infeasible : Status::failed;
}

// Whether the reduced Hessian of the barrier problem, with difference
// Hessians, is not positive definite at the current point.
bool Solver::indefinite_here() {
  build_system(HessianMode::differences);
  return !riccati_.factorise(system_, 0.0);
}

// The least barrier parameter: tol / 10 as IPOPT's, or less when the
// bounds counted in the duality gap, each about mu there, would hold it
// above half the tolerance of the gap.
double Solver::least_mu() const {
  const Errors e = final_errors();
  return std::fmin(options_.tol / 10.0, 0.5 * options_.tol *
                                            std::fmax(1.0, std::fabs(values_.objective)) /
                                            std::fmax(1.0, static_cast<double>(e.counted)));
}

// The Hessians of the steps with the bounds' diagonal, the barrier
// gradient, the Jacobians and the residuals of the dynamics.
void Solver::build_system(HessianMode hessian) {
  const int n = problem_.n;
  const int c = problem_.c;
  const int t = problem_.t;
  const int m = n + c;
  system_.resize(n, c, t);
  const bool differences = hessian == HessianMode::differences;
  for (int k = 0; k < t; ++k) {
    double *h = system_.hessian_of(k);
    if (differences) {
      evaluator_.stage_hessian(it_.v.data(), k, derivatives_, it_.lambda.data() + offset(k, n), h);
    } else {
      std::copy(bfgs_.block(k), bfgs_.block(k) + offset(m, m), h);
    }
    std::copy(derivatives_.f_x.begin() + offset(k, n * n),
              derivatives_.f_x.begin() + offset(k + 1, n * n), system_.a_of(k));
    std::copy(derivatives_.f_u.begin() + offset(k, n * c),
              derivatives_.f_u.begin() + offset(k + 1, n * c), system_.b_of(k));
  }
  double *h_last = system_.hessian_of(t);
  if (differences) {
    evaluator_.final_hessian(it_.v.data(), derivatives_, h_last);
    ++hessian_sweeps_;
  } else {
    std::copy(bfgs_.block(t), bfgs_.block(t) + offset(n, n), h_last);
  }
  // Sigma = z_L / s_L + z_U / s_U on the diagonal.
  auto sigma = [&](std::ptrdiff_t at) {
    const std::size_t i = index(at);
    double value = 0.0;
    if (std::isfinite(lower_[i])) {
      value += it_.z_lower[i] / slack_lower(it_.v, i);
    }
    if (std::isfinite(upper_[i])) {
      value += it_.z_upper[i] / slack_upper(it_.v, i);
    }
    return value + rho_[i];
  };
  // The fixed variables' equality rows, eliminated: y + rho (v - b).
  std::vector<double> g = barrier_gradient();
  for (std::size_t i = 0; i < index(nv_); ++i) {
    if (fixed_[i] != 0) {
      g[i] += it_.y_fixed[i] + rho_[i] * (it_.v[i] - original_lower_[i]);
    }
  }
  for (int k = 0; k < t; ++k) {
    double *h = system_.hessian_of(k);
    double *gk = system_.gradient_of(k);
    for (int i = 0; i < c; ++i) {
      h[i + i * m] += sigma(layout_.u(k) + i);
      gk[i] = g[index(layout_.u(k) + i)];
    }
    for (int i = 0; k > 0 && i < n; ++i) {
      h[(c + i) + (c + i) * m] += sigma(layout_.x(k) + i);
      gk[c + i] = g[index(layout_.x(k) + i)];
    }
  }
  for (int i = 0; i < n; ++i) {
    h_last[i + i * n] += sigma(layout_.x(t) + i);
    system_.gradient_of(t)[i] = g[index(layout_.x(t) + i)];
  }
  system_.residual = residual(it_.v, values_);
}

// Factorises with the least regularisation delta_w, of IPOPT's sequence,
// that makes every reduced Hessian positive definite.
bool Solver::factorise() {
  factorised_ = true;
  delta_w_ = 0.0;
  if (riccati_.factorise(system_, 0.0)) {
    return true;
  }
  delta_w_ = last_delta_w_ == 0.0 ? delta_w_first
                                  : std::fmax(delta_w_least, kappa_w_minus * last_delta_w_);
  while (delta_w_ <= delta_w_most) {
    if (riccati_.factorise(system_, delta_w_)) {
      last_delta_w_ = delta_w_;
      return true;
    }
    delta_w_ *= last_delta_w_ == 0.0 ? kappa_w_plus_first : kappa_w_plus;
  }
  return false;
}

// The primal step, the costates' and the bound multipliers'.
void Solver::directions() {
  const int n = problem_.n;
  const int c = problem_.c;
  riccati_.solve(system_, step_);
  dv_.assign(index(nv_), 0.0);
  for (int k = 0; k < problem_.t; ++k) {
    for (int i = 0; i < c; ++i) {
      dv_[index(layout_.u(k) + i)] = step_.du[index(offset(k, c) + i)];
    }
    for (int i = 0; i < n; ++i) {
      dv_[index(layout_.x(k + 1) + i)] = step_.dx[index(offset(k + 1, n) + i)];
    }
  }
  dlambda_.resize(it_.lambda.size());
  for (std::size_t i = 0; i < dlambda_.size(); ++i) {
    dlambda_[i] = step_.lambda[i] - it_.lambda[i];
  }
  dz_lower_.assign(index(nv_), 0.0);
  dz_upper_.assign(index(nv_), 0.0);
  fixed_multiplier_steps();
  for (std::size_t i = 0; i < index(nv_); ++i) {
    if (std::isfinite(lower_[i])) {
      const double s = slack_lower(it_.v, i);
      dz_lower_[i] = mu_ / s - it_.z_lower[i] - it_.z_lower[i] / s * dv_[i];
    }
    if (std::isfinite(upper_[i])) {
      const double s = slack_upper(it_.v, i);
      dz_upper_[i] = mu_ / s - it_.z_upper[i] + it_.z_upper[i] / s * dv_[i];
    }
  }
}

// The new multipliers of the fixed variables' equalities are
// y + rho (v + dv - b); that form would multiply the rounding of v + dv by
// rho, so they come instead from the rows of the Newton system that they
// balance: (H + delta_w I) w + g + the costates' terms + y_new = 0.
void Solver::fixed_multiplier_steps() {
  const int n = problem_.n;
  const int c = problem_.c;
  const int t = problem_.t;
  const int m = n + c;
  dy_fixed_.assign(index(nv_), 0.0);
  const std::vector<double> g = barrier_gradient();
  std::vector<double> w(index(m));
  // Row `row` of block k (size rows), at flat index at, with the
  // costates' term extra.
  auto balance = [&](const double *h, int size, int row, std::ptrdiff_t at, double extra) {
    double sum = 0.0;
    for (int j = 0; j < size; ++j) {
      sum += h[row + offset(j, size)] * w[index(j)];
    }
    const std::size_t i = index(at);
    sum += (delta_w_ - rho_[i]) * w[index(row)] + g[i] + extra;
    dy_fixed_[i] = -sum - it_.y_fixed[i];
  };
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < c; ++i) {
      w[index(i)] = step_.du[index(offset(k, c) + i)];
    }
    for (int i = 0; i < n; ++i) {
      w[index(c + i)] = k == 0 ? 0.0 : step_.dx[index(offset(k, n) + i)];
    }
    const double *h = system_.hessian_of(k);
    const double *next = step_.lambda.data() + offset(k, n);
    for (int i = 0; i < c; ++i) {
      if (fixed_[index(layout_.u(k) + i)] != 0) {
        double extra = 0.0;
        for (int r = 0; r < n; ++r) {
          extra += system_.b_of(k)[r + offset(i, n)] * next[r];
        }
        balance(h, m, i, layout_.u(k) + i, extra);
      }
    }
    for (int i = 0; k > 0 && i < n; ++i) {
      if (fixed_[index(layout_.x(k) + i)] != 0) {
        double extra = -step_.lambda[index(offset(k - 1, n) + i)];
        for (int r = 0; r < n; ++r) {
          extra += system_.a_of(k)[r + offset(i, n)] * next[r];
        }
        balance(h, m, c + i, layout_.x(k) + i, extra);
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    w[index(i)] = step_.dx[index(offset(t, n) + i)];
  }
  for (int i = 0; i < n; ++i) {
    if (fixed_[index(layout_.x(t) + i)] != 0) {
      balance(system_.hessian_of(t), n, i, layout_.x(t) + i,
              -step_.lambda[index(offset(t - 1, n) + i)]);
    }
  }
}

double Solver::fraction_to_boundary(const std::vector<double> &v, const std::vector<double> &dv,
                                    double tau) const {
  double alpha = 1.0;
  for (std::size_t i = 0; i < index(nv_); ++i) {
    if (std::isfinite(lower_[i]) && dv[i] < 0.0) {
      alpha = std::fmin(alpha, -tau * slack_lower(v, i) / dv[i]);
    }
    if (std::isfinite(upper_[i]) && dv[i] > 0.0) {
      alpha = std::fmin(alpha, tau * slack_upper(v, i) / dv[i]);
    }
  }
  return alpha;
}

double Solver::multiplier_step(double tau) const {
  double alpha = 1.0;
  for (std::size_t i = 0; i < index(nv_); ++i) {
    if (std::isfinite(lower_[i]) && dz_lower_[i] < 0.0) {
      alpha = std::fmin(alpha, -tau * it_.z_lower[i] / dz_lower_[i]);
    }
    if (std::isfinite(upper_[i]) && dz_upper_[i] < 0.0) {
      alpha = std::fmin(alpha, -tau * it_.z_upper[i] / dz_upper_[i]);
    }
  }
  return alpha;
}

bool Solver::in_filter(double theta_trial, double phi_trial) const {
  return std::any_of(filter_.begin(), filter_.end(), [&](const std::pair<double, double> &entry) {
    return theta_trial >= entry.first && phi_trial >= entry.second;
  });
}

// The filter's acceptance of a trial point; f_type when it was accepted
// on the Armijo condition of the switching rule.
bool Solver::acceptable(double theta_trial, double phi_trial, double theta0, double phi0,
                        double slope, double alpha, bool *f_type) const {
  *f_type = false;
  if (!(theta_trial <= theta_max_) || !std::isfinite(phi_trial)) {
    return false;
  }
  if (in_filter(theta_trial, phi_trial)) {
    return false;
  }
  const bool switching =
      slope < 0.0 && alpha * std::pow(-slope, s_phi) > switching_delta * std::pow(theta0, s_theta);
  if (theta0 <= theta_min_ && switching) {
    *f_type = true;
    const double rounding = 10.0 * std::numeric_limits<double>::epsilon() * std::fabs(phi0);
    return phi_trial - phi0 - rounding <= eta_phi * alpha * slope;
  }
  return theta_trial <= (1.0 - gamma_theta) * theta0 || phi_trial <= phi0 - gamma_phi * theta0;
}

// The backtracking filter line search with second-order corrections.
// False when the step falls below its least length (or every trial point
// gave values that are not numbers).
bool Solver::line_search() {
  const double tau = std::fmax(tau_min, 1.0 - mu_);
  const double alpha_max = fraction_to_boundary(it_.v, dv_, tau);
  const std::vector<double> r0 = system_.residual;
  const double theta0 = theta(it_.v, r0);
  const double phi0 = barrier(it_.v, values_);
  const std::vector<double> g = barrier_gradient();
  double slope = 0.0;
  for (std::size_t i = 0; i < index(nv_); ++i) {
    slope += g[i] * dv_[i];
  }
  double alpha_min = gamma_theta;
  if (slope < 0.0) {
    alpha_min = std::fmin(gamma_theta, -gamma_phi * theta0 / slope);
    if (theta0 <= theta_min_) {
      alpha_min = std::fmin(alpha_min,
                            switching_delta * std::pow(theta0, s_theta) / std::pow(-slope, s_phi));
    }
  }
  alpha_min *= gamma_alpha;

  // A step below the rounding of the variables is taken whole.
  bool tiny = true;
  for (std::size_t i = 0; i < index(nv_); ++i) {
    if (std::fabs(dv_[i]) >
        10.0 * std::numeric_limits<double>::epsilon() * (1.0 + std::fabs(it_.v[i]))) {
      tiny = false;
      break;
    }
  }

  auto trial_point = [&](const std::vector<double> &d, double alpha) {
    std::vector<double> v(it_.v);
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i] += alpha * d[i];
    }
    return v;
  };
  // Values at v; false when one of them is not a number (the trial is
  // then rejected); a model's failure propagates.
  auto evaluate = [&](const std::vector<double> &v, Values &values) {
    ++value_sweeps_;
    try {
      evaluator_.values(v.data(), values);
    } catch (const EvaluationFailure &failure) {
      if (failure.failure.code != 0) {
        throw;
      }
      has_rejected_ = true;
      rejected_ = failure.failure;
      return false;
    }
    return true;
  };

  double alpha = alpha_max;
  trials_ = 0;
  Values values;
  while (true) {
    ++trials_;
    std::vector<double> v = trial_point(dv_, alpha);
    const bool finite = evaluate(v, values);
    if (finite && tiny) {
      accept(std::move(v), values, alpha);
      return true;
    }
    bool f_type = false;
    double theta_trial = infinity;
    if (finite) {
      theta_trial = theta(v, residual(v, values));
      if (acceptable(theta_trial, barrier(v, values), theta0, phi0, slope, alpha, &f_type)) {
        if (!f_type) {
          filter_.emplace_back((1.0 - gamma_theta) * theta0, phi0 - gamma_phi * theta0);
        }
        accept(std::move(v), values, alpha);
        return true;
      }
    }
    // Second-order corrections of the first trial when it raised theta.
    if (trials_ == 1 && finite && theta_trial >= theta0) {
      std::vector<double> correction = r0;
      double alpha_soc = alpha;
      double theta_old = theta0;
      Values corrected_values = values;
      std::vector<double> corrected_v = v;
      for (int p = 0; p < most_corrections; ++p) {
        const std::vector<double> r_trial = residual(corrected_v, corrected_values);
        for (std::size_t i = 0; i < correction.size(); ++i) {
          correction[i] = alpha_soc * correction[i] + r_trial[i];
        }
        const std::vector<double> saved = system_.residual;
        system_.residual = correction;
        StageStep soc;
        riccati_.solve(system_, soc);
        system_.residual = saved;
        std::vector<double> d(index(nv_), 0.0);
        for (int k = 0; k < problem_.t; ++k) {
          for (int i = 0; i < problem_.c; ++i) {
            d[index(layout_.u(k) + i)] = soc.du[index(offset(k, problem_.c) + i)];
          }
          for (int i = 0; i < problem_.n; ++i) {
            d[index(layout_.x(k + 1) + i)] = soc.dx[index(offset(k + 1, problem_.n) + i)];
          }
        }
        alpha_soc = fraction_to_boundary(it_.v, d, tau);
        corrected_v = trial_point(d, alpha_soc);
        ++trials_;
        if (!evaluate(corrected_v, corrected_values)) {
          break;
        }
        const double theta_soc = theta(corrected_v, residual(corrected_v, corrected_values));
        if (acceptable(theta_soc, barrier(corrected_v, corrected_values), theta0, phi0, slope,
                       alpha, &f_type)) {
          if (!f_type) {
            filter_.emplace_back((1.0 - gamma_theta) * theta0, phi0 - gamma_phi * theta0);
          }
          // The multipliers follow the uncorrected direction.
          dv_ = d;
          accept(std::move(corrected_v), corrected_values, alpha_soc);
          return true;
        }
        if (theta_soc > kappa_soc * theta_old) {
          break;
        }
        theta_old = theta_soc;
      }
    }
    alpha /= 2.0;
    if (alpha < alpha_min) {
      return false;
    }
  }
}

void Solver::accept(std::vector<double> v, Values values, double alpha) {
  const std::vector<double> v_old = it_.v;
  const Derivatives old = derivatives_;
  const double tau = std::fmax(tau_min, 1.0 - mu_);
  const double alpha_z = multiplier_step(tau);
  it_.v = std::move(v);
  values_ = std::move(values);
  for (std::size_t i = 0; i < it_.lambda.size(); ++i) {
    it_.lambda[i] += alpha * dlambda_[i];
  }
  for (std::size_t i = 0; i < index(nv_); ++i) {
    it_.y_fixed[i] += alpha * dy_fixed_[i];
  }
  for (std::size_t i = 0; i < index(nv_); ++i) {
    // z stays within a factor kappa_sigma of mu / s.
    if (std::isfinite(lower_[i])) {
      const double s = slack_lower(it_.v, i);
      const double z = it_.z_lower[i] + alpha_z * dz_lower_[i];
      it_.z_lower[i] = std::fmax(std::fmin(z, kappa_sigma * mu_ / s), mu_ / (kappa_sigma * s));
    }
    if (std::isfinite(upper_[i])) {
      const double s = slack_upper(it_.v, i);
      const double z = it_.z_upper[i] + alpha_z * dz_upper_[i];
      it_.z_upper[i] = std::fmax(std::fmin(z, kappa_sigma * mu_ / s), mu_ / (kappa_sigma * s));
    }
  }
  alpha_primal_ = alpha;
  ++derivative_sweeps_;
  evaluator_.derivatives(it_.v.data(), derivatives_);
  if (options_.hessian == HessianMode::stage_bfgs) {
    update_bfgs(v_old, old);
  }
}

// Each step's change of gradient of L + lambda' f, with the new costates
// at both points, as the curvature pair of its block.
void Solver::update_bfgs(const std::vector<double> &v_old, const Derivatives &old) {
  const int n = problem_.n;
  const int c = problem_.c;
  const int t = problem_.t;
  const int m = n + c;
  std::vector<double> s(index(m));
  std::vector<double> y(index(m));
  auto gradient = [&](const Derivatives &d, int k, double *out) {
    const double *lambda = it_.lambda.data() + offset(k, n);
    for (int i = 0; i < c; ++i) {
      out[i] = d.l_u[index(offset(k, c) + i)];
    }
    dense::multiply_vector(true, n, c, 1.0, d.f_u.data() + offset(k, n * c), lambda, 1.0, out);
    for (int i = 0; i < n; ++i) {
      out[c + i] = d.l_x[index(offset(k, n) + i)];
    }
    dense::multiply_vector(true, n, n, 1.0, d.f_x.data() + offset(k, n * n), lambda, 1.0, out + c);
  };
  std::vector<double> before(index(m));
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < c; ++i) {
      s[index(i)] = it_.v[index(layout_.u(k) + i)] - v_old[index(layout_.u(k) + i)];
    }
    for (int i = 0; i < n; ++i) {
      s[index(c + i)] =
          k == 0 ? 0.0 : it_.v[index(layout_.x(k) + i)] - v_old[index(layout_.x(k) + i)];
    }
    gradient(derivatives_, k, y.data());
    gradient(old, k, before.data());
    for (int i = 0; i < m; ++i) {
      y[index(i)] -= before[index(i)];
    }
    bfgs_.update(k, s.data(), y.data());
  }
  for (int i = 0; i < n; ++i) {
    s[index(i)] = it_.v[index(layout_.x(t) + i)] - v_old[index(layout_.x(t) + i)];
    y[index(i)] = derivatives_.phi_x[index(i)] - old.phi_x[index(i)];
  }
  bfgs_.update(t, s.data(), y.data());
}

void Solver::record(double step, int trials) {
  const Errors e = final_errors();
  Iteration row;
  row.iteration = iteration_;
  row.objective = values_.objective;
  row.primal = e.primal;
  row.dual = e.dual;
  row.mu = mu_;
  row.step = step;
  row.regularisation = delta_w_;
  row.trials = trials;
  row.restoration = in_restoration_;
  history_.push_back(row);
  log_line(row);
}

void Solver::log_line(const Iteration &row) const {
  if (!options_.log) {
    return;
  }
  char text[200];
  std::snprintf(
      text, sizeof text, "%4d%c %14.7e %9.2e %9.2e %6.1f %9.2e %6s %3d", row.iteration,
      row.restoration ? 'r' : ' ', row.objective, row.primal, row.dual, std::log10(row.mu),
      row.step,
      row.regularisation > 0.0
          ? std::to_string(static_cast<int>(std::lround(std::log10(row.regularisation)))).c_str()
          : "-",
      row.trials);
  options_.log(text);
}

namespace {

// Why the restoration phase failed, in one clause after the line search
// of the original problem found no acceptable step.
std::string restoration_failure(const std::string &reason) {
  if (reason == line_search_failure) {
    return "the line search, and then that of the restoration phase, found no acceptable step";
  }
  return "the restoration phase failed: " + reason;
}

}  // namespace

// IPOPT's restoration phase: the nearest point (in a weighted distance)
// at which the dynamics hold, by the same method on a problem whose
// controls carry elastic variables p, n >= 0 in x_{k+1} = f - p + n.  It
// ends as soon as the original problem's filter accepts its point with
// theta reduced; false when it converges elsewhere (a local infeasibility)
// or fails.
bool Solver::restore() {
  if (in_restoration_) {
    return false;
  }
  const std::vector<double> r = residual(it_.v, values_);
  const double theta_start = theta(it_.v, r);
  const double phi_start = barrier(it_.v, values_);
  RestorationModel elastic(model_, problem_, it_.v, mu_);
  Problem relaxed = elastic.problem(r);
  std::vector<double> states(count(problem_.n, problem_.t + 1));
  std::copy(problem_.initial_state.begin(), problem_.initial_state.end(), states.begin());
  for (int k = 1; k <= problem_.t; ++k) {
    std::copy(it_.v.begin() + layout_.x(k), it_.v.begin() + layout_.x(k) + problem_.n,
              states.begin() + offset(k, problem_.n));
  }
  Options inner = options_;
  inner.mu_init = std::fmax(mu_, largest_magnitude(r));
  inner.log = nullptr;
  inner.stall = nullptr;
  Solver phase(elastic, relaxed, inner);
  phase.mark_restoration();
  phase.start_from(states);
  phase.iteration_ = iteration_;
  std::vector<double> candidate(index(nv_));
  Values candidate_values;
  phase.set_early_stop([&](const std::vector<double> &w) {
    elastic.original_point(w, candidate);
    try {
      ++value_sweeps_;
      evaluator_.values(candidate.data(), candidate_values);
    } catch (const EvaluationFailure &) {
      return false;
    }
    const double theta_trial = theta(candidate, residual(candidate, candidate_values));
    const double phi_trial = barrier(candidate, candidate_values);
    return theta_trial <= kappa_restoration * theta_start && !in_filter(theta_trial, phi_trial) &&
           !(theta_trial >= (1.0 - gamma_theta) * theta_start &&
             phi_trial >= phi_start - gamma_phi * theta_start);
  });
  const Result inner_result = phase.run();
  for (int role = 0; role < role_count; ++role) {
    extra_calls_[index(role)] += elastic.calls()[index(role)];
  }
  value_sweeps_ += inner_result.value_sweeps;
  derivative_sweeps_ += inner_result.derivative_sweeps;
  hessian_sweeps_ += inner_result.hessian_sweeps;
  for (const Iteration &row : inner_result.history) {
    if (row.iteration > iteration_) {
      history_.push_back(row);
    }
  }
  iteration_ = std::max(iteration_, inner_result.iterations);
  if (inner_result.has_failure) {
    throw EvaluationFailure{inner_result.failure};
  }
  if (inner_result.has_rejected) {
    has_rejected_ = true;  // the phase calls the model's f and its Jacobians in their roles
    rejected_ = inner_result.rejected;
  }
  if (!phase.stopped_early()) {
    // Converged, the restoration problem's optimum leaves the dynamics
    // violated: no nearby point meets them together with the bounds.  At
    // a point that meets them (a restoration started where the dynamics
    // already hold to the rounding), nothing is infeasible: the filter
    // only accepts no point near this one.
    const bool settled =
        inner_result.status == Status::converged || inner_result.status == Status::precision_limit;
    infeasible_ = settled && restored_violation(elastic, phase.iterate().v) >
                                 std::fmax(options_.tol, rounding_level(phase.iterate().v));
    if (infeasible_) {
      message_ =
          "the restoration phase converged to a point where the dynamics and the bounds "
          "cannot be met together";
    } else if (settled) {
      message_ =
          "the line search found no acceptable step, and the restoration phase converged "
          "to a point that meets the dynamics and the bounds but that the filter does not "
          "accept";
    } else {
      message_ =
          restoration_failure(phase.message_.empty() ? inner_result.message : phase.message_);
    }
    return false;
  }
  // Back to the original problem at the restoration's point, with its
  // bound multipliers and new costates.
  elastic.original_point(phase.iterate().v, it_.v);
  elastic.original_multipliers(phase.iterate().z_lower, it_.z_lower);
  elastic.original_multipliers(phase.iterate().z_upper, it_.z_upper);
  elastic.original_multipliers(phase.iterate().y_fixed, it_.y_fixed);
  for (std::size_t i = 0; i < index(nv_); ++i) {
    if (!std::isfinite(lower_[i])) {
      it_.z_lower[i] = 0.0;
    }
    if (!std::isfinite(upper_[i])) {
      it_.z_upper[i] = 0.0;
    }
  }
  ++value_sweeps_;
  evaluator_.values(it_.v.data(), values_);
  ++derivative_sweeps_;
  evaluator_.derivatives(it_.v.data(), derivatives_);
  estimate_costates();
  if (options_.hessian == HessianMode::stage_bfgs) {
    bfgs_.reset(problem_.n, problem_.c, problem_.t);
  }
  return true;
}

// The largest violation of the original problem at the restoration
// phase's point w (infinite when its values are not numbers).
double Solver::restored_violation(const RestorationModel &elastic, const std::vector<double> &w) {
  std::vector<double> point(index(nv_));
  elastic.original_point(w, point);
  Values values;
  try {
    ++value_sweeps_;
    evaluator_.values(point.data(), values);
  } catch (const EvaluationFailure &) {
    return infinity;
  }
  return primal_violation(point, values);
}

Result Solver::run() {
  Result result;
  Status status = Status::iteration_limit;
  try {
    mu_ = options_.mu_init;
    set_initial_point();
    bfgs_.reset(problem_.n, problem_.c, problem_.t);
    ++value_sweeps_;
    evaluator_.values(it_.v.data(), values_);
    ++derivative_sweeps_;
    evaluator_.derivatives(it_.v.data(), derivatives_);
    estimate_costates();
    first_objective_ = values_.objective;
    const double theta0 = theta(it_.v, residual(it_.v, values_));
    theta_max_ = 1e4 * std::fmax(1.0, theta0);
    theta_min_ = 1e-4 * std::fmax(1.0, theta0);
    if (options_.log && !in_restoration_) {
      options_.log("iter      objective    inf_pr    inf_du  lg(mu)   alpha_pr lg(rg)  ls");
    }
    if (!in_restoration_) {
      record(0.0, 0);
    }
    while (true) {
      status = status_here();
      if (status == Status::converged) {
        break;
      }
      if (early_stop_ && early_stop_(it_.v)) {
        stopped_early_ = true;
        status = Status::converged;
        break;
      }
      if (status != Status::running) {
        break;
      }
      // The barrier parameter falls once its problem is solved well enough.
      const double mu_least = least_mu();
      while (mu_ > mu_least && errors(mu_).overall() <= kappa_epsilon * mu_) {
        mu_ = std::fmax(mu_least, std::fmin(kappa_mu * mu_, std::pow(mu_, theta_mu)));
        filter_.clear();
      }
      build_system(options_.hessian);
      if (!factorise()) {
        message_ = "no regularisation made the Newton system's reduced Hessian positive definite";
        status = stalled_status();
        break;
      }
      directions();
      if (!line_search()) {
        if (!restore()) {
          if (message_.empty()) {
            message_ = line_search_failure;
          }
          status = stalled_status();
          break;
        }
        filter_.clear();
        theta_max_ = 1e4 * std::fmax(1.0, theta(it_.v, residual(it_.v, values_)));
        ++iteration_;
        record(0.0, trials_);
        if (stall_stops(0.0)) {
          status = Status::failed;
          break;
        }
        continue;
      }
      ++iteration_;
      record(alpha_primal_, trials_);
      if (stall_stops(alpha_primal_)) {
        status = Status::failed;
        break;
      }
      if (!in_restoration_ && monitor_stops() && status_here() == Status::running) {
        status = Status::stopped;
        break;
      }
    }
    // A first-order point, tested for a positive definite reduced Hessian
    // where the last factorisation does not vouch for it.
    if (!in_restoration_ && (status == Status::converged || status == Status::precision_limit) &&
        (!factorised_ || delta_w_ > 0.0)) {
      ++hessian_sweeps_;
      result.indefinite = indefinite_here();
    }
  } catch (const EvaluationFailure &failure) {
    status = Status::failed;
    result.has_failure = true;
    result.failure = failure.failure;
    message_ = describe_failure(failure.failure);
  }
  result.status = status;
  finish(result);
  return result;
}

void Solver::finish(Result &result) {
  const int n = problem_.n;
  const int c = problem_.c;
  const int t = problem_.t;
  char text[400];
  switch (result.status) {
    case Status::converged:
      std::snprintf(text, sizeof text, "Converged in %d iterations", iteration_);
      break;
    case Status::iteration_limit:
      std::snprintf(text, sizeof text, "Stopped at the limit of %d iterations",
                    options_.max_iterations);
      break;
    case Status::precision_limit:
      std::snprintf(text, sizeof text,
                    "Stopped at the precision limit: %s, at a point within the acceptable "
                    "tolerances",
                    message_.c_str());
      break;
    case Status::infeasible:
      std::snprintf(text, sizeof text, "The bounds cannot be met: %s", message_.c_str());
      break;
    case Status::unbounded:
      std::snprintf(text, sizeof text,
                    "The cost decreases without bound: objective %.3g, largest variable %.3g, at a "
                    "point that meets the dynamics and the bounds",
                    values_.objective, largest_magnitude(it_.v));
      break;
    case Status::running:
      text[0] = '\0';
      break;
    case Status::failed:
      std::snprintf(text, sizeof text, "%s: %s",
                    result.has_failure ? "The model failed" : "The solve failed", message_.c_str());
      break;
    case Status::stopped:
      std::snprintf(text, sizeof text, "Stopped by the monitor after %d iterations", iteration_);
      break;
  }
  result.message = text;
  result.has_rejected = has_rejected_;
  result.rejected = rejected_;
  result.stall_iteration = stall_iteration_;
  result.stopped_at_stall = stopped_at_stall_;
  result.iterations = iteration_;
  result.history = history_;
  result.value_sweeps = value_sweeps_;
  result.derivative_sweeps = derivative_sweeps_;
  result.hessian_sweeps = hessian_sweeps_;
  for (int role = 0; role < role_count; ++role) {
    result.calls[index(role)] = evaluator_.calls()[index(role)] + extra_calls_[index(role)];
  }
  result.u.assign(count(c, t), 0.0);
  result.x.assign(count(n, t + 1), 0.0);
  result.mu_sup.assign(count(n, t + 1), 0.0);
  result.mu_inf.assign(count(n, t + 1), 0.0);
  result.control_mu_sup.assign(count(c, t), 0.0);
  result.control_mu_inf.assign(count(c, t), 0.0);
  result.costates = it_.lambda;
  if (it_.v.size() != index(nv_)) {
    return;  // no point was made
  }
  std::copy(problem_.initial_state.begin(), problem_.initial_state.end(), result.x.begin());
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < c; ++i) {
      const std::size_t at = index(layout_.u(k) + i);
      result.u[count(k, c) + index(i)] = it_.v[at];
      result.control_mu_sup[count(k, c) + index(i)] =
          it_.z_upper[at] + std::fmax(0.0, it_.y_fixed[at]);
      result.control_mu_inf[count(k, c) + index(i)] =
          it_.z_lower[at] + std::fmax(0.0, -it_.y_fixed[at]);
    }
    for (int i = 0; i < n; ++i) {
      const std::size_t at = index(layout_.x(k + 1) + i);
      const std::size_t out = count(k + 1, n) + index(i);
      result.x[out] = it_.v[at];
      result.mu_sup[out] = scale_[at] * (it_.z_upper[at] + std::fmax(0.0, it_.y_fixed[at]));
      result.mu_inf[out] = scale_[at] * (it_.z_lower[at] + std::fmax(0.0, -it_.y_fixed[at]));
    }
  }
  if (!result.has_failure) {
    result.objective = values_.objective;
    const Errors e = final_errors();
    result.primal = e.primal;
    result.dual = e.dual;
    result.complementarity = e.complementarity;
    result.gap = e.gap;
  }
}

// The controls and the trajectory of the current iterate.
void Solver::current_point(std::vector<double> &u, std::vector<double> &x) const {
  const int n = problem_.n;
  const int c = problem_.c;
  const int t = problem_.t;
  u.assign(count(c, t), 0.0);
  x.assign(count(n, t + 1), 0.0);
  std::copy(problem_.initial_state.begin(), problem_.initial_state.end(), x.begin());
  for (int k = 0; k < t; ++k) {
    for (int i = 0; i < c; ++i) {
      u[count(k, c) + index(i)] = it_.v[index(layout_.u(k) + i)];
    }
    for (int i = 0; i < n; ++i) {
      x[count(k + 1, n) + index(i)] = it_.v[index(layout_.x(k + 1) + i)];
    }
  }
}

bool Solver::monitor_stops() const {
  if (!options_.monitor) {
    return false;
  }
  std::vector<double> u;
  std::vector<double> x;
  current_point(u, x);
  Iteration row = history_.back();
  row.status = status_here();
  return options_.monitor(row, u, x);
}

// Whether Options::stall, called at the first stall after the iteration
// that made the primal step `step` (0 after a restoration phase, which is
// no short step), ends the solve.
bool Solver::stall_stops(double step) {
  if (in_restoration_) {
    return false;
  }
  const Iteration &row = history_.back();
  const double error = std::fmax(row.primal, row.dual);
  if (error < 0.5 * least_error_) {
    least_error_ = error;
    since_progress_ = 0;
  } else {
    ++since_progress_;
  }
  short_steps_ = step > 0.0 && step < stall_step ? short_steps_ + 1 : 0;
  if (!options_.stall || stall_iteration_ > 0 || status_here() != Status::running ||
      (short_steps_ < stall_short_steps && since_progress_ < stall_iterations)) {
    return false;
  }
  stall_iteration_ = iteration_;
  std::vector<double> u;
  std::vector<double> x;
  current_point(u, x);
  stopped_at_stall_ = options_.stall(u, x);
  if (stopped_at_stall_) {
    message_ = "the test of the model where the iterations stalled stopped the solve";
  }
  return stopped_at_stall_;
}

Result solve(TrajectoryModel &model, const Problem &problem, const Options &options) {
  Solver solver(model, problem, options);
  Result result = solver.run();
  if (options.log) {
    options.log(result.message);
  }
  return result;
}

}  // namespace mvt::ipm
