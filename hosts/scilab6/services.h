// Reports of the host's own services.
#ifndef MIRVAST_SCILAB6_SERVICES_H
#define MIRVAST_SCILAB6_SERVICES_H

namespace mvt_scilab6 {

// Error number of a refusal for want of room in the value store, the
// number the interpreter's own full stack had.
constexpr int store_full_error = 17;

}  // namespace mvt_scilab6

#endif
