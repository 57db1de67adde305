// The outermost frame of every gateway: no C++ exception reaches Scilab,
// except Scilab's own abort or exit from a model function, which goes on.
#ifndef MIRVAST_SCILAB6_GATEWAYS_GUARD_H
#define MIRVAST_SCILAB6_GATEWAYS_GUARD_H

#include <functional>

namespace mvt_scilab6 {

// serve() with what it throws turned into Scilab's error 999 of fname.
int guarded(const char *fname, const std::function<int()> &serve);

}  // namespace mvt_scilab6

#endif
