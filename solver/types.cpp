/*
 * Converts Hessian modes to and from their names, and expands control bounds to one value per
 * control and step. The lookup by name compares against what the forward conversion returns, so
 * both directions share one spelling. The bound expansion is independent of them.
 */
#include "types.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace mvt::ipm {

namespace {

// The modes that the lookup by name searches: one left out here would not be found.
constexpr HessianMode hessian_modes[] = {HessianMode::differences, HessianMode::stage_bfgs,
                                         HessianMode::bfgs_then_differences,
                                         HessianMode::automatic};

}  // namespace

const char *hessian_mode_name(HessianMode mode) {
  switch (mode) {
    case HessianMode::differences:
      return "differences";
    case HessianMode::stage_bfgs:
      return "bfgs";
    case HessianMode::bfgs_then_differences:
      return "bfgs-then-differences";
    case HessianMode::automatic:
      break;
  }
  return "automatic";
}

bool hessian_mode_from_name(const std::string &name, HessianMode *mode) {
  const auto *const found =
      std::find_if(std::begin(hessian_modes), std::end(hessian_modes),
                   [&name](HessianMode candidate) { return name == hessian_mode_name(candidate); });
  // An unknown name leaves *mode as the caller set it.
  if (found == std::end(hessian_modes)) {
    return false;
  }
  *mode = *found;
  return true;
}

std::vector<double> expand_control_bound(const std::vector<double> &bound, int controls,
                                         int steps) {
  std::vector<double> full(static_cast<std::size_t>(controls) * static_cast<std::size_t>(steps));
  for (int k = 0; k < steps; ++k) {
    for (int i = 0; i < controls; ++i) {
      const std::size_t at = static_cast<std::size_t>(k) * static_cast<std::size_t>(controls) +
                             static_cast<std::size_t>(i);
      // With controls = 2, k = 2 and i = 1, at is 5: a per-control bound gives bound[1], a full
      // one bound[5].
      if (bound.size() == 1) {
        full[at] = bound[0];
      } else if (bound.size() == static_cast<std::size_t>(controls)) {
        full[at] = bound[static_cast<std::size_t>(i)];
      } else if (bound.size() == full.size()) {
        full[at] = bound[at];
      } else {
        // The size does not change between entries, so a mismatch returns at the first one.
        return {};
      }
    }
  }
  return full;
}

}  // namespace mvt::ipm
