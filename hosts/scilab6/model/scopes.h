// The scopes of the toolbox's own Scilab functions, out of sight of the
// user's functions that they run, and the user's functions that they run
// on Scilab's call stack.
#ifndef MIRVAST_SCILAB6_SCOPES_H
#define MIRVAST_SCILAB6_SCOPES_H

#include <string>
#include <vector>

namespace symbol {
struct ScopedVariable;
struct Variable;
}  // namespace symbol

namespace mvt_scilab6 {

// The scope level whose variables are the user's: that of the caller of
// the outermost of the toolbox's functions (its gateways and the macros of
// mirvastlib) on the call stack, or the current level when none is there.
int user_level();

// A function of the user's that the toolbox is running below the call
// being made (a model function, or opts.output): runner is the toolbox's
// function that runs it, running what it runs, called the toolbox's
// function that the user's code called (the outermost of ours above it).
// runner is empty when no such function is under way.
struct UserCodeUnderWay {
  std::wstring runner;
  const wchar_t *running = nullptr;
  std::wstring called;
};
UserCodeUnderWay user_code_under_way();

// A Scilab function sees the variables of every function that called it:
// a model function run from mvt_solve_sc would read the solver's local c
// where the user meant a variable c of their own.  While hidden, the
// values of every scope level above the user's are off their variables'
// stacks, so that the user's functions run as if called where the user
// called the outermost mvt_* function; globals are untouched.  Restored,
// those levels are exactly as they were: what a user's function put there
// (resume) is dropped.  Nothing of ours may run in between, for our own
// variables are hidden from us too.
class HiddenScopes {
 public:
  HiddenScopes() = default;
  HiddenScopes(const HiddenScopes &) = delete;
  HiddenScopes &operator=(const HiddenScopes &) = delete;
  ~HiddenScopes() { restore(); }

  // Hides the levels above the user's, unless they are hidden already.
  void hide();
  // Puts back what hide took; nothing when it took nothing.
  void restore();

 private:
  struct Hidden {
    symbol::Variable *variable;
    symbol::ScopedVariable *value;
  };
  std::vector<Hidden> hidden_;  // in the order taken: top of each variable first
  int level_ = 0;               // the user's level while hidden
  bool active_ = false;
};

}  // namespace mvt_scilab6

#endif
