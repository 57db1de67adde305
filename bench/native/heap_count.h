// Counts every C++ heap allocation of the process: the benchmark replaces
// the global operator new.
#ifndef MVT_BENCH_HEAP_COUNT_H
#define MVT_BENCH_HEAP_COUNT_H

namespace mvt::bench {

// Allocations through operator new since the process started.
long long heap_allocation_count();

}  // namespace mvt::bench

#endif
