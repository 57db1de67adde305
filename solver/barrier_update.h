// The barrier parameter: when the barrier problem of mu is solved well
// enough, mu falls (Waechter and Biegler 2006, equation (7)), down to its
// least value.
#ifndef MVT_IPM_BARRIER_UPDATE_H
#define MVT_IPM_BARRIER_UPDATE_H

#include "iterate.h"
#include "termination.h"
#include "types.h"

namespace mvt::ipm {

// tol / 10 as in equation (7), or less when the bounds counted in the
// duality gap, each about mu there, would hold it above half the
// tolerance of the gap.
double least_mu(const Measured &at, const Iterate &it, const Options &options);

// Lowers mu while the iterate solves its barrier problem to kappa_epsilon
// mu; true when it fell (the filter is then cleared).  at: the errors'
// parts measured at the iterate.
bool update_barrier(const Measured &at, const Iterate &it, const Options &options, double &mu);

}  // namespace mvt::ipm

#endif
