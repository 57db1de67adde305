// The outermost frame of every gateway: no C++ exception reaches Scilab,
// except Scilab's own abort or exit from a model function, which goes on;
// and the one rule for calls made from the user's functions that the
// toolbox runs.
#ifndef MIRVAST_SCILAB6_GATEWAYS_GUARD_H
#define MIRVAST_SCILAB6_GATEWAYS_GUARD_H

#include <functional>

namespace mvt_scilab6 {

// serve() with what it throws turned into Scilab's error 999 of fname.
int guarded(const char *fname, const std::function<int()> &serve);

// True, with error 999 raised, when the call is made from a function of
// the user's that one of the toolbox's functions is running (a model
// function, or opts.output): the registered model, the work storage, the
// resolved names and the solve under way are the running function's, and
// a call of ours would change them under it.  One rule for every gateway
// but mvt_failure_sc, which only reads.
bool refused_inside_user_code();

}  // namespace mvt_scilab6

#endif
