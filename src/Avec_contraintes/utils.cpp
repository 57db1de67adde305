#include "utils.h"

#include <cstddef>
#include <cstdlib>

#include "../host/interf/stack1.h"

namespace {

// The host may watch or refuse the library's allocations.
bool host_permits(std::size_t bytes) {
  const mvt_allocation_hook_service hook = MVT_ALLOCATION_HOOK_SERVICE();
  return hook == nullptr || hook(bytes) != 0;
}

}  // namespace

extern "C" void allocdouble(double **r, int n_n, int *o_n) {
  if (n_n <= 0 || *o_n >= n_n) {
    return;  // nothing to hold, or enough held already
  }
  const std::size_t bytes = static_cast<std::size_t>(n_n) * sizeof(double);
  if (!host_permits(bytes)) {
    return;
  }
  // The previous contents are not needed, so a fresh block is as good as an
  // enlarged one; on failure the old block and its capacity stay valid.
  void *grown = (*o_n == 0) ? std::malloc(bytes) : std::realloc(*r, bytes);
  if (grown == nullptr) {
    return;
  }
  *r = static_cast<double *>(grown);
  *o_n = n_n;
}

extern "C" void net(double **r) {
  if (*r != nullptr) {
    std::free(*r);
  }
  *r = nullptr;
}
