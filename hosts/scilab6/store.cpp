#include "store.h"

namespace mvt_scilab6 {

long Positions::start_for(int position) const {
  long start = base_;
  for (int k = 1; k < position && k <= highest_; ++k) {
    if (slots_[k].type != 0 && slots_[k].end > start) {
      start = slots_[k].end;
    }
  }
  return start;
}

Slot *Positions::reserve(int position, long doubles, long *free) {
  const long start = start_for(position);
  *free = vsiz - start;
  if (doubles < 0 || doubles > *free) {
    return nullptr;
  }
  clear_from(position);
  Slot &slot = slots_[position];
  slot.first = start;
  slot.end = start + doubles;
  highest_ = position;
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
