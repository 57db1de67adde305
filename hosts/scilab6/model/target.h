// What a model function's name stands for: the Scilab function the user
// defined, or a C or Fortran routine linked into Scilab (link,
// ilib_for_link).  A Scilab function wins over a routine of that name.
#ifndef MIRVAST_SCILAB6_MODEL_TARGET_H
#define MIRVAST_SCILAB6_MODEL_TARGET_H

#include <cstddef>
#include <string>
#include <vector>

#include "role_table.h"

namespace types {
class Callable;
class Library;
}  // namespace types

namespace symbol {
struct Variable;
}  // namespace symbol

namespace mvt_scilab6 {

using mvt::Role;
using mvt::role_count;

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

// The names of one request's roles, each resolved at most once per
// request.  What a resolution found in Scilab's libraries is kept from one
// request to the next (state.h: resolution_cache) while the libraries are
// as they were; the user's variables of those names and the linked
// routines are looked at again in every request (see target.cpp).
class ModelTargets {
 public:
  ModelTargets() = default;
  ModelTargets(const ModelTargets &) = delete;
  ModelTargets &operator=(const ModelTargets &) = delete;
  ~ModelTargets();

  // The target of role, whose function is named by size bytes of UTF-8
  // (the library's registry).
  const ModelTarget &of(Role role, const char *name, std::size_t size);
  // The target of role, whose function is named so (a Scilab string).
  const ModelTarget &of(Role role, const std::wstring &name);
  // The target of the name that the library hands from the registry
  // buffer of role (of), or from none (role -1): then nothing is resolved,
  // the name converted, and its function is found when it is run
  // (call_model_function).
  const ModelTarget &of_registry(int role, const char *name, std::size_t size);

  // A routine resolved so far that its name no longer stands for (ulink,
  // or link again, from a Scilab function run meanwhile): its address may
  // be unmapped, so it must not be called again.  Null when every one is
  // as resolved.  Asked after each Scilab function that runs while
  // routines are held: only Scilab code can unlink them.
  const ModelTarget *unlinked_routine() const;

 private:
  template <typename Kept>
  const ModelTarget &resolved(Role role, Kept kept);

  ModelTarget targets_[role_count];
  ModelTarget named_;
  bool resolved_[role_count] = {};
  bool libraries_checked_ = false;
};

// One library of Scilab's table as a resolution saw it: its name (Scilab's
// own copy, which lives as long as Scilab), the library then at the top of
// its levels, held (null when none), and that level.
struct KeptLibrary {
  const std::wstring *name;
  types::Library *library;
  int level;
};

// The name of one role as last resolved: the registry's UTF-8 bytes, their
// wide form, Scilab's variable of that name (which Scilab never frees) and,
// once asked, the function of that name in a library, held (null: none).
struct KeptName {
  std::string utf8;
  std::wstring name;
  symbol::Variable *variable = nullptr;
  types::Callable *in_library = nullptr;
  bool answered = false;  // in_library is what the libraries kept give
};

// What the resolutions keep from one request to the next (state.h).
struct ResolutionCache {
  std::vector<KeptLibrary> libraries;  // Scilab's table when last seen
  KeptName names[role_count];
};

// Lets go of everything the resolutions kept across requests (mvt_washup_sc).
void forget_resolutions();

}  // namespace mvt_scilab6

#endif
