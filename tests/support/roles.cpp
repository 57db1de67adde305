#include "roles.h"

namespace mvt::test {

const char *function_name(int index) {
  static const char *const names[] = {"mvt_J_sc", "mvt_T_sc", "mvt_setf_sc", "mvt_washup_sc"};
  return index >= index_J && index <= index_washup ? names[index - 1] : "";
}

int most_outputs(int index) {
  static const int most[] = {3, 2, 1, 1};
  return index >= index_J && index <= index_washup ? most[index - 1] : 0;
}

const char *role_name(Role role) {
  static const char *const names[role_count] = {"L",   "L_u", "L_x", "f",
                                                "f_u", "f_x", "phi", "phi_x"};
  return names[static_cast<int>(role)];
}

bool takes_control(Role role) { return role != Role::phi && role != Role::phi_x; }

Names names_with_prefix(const std::string &prefix) {
  Names names;
  for (int role = 0; role < role_count; ++role) {
    names[role] = prefix + role_name(static_cast<Role>(role));
  }
  return names;
}

const char *registry_buffer(Role role) {
  static const char *const buffers[role_count] = {"L_name",   "L_cmd_name",   "L_etat_name",
                                                  "f_name",   "f_cmd_name",   "f_etat_name",
                                                  "phi_name", "phi_etat_name"};
  return buffers[static_cast<int>(role)];
}

}  // namespace mvt::test
