#include "line_search.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace mvt::ipm {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The constants of the line search, IPOPT's defaults (tau_min, gamma_theta,
// gamma_phi, delta, s_theta, s_phi, alpha_min_frac, kappa_soc, max_soc,
// kappa_sigma, required_infeasibility_reduction, theta_max_fact and
// theta_min_fact) except eta_phi.
constexpr double tau_min = 0.99;      // fraction to the boundary
constexpr double kappa_sigma = 1e10;  // how far z may stray from mu / s
constexpr double gamma_theta = 1e-5;  // filter margins
constexpr double gamma_phi = 1e-8;
constexpr double switching_delta = 1.0;  // switching condition
constexpr double s_theta = 1.1;
constexpr double s_phi = 2.3;
// The Armijo condition's fraction of the predicted decrease: 1e-4, where
// IPOPT's eta_phi is 1e-8, a value chosen for this solver; it decides
// which f-type trial points the backtracking accepts, and so the steps
// and iterations wherever the switching condition holds.
constexpr double eta_phi = 1e-4;
constexpr double gamma_alpha = 0.05;
constexpr double kappa_soc = 0.99;
constexpr int most_corrections = 4;
constexpr double theta_max_factor = 1e4;
constexpr double theta_min_factor = 1e-4;
constexpr double kappa_restoration = 0.9;  // restoration ends when theta falls below this fraction

std::vector<double> trial_point(const std::vector<double> &v, const std::vector<double> &d,
                                double alpha) {
  std::vector<double> point(v);
  for (std::size_t i = 0; i < point.size(); ++i) {
    point[i] += alpha * d[i];
  }
  return point;
}

// The largest step in (0, 1] of the bound multipliers that keeps the
// fraction tau of each, equation (15b).
double multiplier_step(const Unknowns &space, const Iterate &it, const Direction &direction,
                       double tau) {
  double alpha = 1.0;
  for (std::size_t i = 0; i < index(space.size); ++i) {
    if (space.has_lower(i) && direction.dz_lower[i] < 0.0) {
      alpha = std::fmin(alpha, -tau * it.z_lower[i] / direction.dz_lower[i]);
    }
    if (space.has_upper(i) && direction.dz_upper[i] < 0.0) {
      alpha = std::fmin(alpha, -tau * it.z_upper[i] / direction.dz_upper[i]);
    }
  }
  return alpha;
}

}  // namespace

// The filter's first limits, theta_max and theta_min of Waechter and
// Biegler 2006 (section 2.3), with IPOPT's factors.
void Filter::start(double theta0) {
  theta_max_ = theta_max_factor * std::fmax(1.0, theta0);
  theta_min_ = theta_min_factor * std::fmax(1.0, theta0);
}

void Filter::restart(double theta) {
  entries_.clear();
  theta_max_ = theta_max_factor * std::fmax(1.0, theta);
}

bool Filter::contains(double theta_trial, double phi_trial) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const std::pair<double, double> &entry) {
    return theta_trial >= entry.first && phi_trial >= entry.second;
  });
}

// Equation (22).
void Filter::augment(double theta0, double phi0) {
  entries_.emplace_back((1.0 - gamma_theta) * theta0, phi0 - gamma_phi * theta0);
}

