// The model's roles, one table for the interior-point solver, our hosts,
// their gateways and the test programs: in the order of the library's
// registry (mvt_setf_sc's inputs), each with its name, the library's
// registry buffer that holds its function's name (the library names them
// after its French vocabulary: L_cmd_name for L_u, f_etat_name for f_x,
// ...), the shape of its output, whether it is run on a control (phi and
// phi_x are run on (x, k) only) and what it is, in words.  A role is its
// index in the table; a new role is one row of MVT_ROLE_ROWS (and its
// evaluation).  The toolbox's macros ask the Scilab host for the same
// table (mvt_model_sc([], "roles")).
#ifndef MVT_VOCABULARY_ROLE_TABLE_H
#define MVT_VOCABULARY_ROLE_TABLE_H

#include <iterator>

namespace mvt {

// How many rows or columns an output has: one, or one per state or control.
enum class Extent { one, states, controls };

// ROW(role, registry buffer, rows, cols, takes a control, what it is)
#define MVT_ROLE_ROWS(ROW)                                                \
  ROW(L, "L_name", one, one, true, "running cost L")                      \
  ROW(L_u, "L_cmd_name", controls, one, true, "control gradient of L")    \
  ROW(L_x, "L_etat_name", states, one, true, "state gradient of L")       \
  ROW(f, "f_name", states, one, true, "dynamics f")                       \
  ROW(f_u, "f_cmd_name", states, controls, true, "control Jacobian of f") \
  ROW(f_x, "f_etat_name", states, states, true, "state Jacobian of f")    \
  ROW(phi, "phi_name", one, one, false, "final cost phi")                 \
  ROW(phi_x, "phi_etat_name", states, one, false, "state gradient of phi")

#define MVT_ROLE_ENUMERATOR(role, buffer, rows, cols, control, what) role,
enum class Role { MVT_ROLE_ROWS(MVT_ROLE_ENUMERATOR) };
#undef MVT_ROLE_ENUMERATOR

struct RoleFacts {
  const char *name;             // "L", "L_u", ...: the one vocabulary
  const char *registry_buffer;  // the library's buffer of its function's name
  Extent rows;                  // the output's shape
  Extent cols;
  bool takes_control;  // run on (u, x, k); else on (x, k)
  const char *what;    // "running cost L", ...
};

// Indexed by Role: the registry's order.
#define MVT_ROLE_FACTS(role, buffer, rows, cols, control, what) \
  {#role, buffer, Extent::rows, Extent::cols, control, what},
constexpr RoleFacts role_table[] = {MVT_ROLE_ROWS(MVT_ROLE_FACTS)};
#undef MVT_ROLE_FACTS

constexpr int role_count = static_cast<int>(std::size(role_table));

constexpr const RoleFacts &facts_of(Role role) { return role_table[static_cast<int>(role)]; }

// "L", "L_u", "L_x", "f", "f_u", "f_x", "phi", "phi_x".
constexpr const char *role_name(Role role) { return facts_of(role).name; }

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

}  // namespace mvt

#endif
