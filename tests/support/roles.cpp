/*
 * Maps the one-based gateway indices to function names and output limits, and builds a full set of
 * model-function names by looping over the roles.
 */
#include "roles.h"

#include "gateways.h"

namespace mvt::test {

const char *function_name(int index) {
  static_assert(index_washup == mvt::library_function_count, "the library's four functions");
  // The table is zero-based, so index 1 reads entry 0.
  return index >= index_J && index <= index_washup ? mvt::gateway_functions[index - 1] : "";
}

int most_outputs(int index) {
  static const int most[] = {3, 2, 1, 1};
  return index >= index_J && index <= index_washup ? most[index - 1] : 0;
}

Names names_with_prefix(const std::string &prefix) {
  Names names;
  for (int role = 0; role < role_count; ++role) {
    names[role] = prefix + role_name(static_cast<Role>(role));
  }
  return names;
}

}  // namespace mvt::test
