// The eight model functions the library runs, one table for every host of
// ours, its gateways and the test programs: in the order of the library's
// registry (mvt_setf_sc's inputs), each with its name, whether it is run on
// a control (phi and phi_x are run on (x, k) only), the shape of its
// output and the library's registry buffer that holds its function's name
// (the library names them after its French vocabulary: L_cmd_name for L_u,
// f_etat_name for f_x, ...).  A role is its index in the table.
#ifndef MVT_HOSTS_ROLE_TABLE_H
#define MVT_HOSTS_ROLE_TABLE_H

namespace mvt::hosts {

enum class Role { L, L_u, L_x, f, f_u, f_x, phi, phi_x };
constexpr int role_count = 8;

// How many rows or columns an output has: one, or one per state or control.
enum class Extent { one, states, controls };

struct RoleFacts {
  const char *name;             // "L", "L_u", ...: the one vocabulary
  const char *registry_buffer;  // the library's buffer of its function's name
  Extent rows;                  // the output's shape
  Extent cols;
  bool takes_control;  // run on (u, x, k); else on (x, k)
};

// Indexed by Role: the registry's order.
constexpr RoleFacts role_table[role_count] = {
    {"L", "L_name", Extent::one, Extent::one, true},
    {"L_u", "L_cmd_name", Extent::controls, Extent::one, true},
    {"L_x", "L_etat_name", Extent::states, Extent::one, true},
    {"f", "f_name", Extent::states, Extent::one, true},
    {"f_u", "f_cmd_name", Extent::states, Extent::controls, true},
    {"f_x", "f_etat_name", Extent::states, Extent::states, true},
    {"phi", "phi_name", Extent::one, Extent::one, false},
    {"phi_x", "phi_etat_name", Extent::states, Extent::one, false},
};

constexpr const RoleFacts &facts_of(Role role) { return role_table[static_cast<int>(role)]; }

constexpr bool takes_control(Role role) { return facts_of(role).takes_control; }

// The inputs a model function of this role is given: (u, x, k) or (x, k).
constexpr int input_count(Role role) { return takes_control(role) ? 3 : 2; }

struct OutputShape {
  int rows;
  int cols;
};

constexpr int extent_of(Extent extent, int controls, int states) {
  return extent == Extent::one ? 1 : extent == Extent::states ? states : controls;
}

// How many values a model function of this role gives, and their shape.
constexpr OutputShape output_shape(Role role, int controls, int states) {
  return {extent_of(facts_of(role).rows, controls, states),
          extent_of(facts_of(role).cols, controls, states)};
}

}  // namespace mvt::hosts

#endif
