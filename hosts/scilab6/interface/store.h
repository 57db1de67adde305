// Where the variables of one request lie in the value store stack_.Stk
// (positions.h, shared with the in-memory host), and how the host reports
// that the store is full.
#ifndef MIRVAST_SCILAB6_STORE_H
#define MIRVAST_SCILAB6_STORE_H

#include "positions.h"

namespace mvt_scilab6 {

using mvt::hosts::data_position;
using mvt::hosts::max_position;
using mvt::hosts::Positions;
using mvt::hosts::Slot;
using mvt::hosts::values;

// Error number of a refusal for want of room in the value store, the
// number the interpreter's own full stack had.
constexpr int store_full_error = 17;

}  // namespace mvt_scilab6

#endif
