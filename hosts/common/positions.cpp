#include "positions.h"

namespace mvt::hosts {

int data_position(char type, long long first) {
  if (type == 'c') {
    return static_cast<int>((first - 1) * static_cast<long long>(sizeof(double)) + 1);
  }
  return static_cast<int>(first);
}

const Slot *Positions::held(int position) const {
  if (!valid(position) || slots_[position].type == 0) {
    return nullptr;
  }
  return &slots_[position];
}

long long Positions::start_for(int position) const {
  return end_below_[position <= highest_ + 1 ? position : highest_ + 1];
}

Slot *Positions::reserve(int position, long long doubles, long long *free) {
  if (!valid(position)) {
    *free = vsiz - (start_for(max_position + 1) - 1);
    return nullptr;
  }
  const long long start = start_for(position);
  *free = vsiz - (start - 1);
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

long long Positions::top() const { return start_for(max_position + 1); }

}  // namespace mvt::hosts
