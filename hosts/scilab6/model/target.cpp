// Model names resolved (see target.h): Scilab's variables by scope level,
// its libraries of functions and its table of linked routines.
#include "model/target.h"

#include <vector>

#include "callable.hxx"
#include "configvariable.hxx"
#include "context.hxx"
#include "model/scopes.h"
#include "model/text.h"

namespace mvt_scilab6 {
namespace {

types::InternalType *value_of(symbol::Variable &variable, const symbol::ScopedVariable &scoped) {
  if (variable.isGlobal() && scoped.m_globalVisible) {
    return variable.getGlobalValue();
  }
  return scoped.m_pIT;
}

// The innermost function value of variable at level at most `level`, or
// else the function of that name in a library (genlib), which Scilab finds
// only when no variable of that name is visible.  The variable's values
// are stacked by level; those set aside are put back in order.
types::Callable *innermost_function(symbol::Variable &variable, int level,
                                    const symbol::Symbol &key) {
  std::vector<symbol::ScopedVariable *> above;
  types::Callable *found = nullptr;
  while (!variable.empty() && found == nullptr) {
    symbol::ScopedVariable *scoped = variable.top();
    types::InternalType *value = value_of(variable, *scoped);
    if (scoped->m_iLevel <= level && value != nullptr && value->isCallable()) {
      found = value->getAs<types::Callable>();
    } else {
      above.push_back(scoped);
      variable.pop();
    }
  }
  if (found == nullptr) {
    types::InternalType *value = symbol::Context::getInstance()->get(key);
    if (value != nullptr && value->isCallable()) {
      found = value->getAs<types::Callable>();
    }
  }
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    variable.put(*it);
  }
  return found;
}

LinkedRoutine linked_routine(const std::wstring &name) {
  std::vector<wchar_t> wide(name.begin(), name.end());
  wide.push_back(L'\0');
  // link fills functionPtr but leaves bOK false: the pointer tells.
  ConfigVariable::EntryPointStr *entry = ConfigVariable::getEntryPoint(wide.data());
  return entry == nullptr ? nullptr : entry->functionPtr;
}

}  // namespace

types::Callable *user_function(const std::wstring &name) {
  if (name.empty()) {
    return nullptr;
  }
  const symbol::Symbol key(name);
  symbol::Variable *variable = symbol::Context::getInstance()->getOrCreate(key);
  return innermost_function(*variable, user_level(), key);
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

const ModelTarget &ModelTargets::of(Role role, const char *name, std::size_t size) {
  const auto index = static_cast<int>(role);
  if (!resolved_[index]) {
    targets_[index] = resolve_model(from_utf8(name, size));
    resolved_[index] = true;
  }
  return targets_[index];
}

}  // namespace mvt_scilab6
