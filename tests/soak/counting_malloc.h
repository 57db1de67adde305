// Bytes held on the heap by the whole program, counted exactly by the
// allocator of counting_malloc.cpp, which replaces the C library's.
#ifndef MVT_SOAK_COUNTING_MALLOC_H
#define MVT_SOAK_COUNTING_MALLOC_H

#include <cstddef>

namespace mvt::soak {

// Bytes asked for by the blocks that are allocated now.
std::size_t live_bytes();

}  // namespace mvt::soak

#endif