// The switching condition (19) with the Armijo condition (20) when theta0
// is at most theta_min, the sufficient decrease (18) otherwise; the Armijo
// condition allows the rounding of phi0.
bool Filter::acceptable(double theta_trial, double phi_trial, double theta0, double phi0,
                        double slope, double alpha, bool *f_type) const {
  *f_type = false;
  if (!(theta_trial <= theta_max_) || !std::isfinite(phi_trial)) {
    return false;
  }
  if (contains(theta_trial, phi_trial)) {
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

bool Filter::ends_restoration(double theta_trial, double phi_trial, double theta_start,
                              double phi_start) const {
  return theta_trial <= kappa_restoration * theta_start && !contains(theta_trial, phi_trial) &&
         !(theta_trial >= (1.0 - gamma_theta) * theta_start &&
           phi_trial >= phi_start - gamma_phi * theta_start);
}

double fraction_to_boundary_tau(double mu) { return std::fmax(tau_min, 1.0 - mu); }

double fraction_to_boundary(const Unknowns &space, const std::vector<double> &v,
                            const std::vector<double> &dv, double tau) {
  double alpha = 1.0;
  for (std::size_t i = 0; i < index(space.size); ++i) {
    if (space.has_lower(i) && dv[i] < 0.0) {
      alpha = std::fmin(alpha, -tau * space.slack_lower(v, i) / dv[i]);
    }
    if (space.has_upper(i) && dv[i] > 0.0) {
      alpha = std::fmin(alpha, tau * space.slack_upper(v, i) / dv[i]);
    }
  }
  return alpha;
}

bool LineSearch::evaluate(const std::vector<double> &v, Values &values) {
  ++sweeps_.values;
  try {
    evaluator_.values(v.data(), values);
  } catch (const EvaluationFailure &failure) {
    if (failure.failure.code != 0) {
      throw;
    }
    sweeps_.has_rejected = true;
    sweeps_.rejected = failure.failure;
    return false;
  }
  return true;
}

// The least step length is alpha_min of equation (23).  A step below the
// rounding of the variables (IPOPT's tiny_step_tol, 10 eps) is taken whole.
bool LineSearch::search(const Iterate &it, double mu, NewtonStep &newton, Filter &filter,
                        Direction &direction, Trial &accepted) {
  Start start;
  start.tau = fraction_to_boundary_tau(mu);
  const double alpha_max = fraction_to_boundary(space_, it.v, direction.dv, start.tau);
  start.theta0 = theta(space_, it.v, newton.residual());
  start.phi0 = barrier(space_, it.v, it.values, mu);
  const std::vector<double> g = barrier_gradient(space_, it, mu);
  for (std::size_t i = 0; i < index(space_.size); ++i) {
    start.slope += g[i] * direction.dv[i];
  }
  const double theta0 = start.theta0;
  const double phi0 = start.phi0;
  const double slope = start.slope;
  double alpha_min = gamma_theta;
  if (slope < 0.0) {
    alpha_min = std::fmin(gamma_theta, -gamma_phi * theta0 / slope);
    if (theta0 <= filter.theta_min()) {
      alpha_min = std::fmin(alpha_min,
                            switching_delta * std::pow(theta0, s_theta) / std::pow(-slope, s_phi));
    }
  }
  alpha_min *= gamma_alpha;

  bool tiny = true;
  for (std::size_t i = 0; i < index(space_.size); ++i) {
    if (std::fabs(direction.dv[i]) >
        10.0 * std::numeric_limits<double>::epsilon() * (1.0 + std::fabs(it.v[i]))) {
      tiny = false;
      break;
    }
  }

  double alpha = alpha_max;
  trials_ = 0;
  Values values;
  while (true) {
    ++trials_;
    std::vector<double> v = trial_point(it.v, direction.dv, alpha);
    const bool finite = evaluate(v, values);
    if (finite && tiny) {
      accepted = Trial{std::move(v), values, alpha};
      return true;
    }
    bool f_type = false;
    double theta_trial = infinity;
    if (finite) {
      theta_trial = theta(space_, v, residual(space_, v, values));
      if (filter.acceptable(theta_trial, barrier(space_, v, values, mu), theta0, phi0, slope, alpha,
                            &f_type)) {
        if (!f_type) {
          filter.augment(theta0, phi0);
        }
        accepted = Trial{std::move(v), values, alpha};
        return true;
      }
    }
    // Second-order corrections of the first trial when it raised theta.
    if (trials_ == 1 && finite && theta_trial >= theta0 &&
        correct(it, mu, start, v, values, alpha, newton, filter, direction, accepted)) {
      return true;
    }
    alpha /= 2.0;
    if (alpha < alpha_min) {
      return false;
    }
  }
}

// The corrections c_soc = alpha_soc c_soc + c(trial) of section 2.4, from
// c_soc = c(iterate), each solved with the same factorisation, while
// theta falls by kappa_soc at least, most_corrections of them (IPOPT's
// max_soc).
bool LineSearch::correct(const Iterate &it, double mu, const Start &start,
                         const std::vector<double> &v, const Values &values, double alpha,
                         NewtonStep &newton, Filter &filter, Direction &direction,
                         Trial &accepted) {
  std::vector<double> correction = newton.residual();
  double alpha_soc = alpha;
  double theta_old = start.theta0;
  Values corrected_values = values;
  std::vector<double> corrected_v = v;
  std::vector<double> d;
  for (int p = 0; p < most_corrections; ++p) {
    const std::vector<double> r_trial = residual(space_, corrected_v, corrected_values);
    for (std::size_t i = 0; i < correction.size(); ++i) {
      correction[i] = alpha_soc * correction[i] + r_trial[i];
    }
    newton.correction(space_, correction, d);
    alpha_soc = fraction_to_boundary(space_, it.v, d, start.tau);
    corrected_v = trial_point(it.v, d, alpha_soc);
    ++trials_;
    if (!evaluate(corrected_v, corrected_values)) {
      break;
    }
    const double theta_soc =
        theta(space_, corrected_v, residual(space_, corrected_v, corrected_values));
    bool f_type = false;
    if (filter.acceptable(theta_soc, barrier(space_, corrected_v, corrected_values, mu),
                          start.theta0, start.phi0, start.slope, alpha, &f_type)) {
      if (!f_type) {
        filter.augment(start.theta0, start.phi0);
      }
      direction.dv = d;
      accepted = Trial{std::move(corrected_v), corrected_values, alpha_soc};
      return true;
    }
    if (theta_soc > kappa_soc * theta_old) {
      break;
    }
    theta_old = theta_soc;
  }
  return false;
}

void step_to(const Unknowns &space, Iterate &it, const Direction &direction, Trial accepted,
             double mu) {
  const double alpha = accepted.alpha;
  const double alpha_z = multiplier_step(space, it, direction, fraction_to_boundary_tau(mu));
  it.v = std::move(accepted.v);
  it.values = std::move(accepted.values);
  for (std::size_t i = 0; i < it.lambda.size(); ++i) {
    it.lambda[i] += alpha * direction.dlambda[i];
  }
  for (std::size_t i = 0; i < index(space.size); ++i) {
    it.y_fixed[i] += alpha * direction.dy_fixed[i];
  }
  for (std::size_t i = 0; i < index(space.size); ++i) {
    if (space.has_lower(i)) {
      const double s = space.slack_lower(it.v, i);
      const double z = it.z_lower[i] + alpha_z * direction.dz_lower[i];
      it.z_lower[i] = std::fmax(std::fmin(z, kappa_sigma * mu / s), mu / (kappa_sigma * s));
    }
    if (space.has_upper(i)) {
      const double s = space.slack_upper(it.v, i);
      const double z = it.z_upper[i] + alpha_z * direction.dz_upper[i];
      it.z_upper[i] = std::fmax(std::fmin(z, kappa_sigma * mu / s), mu / (kappa_sigma * s));
    }
  }
}

}  // namespace mvt::ipm
