// The scopes of the library's own Scilab functions hidden while a user's
// function runs (see scopes.h).
#include "model/scopes.h"

#include <cstddef>
#include <string>

#include "callable.hxx"
#include "configvariable.hxx"
#include "context.hxx"
#include "model/text.h"

namespace mvt_scilab6 {
namespace {

// ---------------------------------------------------------------------------
// The variables set at each level.  Scilab's context keeps, one map per
// open scope level (the current one last), the variables that a level has
// set, and empties the map when the level closes; it lists no level but
// the current one.  The map stack is a private member of the context that
// its header declares: an explicit instantiation may name a private
// member, so its address is taken so, and the stack's container is reached
// through a class derived from std::stack.

template <typename Tag, typename Tag::Member member>
struct Grant {
  friend typename Tag::Member granted(Tag /*tag*/) { return member; }
};

struct ContextLevels {
  using Member = symbol::Context::VarStack symbol::Context::*;
  friend Member granted(ContextLevels /*tag*/);
};

template struct Grant<ContextLevels, &symbol::Context::varStack>;

struct LevelMaps : symbol::Context::VarStack {
  static const container_type &of(const symbol::Context::VarStack &stack) {
    return stack.*&LevelMaps::c;
  }
};

const LevelMaps::container_type &level_maps(symbol::Context &context) {
  return LevelMaps::of(context.*granted(ContextLevels{}));
}

// ---------------------------------------------------------------------------

// The toolbox's own functions: the gateways, which addinter registered
// under the module "mirvast", and the macros of its library mirvastlib
// (their local functions included), which Scilab gives that library's
// name as their module.  A user's function is never taken for one of
// ours by its name, whatever it starts with.
bool is_toolbox_function(types::Callable *function) {
  if (function == nullptr) {
    return false;
  }
  const std::wstring module = function->getModule();
  return same_text(module.c_str(),
                   function->isMacro() || function->isMacroFile() ? L"mirvastlib" : L"mirvast");
}

// The toolbox's functions that run functions of the user's: every gateway
// of ours that calls Scilab code (mvt_J_sc and mvt_T_sc through the
// library, mvt_model_sc, mvt_ipm_sc) and mvt_solve_sc's call of
// opts.output.
const wchar_t *running_what(types::Callable *function) {
  if (!is_toolbox_function(function)) {
    return nullptr;
  }
  const wchar_t *name = function->getName().c_str();
  if (same_text(name, L"mvt_J_sc") || same_text(name, L"mvt_T_sc")) {
    return L"the model";
  }
  if (same_text(name, L"mvt_model_sc")) {
    return L"a model function";
  }
  if (same_text(name, L"mvt_ipm_sc")) {
    return L"opts.output or a model function";
  }
  if (same_text(name, L"mvt_solve_call_output")) {
    return L"opts.output";
  }
  return nullptr;
}

// Frees a value that a level above level holds, as Scilab does when that
// level closes.
void drop_above(symbol::Variable &variable, int level) {
  while (!variable.empty() && variable.top()->m_iLevel > level) {
    symbol::ScopedVariable *scoped = variable.top();
    variable.pop();
    scoped->m_pIT->DecreaseRef();
    scoped->m_pIT->killMe();
    delete scoped;
  }
}

}  // namespace

int user_level() {
  for (const ConfigVariable::WhereEntry &entry : ConfigVariable::getWhere()) {
    if (is_toolbox_function(entry.call)) {
      return entry.m_scope_lvl;
    }
  }
  return symbol::Context::getInstance()->getScopeLevel();
}

UserCodeUnderWay user_code_under_way() {
  const std::vector<ConfigVariable::WhereEntry> &where = ConfigVariable::getWhere();
  // where.back() is the call being made; below it, one of ours that runs
  // the user's functions, with a function of the user's in between.
  bool user_seen = false;
  for (std::size_t below = where.size(); below-- > 1;) {
    const std::size_t i = below - 1;
    types::Callable *call = where[i].call;
    const wchar_t *what = running_what(call);
    if (what == nullptr) {
      user_seen =
          user_seen || ((call->isMacro() || call->isMacroFile()) && !is_toolbox_function(call));
      continue;
    }
    if (!user_seen) {
      continue;  // called by the toolbox's own code there (mvt_solve_sc's checks)
    }
    UserCodeUnderWay found;
    found.runner = same_text(call->getName().c_str(), L"mvt_solve_call_output") ? L"mvt_solve_sc"
                                                                                : call->getName();
    found.running = what;
    // The function of ours that the user's code called: the first above
    // the user's frames (the call itself when the user's code made it).
    std::size_t called = i + 1;
    while (called + 1 < where.size() && !is_toolbox_function(where[called].call)) {
      ++called;
    }
    found.called = where[called].call->getName();
    return found;
  }
  return {};
}

void HiddenScopes::hide() {
  if (active_) {
    return;
  }
  symbol::Context &context = *symbol::Context::getInstance();
  const int current = context.getScopeLevel();
  level_ = user_level();
  active_ = true;
  const LevelMaps::container_type &maps = level_maps(context);
  // maps.back() is the current level's; a level's variables may have
  // values at inner levels too, all above the user's and all taken.
  for (int level = level_ + 1; level <= current; ++level) {
    const auto below_current = static_cast<std::size_t>(current - level);
    if (below_current >= maps.size()) {
      continue;
    }
    for (const auto &entry : *maps[maps.size() - 1 - below_current]) {
      symbol::Variable *variable = entry.second;
      while (!variable->empty() && variable->top()->m_iLevel > level_) {
        hidden_.push_back({variable, variable->top()});
        variable->pop();
      }
    }
  }
}

void HiddenScopes::restore() {
  if (!active_) {
    return;
  }
  active_ = false;
  // The values of one variable lie together, its top first: put back from
  // the last taken, onto what the user's functions left at the user's level.
  const symbol::Variable *previous = nullptr;
  for (auto it = hidden_.rbegin(); it != hidden_.rend(); ++it) {
    if (it->variable != previous) {
      drop_above(*it->variable, level_);
      previous = it->variable;
    }
    it->variable->put(it->value);
  }
  hidden_.clear();
}

}  // namespace mvt_scilab6
