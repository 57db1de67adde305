// Grow-only storage for the work arrays of the cost and gradient routine.
#ifndef MIRVAST_UTILS_H
#define MIRVAST_UTILS_H

#include "../host/machine.h"

extern "C" {

// Makes *r hold storage for at least n_n doubles; *o_n is its capacity.
// Storage never shrinks.  When storage cannot be obtained, *r and *o_n are
// left as they were, so the capacity never counts storage that is not held;
// callers compare the capacity with their request.
MVT_EXPORT void allocdouble(double **r, int n_n, int *o_n);

// Frees the storage of *r, if any, and sets *r to null.  The caller resets
// the capacity.
MVT_EXPORT void net(double **r);
}

#endif
