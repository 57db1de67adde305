/*
 * Lays a request's variables end to end in the store: end_below_ gives each position its start,
 * and reserve places a variable there after dropping that position and those above.
 */
#include "store.h"

namespace mvt_scilab6 {

long Positions::start_for(int position) const {
  // Entries past highest_ + 1 may be stale: with highest_ at 3, position 6 starts at
  // end_below_[4].
  return end_below_[position <= highest_ + 1 ? position : highest_ + 1];
}

Slot *Positions::reserve(int position, long doubles, long *free) {
  const long start = start_for(position);
  *free = vsiz - start;
  if (doubles < 0 || doubles > *free) {
    return nullptr;
  }
  for (int k = highest_ + 2; k <= position; ++k) {
    end_below_[k] = start;  // the empty positions skipped
  }
  clear_from(position);
  Slot &slot = slots_[position];
  slot.first = start;
  slot.end = start + doubles;
  highest_ = position;
  end_below_[position + 1] = slot.end;
  return &slot;
}

void Positions::clear_from(int position) {
  for (int k = position; k <= highest_; ++k) {
    slots_[k] = Slot{};
  }
  if (highest_ >= position) {
    highest_ = position - 1;
  }
}

long Positions::top() const { return start_for(max_position + 1); }

}  // namespace mvt_scilab6
