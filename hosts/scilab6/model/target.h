// What a model function's name stands for: the Scilab function the user
// defined, or a C or Fortran routine linked into Scilab (link,
// ilib_for_link).  A Scilab function wins over a routine of that name.
#ifndef MIRVAST_SCILAB6_MODEL_TARGET_H
#define MIRVAST_SCILAB6_MODEL_TARGET_H

#include <cstddef>
#include <string>

#include "role_table.h"

namespace types {
class Callable;
}  // namespace types

namespace mvt_scilab6 {

using mvt::hosts::Role;
using mvt::hosts::role_count;

using LinkedRoutine = void (*)();

// One name resolved, with its wide form, converted once.
struct ModelTarget {
  types::Callable *function = nullptr;  // held by the one who resolved it
  LinkedRoutine routine = nullptr;
  std::wstring name;
};

// Resolves name as a request does; the function found is held (release it
// with release_target).
ModelTarget resolve_model(std::wstring name);
void release_target(ModelTarget &target);

// The Scilab function the user defined under this name: the innermost
// function value of that name visible where the outermost of the
// library's own functions (mvt_*) was called, skipping values that are no
// function; null when there is none.
types::Callable *user_function(const std::wstring &name);

// The names of one request's roles, each resolved at most once; nothing is
// kept from one request to the next, so that a routine unlinked (ulink) or
// a function defined in between is seen.
class ModelTargets {
 public:
  ModelTargets() = default;
  ModelTargets(const ModelTargets &) = delete;
  ModelTargets &operator=(const ModelTargets &) = delete;
  ~ModelTargets();

  // The target of role, whose function is named by size bytes of UTF-8.
  const ModelTarget &of(Role role, const char *name, std::size_t size);

 private:
  ModelTarget targets_[role_count];
  bool resolved_[role_count] = {};
};

}  // namespace mvt_scilab6

#endif
