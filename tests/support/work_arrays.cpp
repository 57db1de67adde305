/*
 * Predicts allocations by remembering, for each array, the largest size granted so far; grow
 * updates that record and release clears it.
 */
#include "work_arrays.h"

namespace mvt::test {

WorkArraySizes work_array_sizes(const Shape &shape) {
  const long long n = shape.n;
  const long long c = shape.c;
  // The operands are long long before any arithmetic, so neither t + 1 nor the products overflow
  // int.
  return {n * (shape.t + 1LL), n * n, n * c, c, n};
}

std::vector<memory_host::AllocationRequest> WorkArrays::grow(const Shape &shape,
                                                             const Grants &grants) {
  const WorkArraySizes requests = work_array_sizes(shape);
  std::vector<memory_host::AllocationRequest> asked;
  for (int a = 0; a < work_array_count; ++a) {
    if (requests[a] <= capacity_[a]) {
      continue;
    }
    const std::size_t bytes = static_cast<std::size_t>(requests[a]) * sizeof(double);
    const bool within_limit = grants.limit == 0 || bytes <= grants.limit;
    // The number of this request, counted from 1, so a refused_nth of 0 never matches. Arrays that
    // are already large enough are not counted.
    const bool granted = static_cast<int>(asked.size()) + 1 != grants.refused_nth && within_limit;
    asked.push_back(memory_host::AllocationRequest{bytes, granted});
    if (!granted) {
      // The refused request stays in the list, and arrays grown before it keep their new capacity,
      // so a retry asks only for the rest.
      break;
    }
    capacity_[a] = requests[a];
  }
  return asked;
}

std::size_t WorkArrays::held_bytes() const {
  std::size_t doubles = 0;
  for (const long long c : capacity_) {
    doubles += static_cast<std::size_t>(c);
  }
  return doubles * sizeof(double);
}

}  // namespace mvt::test
