// Where the variables of one request lie in the value store stack_.Stk,
// for every host of ours.
//
// Variables are laid out by position, each right above the lower ones, as
// the interpreter's own stack did: placing position k keeps everything
// below k where it is and empties k and every position above it.  A
// request nested in another starts above everything the outer one holds.
// Doubles are counted from 1, as the data positions of the gateway
// interface are: the doubles a slot holds are Stk[first - 1] ..
// Stk[end - 2].
#ifndef MVT_HOSTS_POSITIONS_H
#define MVT_HOSTS_POSITIONS_H

#include "stack-def.h"

namespace mvt::hosts {

// Positions run from 1 to this.
constexpr int max_position = intersiz;

// The content of one variable position.
struct Slot {
  char type = 0;  // 'd' real matrix, 'c' string, another letter for a value
                  // of another kind, which has a shape only; 0 when empty
  int rows = 0;
  int cols = 0;
  int data = 0;         // data position: first double ('d') or byte ('c'), from 1
  long long first = 0;  // first double held, from 1
  long long end = 0;    // one past the last double held
  int input = 0;        // the request's input it holds, from 1; 0 if none
};

// The doubles a slot holds in the value store: Stk[first - 1] on.
inline double *values(const Slot &slot) { return C2F(stack).Stk + (slot.first - 1); }

// The same doubles as bytes, where a string's UTF-8 starts.
inline char *bytes(const Slot &slot) { return reinterpret_cast<char *>(values(slot)); }

// The data position of a value whose doubles start at first: that double
// for a real matrix (and a value of another kind), its first byte for a
// string, both from 1.
inline int data_position(char type, long long first) {
  if (type == 'c') {
    return static_cast<int>((first - 1) * static_cast<long long>(sizeof(double)) + 1);
  }
  return static_cast<int>(first);
}

class Positions {
 public:
  Positions() = default;
  // base: the first double this request may use.
  explicit Positions(long long base) : base_(base) {}

  static bool valid(int position) { return position >= 1 && position <= max_position; }

  Slot &at(int position) { return slots_[position]; }
  const Slot &at(int position) const { return slots_[position]; }

  // The slot at a valid position that holds something, or null.
  const Slot *held(int position) const;

  // Makes room for doubles values at position, above every lower position,
  // and empties position and everything above it.  Null, with nothing
  // changed, when the store lacks room; *free then tells how much it has.
  // Inline: the bridge places four variables for every model call.
  Slot *reserve(int position, long long doubles, long long *free) {
    const long long start = start_for(position);
    *free = vsiz - (start - 1);
    if (!valid(position) || doubles < 0 || doubles > *free) {
      return nullptr;
    }
    clear_from(position);
    Slot &slot = slots_[position];
    slot.first = start;
    slot.end = start + doubles;
    highest_ = position;
    return &slot;
  }

  // Empties position and every position above it.
  void clear_from(int position) {
    for (int k = position; k <= highest_; ++k) {
      slots_[k] = Slot{};
    }
    if (highest_ >= position) {
      highest_ = position - 1;
    }
  }

  // The first double above everything held.
  long long top() const;

 private:
  // Every variable lies above those of the positions below it, and placing
  // one empties those above: the nearest variable below ends last.
  long long start_for(int position) const {
    for (int k = position - 1 < highest_ ? position - 1 : highest_; k >= 1; --k) {
      if (slots_[k].type != 0) {
        return slots_[k].end > base_ ? slots_[k].end : base_;
      }
    }
    return base_;
  }

  long long base_ = 1;
  int highest_ = 0;  // highest position that may hold something
  Slot slots_[max_position + 1];
};

}  // namespace mvt::hosts

#endif
