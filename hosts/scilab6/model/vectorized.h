// The vectorized form of a model function: one call on the m steps of a
// pass, u C x m, x N x m and k 1 x m (the steps as a per-step call gets
// them), the parameters after k as in a per-step call, its output the m
// per-step outputs side by side along a last dimension: L 1 x m, L_u
// C x m, L_x and f N x m, f_u N x C x m, f_x N x N x m (a hypermatrix,
// whose page j is the Jacobian of column j: the same values, in the same
// order, as the per-step matrices one after the other).  Dimensions of 1
// may be left out or added (an N x N matrix is an N x N x 1 hypermatrix,
// f_u of one control is N x m), no others.  phi and phi_x run on the
// final state as in a per-step call, and linked routines run a step at a
// time (ScilabModel::evaluate_steps, model/vectorized.cpp).
#ifndef MIRVAST_SCILAB6_MODEL_VECTORIZED_H
#define MIRVAST_SCILAB6_MODEL_VECTORIZED_H

#include <string>
#include <vector>

#include "role_table.h"

namespace types {
class InternalType;
}  // namespace types

namespace mvt_scilab6 {

// The dimensions of role's output on m steps, as the user builds it: the
// per-step rows, its columns unless there is one, then m.
std::vector<int> columns_shape(mvt::Role role, int states, int controls, int m);

// Whether dims are those of shape once every dimension of 1 is left out
// of both.
bool fits_shape(const std::vector<int> &dims, const std::vector<int> &shape);

// "a 2-by-50 matrix", "a 2-by-2-by-50 array": dims in the words of a
// size error.
std::wstring shape_words(const std::vector<int> &dims);

// The dimensions of a real array of any number of dimensions (a matrix,
// a hypermatrix), or false when value is none (not real, eye(), ...).
bool real_array_dims(types::InternalType *value, std::vector<int> &dims);

}  // namespace mvt_scilab6

#endif
