/*
 * Routes the global operator new and delete through malloc and free, bumping one atomic counter
 * that callers read as before-and-after differences.
 */
#include "heap_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> allocations{0};
}  // namespace

void *operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would throw bad_alloc here, so size 0 asks for 1 byte.
  if (void *block = std::malloc(size == 0 ? 1 : size)) {
    return block;
  }
  throw std::bad_alloc();
}

void operator delete(void *block) noexcept { std::free(block); }

void operator delete(void *block, std::size_t /*size*/) noexcept { std::free(block); }

namespace mvt::bench {

long long heap_allocation_count() { return allocations.load(std::memory_order_relaxed); }

}  // namespace mvt::bench
