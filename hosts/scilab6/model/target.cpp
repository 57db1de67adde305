// Model names resolved (see target.h): Scilab's variables by scope level,
// its libraries of functions and its table of linked routines.
//
// What a name stands for is, in this order: the innermost function value
// of its variable at the user's level or below, else the function of that
// name in Scilab's libraries, else the routine linked under it.  Across
// requests the host keeps, per role, the name (its UTF-8 bytes, its wide
// form, Scilab's variable of it) and what the libraries gave for it, held:
//
// - the variable is looked at again in every request: its values are a
//   short stack by level (usually one), and walking it is exact whatever
//   was defined, cleared or assigned in between; Scilab never frees a
//   variable (its parser keeps them), so the one found once stays valid;
// - the libraries' answer stands while every library of Scilab's table is
//   the one it was, under the same name at the same level: the host holds
//   a reference on each, so that one cleared cannot be freed and another
//   loaded at its address; a library's functions are fixed when it is
//   loaded (genlib and lib make a new library);
// - the linked routines are looked up again in every request (link and
//   ulink keep no count of their changes).
#include "model/target.h"

#include <cstring>
#include <vector>

#include "callable.hxx"
#include "configvariable.hxx"
#include "context.hxx"
#include "library.hxx"
#include "model/scopes.h"
#include "model/text.h"
#include "state.h"

namespace mvt_scilab6 {
namespace {

types::InternalType *value_of(symbol::Variable &variable, const symbol::ScopedVariable &scoped) {
  if (variable.isGlobal() && scoped.m_globalVisible) {
    return variable.getGlobalValue();
  }
  return scoped.m_pIT;
}

// The innermost function value of variable at level at most `level`; its
// values are stacked by level, and those set aside are put back in order.
types::Callable *variable_function(symbol::Variable &variable, int level) {
  symbol::ScopedVariable *top = variable.empty() ? nullptr : variable.top();
  if (top == nullptr) {
    return nullptr;
  }
  types::InternalType *value = value_of(variable, *top);
  if (top->m_iLevel <= level && value != nullptr && value->isCallable()) {
    return value->getAs<types::Callable>();  // the usual case: nothing moved
  }
  std::vector<symbol::ScopedVariable *> above;
  types::Callable *found = nullptr;
  while (!variable.empty() && found == nullptr) {
    symbol::ScopedVariable *scoped = variable.top();
    value = value_of(variable, *scoped);
    if (scoped->m_iLevel <= level && value != nullptr && value->isCallable()) {
      found = value->getAs<types::Callable>();
    } else {
      above.push_back(scoped);
      variable.pop();
    }
  }
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    variable.put(*it);
  }
  return found;
}

// ---------------------------------------------------------------------------
// Scilab's table of libraries: the context's private member, whose header
// declares it, and the table's map of them, reached as scopes.cpp reaches
// the context's levels (an explicit instantiation may name a private
// member).

template <typename Tag, typename Tag::Member member>
struct Grant {
  friend typename Tag::Member granted(Tag /*tag*/) { return member; }
};

struct ContextLibraries {
  using Member = symbol::Libraries symbol::Context::*;
  friend Member granted(ContextLibraries /*tag*/);
};
template struct Grant<ContextLibraries, &symbol::Context::libraries>;

struct LibraryMap {
  using Member = symbol::Libraries::MapLibs symbol::Libraries::*;
  friend Member granted(LibraryMap /*tag*/);
};
template struct Grant<LibraryMap, &symbol::Libraries::libs>;

symbol::Libraries &libraries() {
  return symbol::Context::getInstance()->*granted(ContextLibraries{});
}

// The function of that name in a library (genlib), which Scilab finds only
// when no variable of that name is visible.
types::Callable *library_function(const symbol::Symbol &key) {
  types::InternalType *value = libraries().get(key, SCOPE_ALL);
  return value != nullptr && value->isCallable() ? value->getAs<types::Callable>() : nullptr;
}

LinkedRoutine linked_routine(const std::wstring &name) {
  // link fills functionPtr but leaves bOK false: the pointer tells.  The
  // table only reads the name it is given.
  ConfigVariable::EntryPointStr *entry =
      ConfigVariable::getEntryPoint(const_cast<wchar_t *>(name.c_str()));
  return entry == nullptr ? nullptr : entry->functionPtr;
}

// ---------------------------------------------------------------------------
// What the resolutions keep across requests.

types::Library *top_library(const symbol::Library &entry) {
  return entry.empty() ? nullptr : entry.top()->m_pLib;
}

int top_level(const symbol::Library &entry) { return entry.empty() ? -1 : entry.top()->m_iLevel; }

template <typename Value>
void release(Value *&value) {
  if (value != nullptr) {
    value->DecreaseRef();
    value->killMe();
    value = nullptr;
  }
}

// True when Scilab's table of libraries is the one kept: the same names in
// the same order, each with the same library at the same level.
bool libraries_as_kept(const ResolutionCache &cache) {
  const symbol::Libraries::MapLibs &now = libraries().*granted(LibraryMap{});
  if (now.size() != cache.libraries.size()) {
    return false;
  }
  auto kept = cache.libraries.begin();
  for (const auto &entry : now) {
    if (&*entry.first.getNode() != kept->name || top_library(*entry.second) != kept->library ||
        top_level(*entry.second) != kept->level) {
      return false;
    }
    ++kept;
  }
  return true;
}

void release_library_answers(ResolutionCache &cache) {
  for (KeptName &kept : cache.names) {
    release(kept.in_library);
    kept.answered = false;
  }
}

void release_libraries(std::vector<KeptLibrary> &kept) {
  for (KeptLibrary &library : kept) {
    release(library.library);
  }
  kept.clear();
}

// Keeps Scilab's table of libraries as it is now, holding each library,
// and forgets what the libraries gave before.
void keep_libraries(ResolutionCache &cache) {
  const symbol::Libraries::MapLibs &now = libraries().*granted(LibraryMap{});
  std::vector<KeptLibrary> kept;
  kept.reserve(now.size());
  for (const auto &entry : now) {
    types::Library *library = top_library(*entry.second);
    if (library != nullptr) {
      library->IncreaseRef();
    }
    kept.push_back({&*entry.first.getNode(), library, top_level(*entry.second)});
  }
  release_library_answers(cache);
  release_libraries(cache.libraries);
  cache.libraries.swap(kept);
}

// The name of role kept, converted and its variable found again only when
// the registry names another function.
KeptName &kept_name(Role role, const char *name, std::size_t size) {
  KeptName &kept = resolution_cache.names[static_cast<int>(role)];
  if (kept.utf8.size() != size || std::memcmp(kept.utf8.data(), name, size) != 0) {
    release(kept.in_library);
    kept.answered = false;
    kept.utf8.assign(name, size);
    kept.name = from_utf8(name, size);
    kept.variable = kept.name.empty()
                        ? nullptr
                        : symbol::Context::getInstance()->getOrCreate(symbol::Symbol(kept.name));
  }
  return kept;
}

// The name of role kept, as kept_name does for a name that Scilab gave:
// converted to the registry's bytes only when it changed.  Compared by
// memcmp, as the bytes are: glibc's wmemcmp, which std::wstring's == calls,
// reads a short string's block 32 bytes at a time, which valgrind reports.
KeptName &kept_name(Role role, const std::wstring &name) {
  KeptName &kept = resolution_cache.names[static_cast<int>(role)];
  if (kept.name.size() != name.size() ||
      std::memcmp(kept.name.data(), name.data(), name.size() * sizeof(wchar_t)) != 0) {
    const std::string utf8 = to_utf8(name);
    return kept_name(role, utf8.data(), utf8.size());
  }
  return kept;
}

// What the name of kept stands for now.
ModelTarget resolve_kept(KeptName &kept) {
  ModelTarget target;
  target.name = kept.name;
  if (kept.variable == nullptr) {
    return target;
  }
  target.function = variable_function(*kept.variable, user_level());
  if (target.function == nullptr) {
    if (!kept.answered) {
      kept.in_library = library_function(kept.variable->getSymbol());
      if (kept.in_library != nullptr) {
        kept.in_library->IncreaseRef();
      }
      kept.answered = true;
    }
    target.function = kept.in_library;
  }
  if (target.function != nullptr) {
    target.function->IncreaseRef();
  } else {
    target.routine = linked_routine(kept.name);
  }
  return target;
}

}  // namespace

