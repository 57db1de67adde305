// The scopes of the library's own Scilab functions hidden while a user's
// function runs (see scopes.h).
#include "model/scopes.h"

#include <cstddef>
#include <string>

#include "callable.hxx"
#include "configvariable.hxx"
#include "context.hxx"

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

// The library's own Scilab functions all start so.
bool is_library_function(types::Callable *function) {
  if (function == nullptr) {
    return false;
  }
  // Compared a character at a time: std::wstring::compare (wmemcmp) reads
  // whole blocks past the end of a short name, which valgrind reports.
  const std::wstring &name = function->getName();
  const wchar_t prefix[] = L"mvt_";
  for (std::size_t i = 0; i + 1 < sizeof prefix / sizeof prefix[0]; ++i) {
    if (i >= name.size() || name[i] != prefix[i]) {
      return false;
    }
  }
  return true;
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
    if (is_library_function(entry.call)) {
      return entry.m_scope_lvl;
    }
  }
  return symbol::Context::getInstance()->getScopeLevel();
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
