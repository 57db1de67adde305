// Bit-for-bit comparison of the host's values, and how they print in
// failure reports.
#ifndef MVT_TEST_COMPARISON_H
#define MVT_TEST_COMPARISON_H

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "memory_host.h"

namespace mvt::test {

using memory_host::Value;

// The same type, shape, text and values, bit for bit (NaN payloads and the
// sign of zero included).
bool identical(const Value &a, const Value &b);
bool identical(const std::vector<Value> &a, const std::vector<Value> &b);

// The same, except that any NaN equals any NaN: the payload a NaN carries
// depends on the order of the operands, which a reference need not share
// with the library.
bool identical_but_nan_payloads(const std::vector<Value> &a, const std::vector<Value> &b);

// "'d' 2x1 [0.5, -1]", "'c' 3x1 \"abc\"": type, shape, text and at most
// most_values values, each with the digits that tell it apart.
std::string describe(const Value &value,
                     std::size_t most_values = std::numeric_limits<std::size_t>::max());

}  // namespace mvt::test

#endif
