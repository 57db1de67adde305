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

long long Positions::top() const { return start_for(max_position + 1); }

}  // namespace mvt::hosts
