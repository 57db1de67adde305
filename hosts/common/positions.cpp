/*
 * Looks up what a position holds and where the first double above everything held lies.
 */
#include "positions.h"

namespace mvt::hosts {

const Slot *Positions::held(int position) const {
  if (!valid(position) || slots_[position].type == 0) {
    return nullptr;
  }
  return &slots_[position];
}

long long Positions::top() const { return start_for(max_position + 1); }

}  // namespace mvt::hosts
