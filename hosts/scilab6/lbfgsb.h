// The host's own Scilab function mvt_lbfgsb_sc: L-BFGS-B in reverse
// communication (see lbfgsb.cpp).
#ifndef MIRVAST_SCILAB6_LBFGSB_H
#define MIRVAST_SCILAB6_LBFGSB_H

namespace mvt_scilab6 {

// Registers mvt_lbfgsb_sc with Scilab when name is its name.
bool add_lbfgsb_function(const wchar_t *name);

}  // namespace mvt_scilab6

#endif