ResolutionCache resolution_cache;

types::Callable *user_function(const std::wstring &name) {
  if (name.empty()) {
    return nullptr;
  }
  const symbol::Symbol key(name);
  symbol::Variable *variable = symbol::Context::getInstance()->getOrCreate(key);
  types::Callable *found = variable_function(*variable, user_level());
  return found != nullptr ? found : library_function(key);
}

ModelTarget resolve_model(std::wstring name) {
  ModelTarget target;
  target.function = user_function(name);
  if (target.function != nullptr) {
    target.function->IncreaseRef();
  } else if (!name.empty()) {
    target.routine = linked_routine(name);
  }
  target.name = std::move(name);
  return target;
}

void release_target(ModelTarget &target) {
  if (target.function != nullptr) {
    target.function->DecreaseRef();
    target.function->killMe();
  }
  target = ModelTarget{};
}

ModelTargets::~ModelTargets() {
  for (ModelTarget &target : targets_) {
    release_target(target);
  }
}

template <typename Kept>
const ModelTarget &ModelTargets::resolved(Role role, Kept kept) {
  const auto index = static_cast<int>(role);
  if (!resolved_[index]) {
    if (!libraries_checked_) {
      if (!libraries_as_kept(resolution_cache)) {
        keep_libraries(resolution_cache);
      }
      libraries_checked_ = true;
    }
    targets_[index] = resolve_kept(kept());
    resolved_[index] = true;
  }
  return targets_[index];
}

const ModelTarget &ModelTargets::of(Role role, const char *name, std::size_t size) {
  return resolved(role, [=]() -> KeptName & { return kept_name(role, name, size); });
}

const ModelTarget &ModelTargets::of(Role role, const std::wstring &name) {
  return resolved(role, [&]() -> KeptName & { return kept_name(role, name); });
}

const ModelTarget &ModelTargets::of_registry(int role, const char *name, std::size_t size) {
  if (role >= 0) {
    return of(static_cast<Role>(role), name, size);
  }
  named_.name = from_utf8(name, size);
  return named_;
}

const ModelTarget *ModelTargets::unlinked_routine() const {
  for (int i = 0; i < role_count; ++i) {
    const ModelTarget &target = targets_[i];
    if (resolved_[i] && target.routine != nullptr &&
        linked_routine(target.name) != target.routine) {
      return &target;
    }
  }
  return nullptr;
}

void forget_resolutions() {
  release_library_answers(resolution_cache);
  release_libraries(resolution_cache.libraries);
  for (KeptName &kept : resolution_cache.names) {
    kept = KeptName{};
  }
}

}  // namespace mvt_scilab6
