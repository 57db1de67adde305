// The library's four functions as the interpreter reaches them, and the
// eight model functions it runs, in the one vocabulary every test program
// uses: f, f_u, f_x (the dynamics and its Jacobians), L, L_u, L_x (the
// running cost and its gradients), phi, phi_x (the final cost and its
// gradient).
#ifndef MVT_TEST_ROLES_H
#define MVT_TEST_ROLES_H

#include <array>
#include <string>

#include "role_table.h"

namespace mvt::test {

// Indices of the gateway table (com_.fin).
constexpr int index_J = 1;
constexpr int index_T = 2;
constexpr int index_setf = 3;
constexpr int index_washup = 4;

// "mvt_J_sc", "mvt_T_sc", "mvt_setf_sc", "mvt_washup_sc" for indices 1 to
// 4 (the host's list of its functions, gateways.h); "" for any other.
const char *function_name(int index);

// The most outputs a request of function index may ask for: 3 (FI, grd,
// etat), 2 (Th, etat), 1 and 1 (mvt_setf_sc and mvt_washup_sc give none,
// and a statement asks for one); 0 for any other index.
int most_outputs(int index);

// The model functions, in the order of mvt_setf_sc's inputs: the one role
// table (role_table.h), whose role_name gives "L", "L_u", ... as in the
// enumeration.
using mvt::Role;
using mvt::role_count;
using mvt::role_name;
using mvt::takes_control;

using Names = std::array<std::string, role_count>;

// The names prefix + role name: "fz_L", "fz_L_u", ...
Names names_with_prefix(const std::string &prefix);

// The library's registry buffer that holds a role's function name: the
// library names them after its French vocabulary (L_cmd_name for L_u,
// f_etat_name for f_x, ...).
constexpr const char *registry_buffer(Role role) { return mvt::facts_of(role).registry_buffer; }

// Bytes in a registry entry: 24 characters and a terminating zero.
constexpr int registry_entry_size = 25;

}  // namespace mvt::test

#endif
