#include "positions.h"

#include <algorithm>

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

// Every variable lies above those of the positions below it, and placing
// one empties those above: the nearest variable below ends last.
long long Positions::start_for(int position) const {
  for (int k = std::min(position - 1, highest_); k >= 1; --k) {
    if (slots_[k].type != 0) {
      return std::max(base_, slots_[k].end);
    }
  }
  return base_;
}

Slot *Positions::reserve(int position, long long doubles, long long *free) {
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
