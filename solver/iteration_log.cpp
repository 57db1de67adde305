/*
 * Formats a solve's progress and outcome as text and unpacks an iterate into the caller's arrays.
 * Rows and messages are built in fixed local buffers by snprintf, which cuts off text that does
 * not fit. The log functions pass their text to options.log, while the message functions return
 * it. fill_point sets its arrays to zero, then splits the flat vectors through Layout::gather.
 */
#include "iteration_log.h"

#include <cmath>
#include <cstdio>

namespace mvt::ipm {

// The titles are spaced by hand to the field widths in log_line, so a change to one needs the same
// change to the other.
void log_header(const Options &options) {
  options.log("iter      objective    inf_pr    inf_du  lg(mu)   alpha_pr lg(rg)  ls");
}

void log_line(const Options &options, const Iteration &row) {
  char text[200];
  // The regularisation appears as its rounded decimal exponent: 8e-4 has the logarithm -3.1 and
  // prints as -3, while zero, which has no logarithm, prints as a dash. The temporary string
  // behind c_str() lives until the snprintf call is done.
  std::snprintf(
      text, sizeof text, "%4d%c %14.7e %9.2e %9.2e %6.1f %9.2e %6s %3d", row.iteration,
      row.restoration ? 'r' : ' ', row.objective, row.primal, row.dual, std::log10(row.mu),
      row.step,
      row.regularisation > 0.0
          ? std::to_string(static_cast<int>(std::lround(std::log10(row.regularisation)))).c_str()
          : "-",
      row.trials);
  options.log(text);
}

std::string describe_failure(const Failure &failure) {
  char text[160];
  // A negative step means that no single step can be named; this case is tested before the general
  // one, which would print the negative number.
  if (failure.code != 0 && failure.step < 0) {
    std::snprintf(text, sizeof text, "%s failed on the steps of a pass (code %d)",
                  role_name(failure.role), failure.code);
  } else if (failure.code != 0) {
    std::snprintf(text, sizeof text, "%s failed at step %d (code %d)", role_name(failure.role),
                  failure.step, failure.code);
  } else {
    std::snprintf(text, sizeof text, "%s returned %s at step %d", role_name(failure.role),
                  failure.not_a_number ? "NaN" : "an infinite value", failure.step);
  }
  return text;
}

std::string result_message(const Result &result, const Options &options, int iterations,
                           const std::string &reason, const Iterate &it) {
  char text[400];
  switch (result.status) {
    case Status::converged:
      std::snprintf(text, sizeof text, "Converged in %d iterations", iterations);
      break;
    case Status::iteration_limit:
      std::snprintf(text, sizeof text, "Stopped at the limit of %d iterations",
                    options.max_iterations);
      break;
    case Status::precision_limit:
      std::snprintf(text, sizeof text,
                    "Stopped at the precision limit: %s, at a point within the acceptable "
                    "tolerances",
                    reason.c_str());
      break;
    case Status::infeasible:
      std::snprintf(text, sizeof text, "The bounds cannot be met: %s", reason.c_str());
      break;
    case Status::unbounded:
      std::snprintf(text, sizeof text,
                    "The cost decreases without bound: objective %.3g, largest variable %.3g, at a "
                    "point that meets the dynamics and the bounds",
                    it.values.objective, largest_magnitude(it.v));
      break;
    case Status::running:
      // text has no initial value, so the empty message needs its terminator written here.
      text[0] = '\0';
      break;
    case Status::failed:
      std::snprintf(text, sizeof text, "%s: %s",
                    result.has_failure ? "The model failed" : "The solve failed", reason.c_str());
      break;
    case Status::stopped:
      std::snprintf(text, sizeof text, "Stopped by the monitor after %d iterations", iterations);
      break;
  }
  return text;
}

// The multipliers of a fixed variable's equality count on the side of
// its sign; those of the states are reported in units of alpha.
void fill_point(const Unknowns &space, const Iterate &it, Result &result) {
  const Problem &p = space.problem;
  // The zeros come first so that the early return below still leaves arrays of full size; x_0 is
  // then zero too, not the initial state.
  result.u.assign(count(p.c, p.t), 0.0);
  result.x.assign(count(p.n, p.t + 1), 0.0);
  result.mu_sup.assign(count(p.n, p.t + 1), 0.0);
  result.mu_inf.assign(count(p.n, p.t + 1), 0.0);
  result.control_mu_sup.assign(count(p.c, p.t), 0.0);
  result.control_mu_inf.assign(count(p.c, p.t), 0.0);
  result.costates = it.lambda;
  if (it.v.size() != index(space.size)) {
    return;  // no point was made
  }
  std::vector<double> sup(index(space.size));
  std::vector<double> inf(index(space.size));
  for (std::size_t i = 0; i < sup.size(); ++i) {
    // With scale 2, zero bound multipliers and y_fixed = -3, sup gets 0 and inf gets 6.
    sup[i] = space.scale[i] * (it.z_upper[i] + std::fmax(0.0, it.y_fixed[i]));
    inf[i] = space.scale[i] * (it.z_lower[i] + std::fmax(0.0, -it.y_fixed[i]));
  }
  space.layout.gather(it.v.data(), p.initial_state.data(), result.u.data(), result.x.data());
  // The null x0 leaves column 0 of the state multipliers at zero, since x_0 has no entry in sup or
  // inf.
  space.layout.gather(sup.data(), nullptr, result.control_mu_sup.data(), result.mu_sup.data());
  space.layout.gather(inf.data(), nullptr, result.control_mu_inf.data(), result.mu_inf.data());
}

}  // namespace mvt::ipm
