// Where the variables of one request lie in the value store stack_.Stk.
//
// Variables are laid out by position, each right above the lower ones, as
// the interpreter's own stack did: placing position k keeps everything
// below k where it is and empties k and every position above it.  A
// request nested in another starts above everything the outer one holds.
#ifndef MIRVAST_SCILAB6_STORE_H
#define MIRVAST_SCILAB6_STORE_H

#include "stack-def.h"

namespace mvt_scilab6 {

// Positions run from 1 to this.
constexpr int max_position = intersiz;

// The content of one variable position.
struct Slot {
  char type = 0;  // 'd' real matrix, 'c' string, another letter for a model
                  // function's output of another kind; 0 when empty
  int rows = 0;
  int cols = 0;
  int data = 0;    // data position: first double ('d') or byte ('c'), from 1
  long first = 0;  // the doubles held are Stk[first] .. Stk[end - 1]
  long end = 0;
  int input = 0;  // the input it was fetched from, from 1; 0 if none
};

class Positions {
 public:
  explicit Positions(long base) : base_(base) { end_below_[1] = base; }

  static bool valid(int position) { return position >= 1 && position <= max_position; }

  Slot &at(int position) { return slots_[position]; }
  const Slot &at(int position) const { return slots_[position]; }

  // Makes room for doubles values at position, above every lower position,
  // and empties position and everything above it.  Null, with nothing
  // changed, when the store lacks room; *free then tells how much it has.
  // The caller gives the slot its type.
  Slot *reserve(int position, long doubles, long *free);

  // Empties position and every position above it.
  void clear_from(int position);

  // The first double above everything held.
  long top() const;

 private:
  long start_for(int position) const;

  long base_;
  int highest_ = 0;  // highest position that may hold something
  Slot slots_[max_position + 1];
  // end_below_[k]: the first double above positions 1 .. k - 1, for k up to
  // highest_ + 1, so that placing a variable does not scan the positions
  // below it (the bridge places four per model function call).
  long end_below_[max_position + 2] = {};
};

}  // namespace mvt_scilab6

#endif
