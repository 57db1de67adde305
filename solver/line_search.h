// The filter line search of Waechter and Biegler 2006 (section 2.3): the
// fraction-to-the-boundary rule, the filter and its acceptance of a trial
// point (switching condition and Armijo condition, or sufficient
// decrease of theta or of the barrier function), backtracking with
// second-order corrections (section 2.4), and the step of the multipliers
// to the point accepted.
#ifndef MVT_IPM_LINE_SEARCH_H
#define MVT_IPM_LINE_SEARCH_H

#include <utility>
#include <vector>

#include "evaluation.h"
#include "iterate.h"
#include "newton_step.h"
#include "types.h"

namespace mvt::ipm {

class Filter {
 public:
  // The limits theta_max and theta_min, from theta at the first point.
  void start(double theta0);
  // Empty, its limit theta_max from theta (after a restoration phase).
  void restart(double theta);
  void clear() { entries_.clear(); }
  double theta_min() const { return theta_min_; }
  // Whether the filter holds (theta_trial, phi_trial).
  bool contains(double theta_trial, double phi_trial) const;
  // The point of the iterate's (theta0, phi0), with the margins.
  void augment(double theta0, double phi0);
  // The acceptance of a trial point of step length alpha from the iterate
  // (theta0, phi0, slope of the barrier function along the step); f_type
  // when it was accepted on the Armijo condition of the switching rule.
  bool acceptable(double theta_trial, double phi_trial, double theta0, double phi0, double slope,
                  double alpha, bool *f_type) const;
  // Whether the point of a restoration phase that started at
  // (theta_start, phi_start) ends it: theta reduced enough and acceptable
  // to the filter and to the start.
  bool ends_restoration(double theta_trial, double phi_trial, double theta_start,
                        double phi_start) const;

 private:
  std::vector<std::pair<double, double>> entries_;
  double theta_max_ = 0.0;
  double theta_min_ = 0.0;
};

// tau = max(tau_min, 1 - mu), equation (8).
double fraction_to_boundary_tau(double mu);
// The largest step in (0, 1] along dv from v that keeps the fraction tau
// of every slack, equation (15a).
double fraction_to_boundary(const Unknowns &space, const std::vector<double> &v,
                            const std::vector<double> &dv, double tau);

// A point the line search accepted, with its values and step length.
struct Trial {
  std::vector<double> v;
  Values values;
  double alpha = 0.0;
};

class LineSearch {
 public:
  LineSearch(const Unknowns &space, Evaluator &evaluator, Sweeps &sweeps)
      : space_(space), evaluator_(evaluator), sweeps_(sweeps) {}

  // Backtracks from the fraction to the boundary along the direction;
  // false when the step falls below its least length (or every trial
  // point gave values that are not numbers).  A second-order correction
  // accepted replaces direction.dv (the multipliers follow the
  // uncorrected direction).  A model's failure propagates.
  bool search(const Iterate &it, double mu, NewtonStep &newton, Filter &filter,
              Direction &direction, Trial &accepted);
  // The trial points of the last search.
  int trials() const { return trials_; }

 private:
  // Where the search starts: the iterate's theta, phi and slope.
  struct Start {
    double tau = 0.0;
    double theta0 = 0.0;
    double phi0 = 0.0;
    double slope = 0.0;
  };
  // Values at v; false when one of them is not a number (the trial is then
  // rejected).
  bool evaluate(const std::vector<double> &v, Values &values);
  // The second-order corrections of the first trial point (v, values)
  // of step alpha; true when one is accepted.
  bool correct(const Iterate &it, double mu, const Start &start, const std::vector<double> &v,
               const Values &values, double alpha, NewtonStep &newton, Filter &filter,
               Direction &direction, Trial &accepted);

  const Unknowns &space_;
  Evaluator &evaluator_;
  Sweeps &sweeps_;
  int trials_ = 0;
};

// The multipliers' step to the accepted point: costates and fixed
// variables' multipliers by its primal step length, bound multipliers by
// their own fraction to the boundary (15b), kept within a factor
// kappa_sigma of mu / s (16).  The point's derivatives are not evaluated.
void step_to(const Unknowns &space, Iterate &it, const Direction &direction, Trial accepted,
             double mu);

}  // namespace mvt::ipm

#endif
