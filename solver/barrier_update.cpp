#include "barrier_update.h"

#include <cmath>

namespace mvt::ipm {

namespace {

// IPOPT's barrier_tol_factor, mu_linear_decrease_factor and
// mu_superlinear_decrease_power.
constexpr double kappa_epsilon = 10.0;  // barrier problem solved to kappa_epsilon mu
constexpr double kappa_mu = 0.2;        // linear decrease of mu
constexpr double theta_mu = 1.5;        // superlinear decrease of mu

}  // namespace

double least_mu(const Measured &at, const Iterate &it, const Options &options) {
  const Errors &e = at.final_errors();
  return std::fmin(options.tol / 10.0, 0.5 * options.tol *
                                           std::fmax(1.0, std::fabs(it.values.objective)) /
                                           std::fmax(1.0, static_cast<double>(e.counted)));
}

// mu_{j+1} = max(mu_least, min(kappa_mu mu_j, mu_j^theta_mu)), equation (7)
// with mu_least in the place of tol / 10, as often as E_mu <= kappa_epsilon
// mu (the test of the barrier problem's solution in Waechter and Biegler
// 2006, with the optimality error (5)).
bool update_barrier(const Measured &at, const Iterate &it, const Options &options, double &mu) {
  const double mu_least = least_mu(at, it, options);
  bool fell = false;
  while (mu > mu_least && at.errors(mu).overall() <= kappa_epsilon * mu) {
    mu = std::fmax(mu_least, std::fmin(kappa_mu * mu, std::pow(mu, theta_mu)));
    fell = true;
  }
  return fell;
}

}  // namespace mvt::ipm
