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
// 4; "" for any other.
const char *function_name(int index);

// The most outputs a request of function index may ask for: 3 (FI, grd,
// etat), 2 (Th, etat), 1 and 1 (mvt_setf_sc and mvt_washup_sc give none,
// and a statement asks for one); 0 for any other index.
int most_outputs(int index);

// The eight model functions, in the order of mvt_setf_sc's inputs: the
// hosts' one table (hosts/common/roles.h).
using mvt::hosts::Role;
using mvt::hosts::role_count;
using mvt::hosts::takes_control;

using Names = std::array<std::string, role_count>;

// "L", "L_u", ... as in the enumeration.
const char *role_name(Role role);

// The names prefix + role name: "fz_L", "fz_L_u", ...
Names names_with_prefix(const std::string &prefix);

// The library's registry buffer that holds a role's function name: the
// library names them after its French vocabulary (L_cmd_name for L_u,
// f_etat_name for f_x, ...).
const char *registry_buffer(Role role);

// Bytes in a registry entry: 24 characters and a terminating zero.
constexpr int registry_entry_size = 25;

}  // namespace mvt::test

#endif
