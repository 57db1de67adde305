// How a model function failed, as mvt_ipm_sc reports it (its result's
// failure.kind) and mvt_solve_sc words it: the one list of the kinds,
// which the toolbox's macros ask the Scilab host for
// (mvt_model_sc([], "failures")).
#ifndef MVT_VOCABULARY_FAILURE_KINDS_H
#define MVT_VOCABULARY_FAILURE_KINDS_H

#include <iterator>

namespace mvt {

// ROW(kind, its name)
#define MVT_FAILURE_KIND_ROWS(ROW)                                                  \
  ROW(error, "error")       /* a Scilab function raised an error */                 \
  ROW(ierr, "ierr")         /* a routine set ierr */                                \
  ROW(size, "size")         /* too few values returned */                           \
  ROW(unlinked, "unlinked") /* a Scilab function unlinked a routine of the model */ \
  ROW(nan, "nan")           /* a value that is not a number */                      \
  ROW(inf, "inf")           /* an infinite value */

#define MVT_FAILURE_KIND_ENUMERATOR(kind, name) kind,
enum class FailureKind { MVT_FAILURE_KIND_ROWS(MVT_FAILURE_KIND_ENUMERATOR) };
#undef MVT_FAILURE_KIND_ENUMERATOR

// Indexed by FailureKind.
#define MVT_FAILURE_KIND_NAME(kind, name) name,
constexpr const char *failure_kind_names[] = {MVT_FAILURE_KIND_ROWS(MVT_FAILURE_KIND_NAME)};
#undef MVT_FAILURE_KIND_NAME

constexpr int failure_kind_count = static_cast<int>(std::size(failure_kind_names));

constexpr const char *failure_kind_name(FailureKind kind) {
  return failure_kind_names[static_cast<int>(kind)];
}

}  // namespace mvt

#endif
