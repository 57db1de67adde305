// The library's five work arrays as they should stand: which allocations an
// evaluation asks the host for, and what the arrays hold afterwards.
#ifndef MVT_TEST_WORK_ARRAYS_H
#define MVT_TEST_WORK_ARRAYS_H

#include <array>
#include <cstddef>
#include <vector>

#include "memory_host.h"

namespace mvt::test {

// The sizes of a problem: N states, C controls, T steps.
struct Shape {
  int n;
  int c;
  int t;
};

constexpr int work_array_count = 5;
using WorkArraySizes = std::array<long long, work_array_count>;

// Doubles each work array needs, in the order the core grows them: the
// adjoint N(T+1), the state Jacobian N*N, the control Jacobian N*C, the
// control gradient C and the state gradient N.
WorkArraySizes work_array_sizes(const Shape &shape);

// What the host grants: it refuses the nth allocation of a request (from
// 1; 0 refuses none) and every allocation of more than limit bytes (0: no
// limit).
struct Grants {
  int refused_nth = 0;
  std::size_t limit = 0;
};

class WorkArrays {
 public:
  // The allocations an evaluation of shape asks for: one for every array
  // that must grow, in order, up to the first refused.  The capacities
  // follow what was granted.
  std::vector<memory_host::AllocationRequest> grow(const Shape &shape, const Grants &grants = {});

  // mvt_washup_sc: nothing held.
  void release() { capacity_ = {}; }

  std::size_t held_bytes() const;

 private:
  WorkArraySizes capacity_{};
};

}  // namespace mvt::test

#endif
