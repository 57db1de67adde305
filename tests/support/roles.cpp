/*
 * Translates gateway indices and model roles into the names and limits the tests use. Gateway
 * facts come from small local tables, role facts from mvt::hosts::facts_of.
 */
#include "roles.h"

namespace mvt::test {

const char *function_name(int index) {
  static const char *const names[] = {"mvt_J_sc", "mvt_T_sc", "mvt_setf_sc", "mvt_washup_sc"};
  // Indices start at 1 and the table at 0: index 2 gives names[1], "mvt_T_sc".
  return index >= index_J && index <= index_washup ? names[index - 1] : "";
}

int most_outputs(int index) {
  static const int most[] = {3, 2, 1, 1};
  return index >= index_J && index <= index_washup ? most[index - 1] : 0;
}

const char *role_name(Role role) { return mvt::hosts::facts_of(role).name; }

Names names_with_prefix(const std::string &prefix) {
  Names names;
  for (int role = 0; role < role_count; ++role) {
    names[role] = prefix + role_name(static_cast<Role>(role));
  }
  return names;
}

const char *registry_buffer(Role role) { return mvt::hosts::facts_of(role).registry_buffer; }

}  // namespace mvt::test
