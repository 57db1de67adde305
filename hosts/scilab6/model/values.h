// What the host accepts from Scilab as a real matrix or as a string.
#ifndef MIRVAST_SCILAB6_VALUES_H
#define MIRVAST_SCILAB6_VALUES_H

#include "double.hxx"
#include "string.hxx"

namespace mvt_scilab6 {

// A real, two-dimensional matrix of known size (not eye()), or null.
inline types::Double *real_matrix(types::InternalType *value) {
  if (value == nullptr || !value->isDouble()) {
    return nullptr;
  }
  auto *matrix = value->getAs<types::Double>();
  if (matrix->isComplex() || matrix->isIdentity() || matrix->getDims() > 2) {
    return nullptr;
  }
  return matrix;
}

// A single string, or null.
inline types::String *single_string(types::InternalType *value) {
  if (value == nullptr || !value->isString()) {
    return nullptr;
  }
  auto *strings = value->getAs<types::String>();
  return strings->getSize() == 1 ? strings : nullptr;
}

}  // namespace mvt_scilab6

#endif
