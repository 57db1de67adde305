/*
 * Both comparisons share one walk, alike, which settles type, shape, text and value count before
 * it looks at numbers and takes the rule for a pair of doubles as a parameter. The public
 * functions only choose that rule: equal bits, or equal bits with all NaNs merged. describe turns
 * a value into text for reports.
 */
#include "comparison.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace mvt::test {

namespace {

// Compares representations because == on doubles would make 0.0 equal to -0.0 and a NaN differ
// from itself; memcpy reads the bits without breaking the aliasing rules.
std::uint64_t bits_of(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

bool same_bits(double a, double b) { return bits_of(a) == bits_of(b); }

bool same_number(double a, double b) { return same_bits(a, b) || (std::isnan(a) && std::isnan(b)); }

template <class SameNumber>
bool alike(const Value &a, const Value &b, SameNumber same) {
  // The size check also keeps the loop below from reading past the end of b.values.
  if (a.type != b.type || a.rows != b.rows || a.cols != b.cols || a.text != b.text ||
      a.values.size() != b.values.size()) {
    return false;
  }
  for (std::size_t j = 0; j < a.values.size(); ++j) {
    if (!same(a.values[j], b.values[j])) {
      return false;
    }
  }
  return true;
}

template <class SameNumber>
bool alike(const std::vector<Value> &a, const std::vector<Value> &b, SameNumber same) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!alike(a[i], b[i], same)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool identical(const Value &a, const Value &b) { return alike(a, b, same_bits); }

bool identical(const std::vector<Value> &a, const std::vector<Value> &b) {
  return alike(a, b, same_bits);
}

bool identical_but_nan_payloads(const std::vector<Value> &a, const std::vector<Value> &b) {
  return alike(a, b, same_number);
}

std::string describe(const Value &value, std::size_t most_values) {
  std::ostringstream out;
  // 17 significant digits are enough to tell two different finite doubles apart.
  out.precision(17);
  out << "'" << value.type << "' " << value.rows << "x" << value.cols;
  if (value.type == 'c') {
    out << " \"" << value.text << "\"";
  }
  if (!value.values.empty()) {
    out << " [";
    for (std::size_t i = 0; i < value.values.size() && i < most_values; ++i) {
      out << (i == 0 ? "" : ", ") << value.values[i];
    }
    out << (value.values.size() > most_values ? ", ...]" : "]");
  }
  return out.str();
}

}  // namespace mvt::test
