// The gateway: the one function the interpreter binds by name.
#include "../host/interf/stack1.h"
#include "../host/mex.h"
#include "../host/stack-def.h"
#include "mvt_int_sc.h"

namespace {

char name_J[] = "mvt_J_sc";
char name_T[] = "mvt_T_sc";
char name_setf[] = "mvt_setf_sc";
char name_washup[] = "mvt_washup_sc";

// The row type declares entry functions without parameters; the wrapper
// calls them back with the name.  Going through void (*)() is the portable
// way to say the cast is meant.  The table is filled at load time.
#define ENTRY(function) reinterpret_cast<GT>(reinterpret_cast<void (*)()>(function))
const GenericTable Tab[] = {
    {sci_gateway, ENTRY(interfaceJ_sc), name_J},
    {sci_gateway, ENTRY(interfaceT_sc), name_T},
    {sci_gateway, ENTRY(interfaceSetf_sc), name_setf},
    {sci_gateway, ENTRY(interfacewashup_sc), name_washup},
};

#undef ENTRY

constexpr int table_size = static_cast<int>(sizeof(Tab) / sizeof(Tab[0]));

}  // namespace

extern "C" MVT_EXPORT int C2F(mirvast)() {
  if (C2F(com).rhs < 0) {
    C2F(com).rhs = 0;
  }
  const int index = C2F(com).fin;
  if (index < 1 || index > table_size) {
    Scierror(999, "mirvast: Unknown function index %d: 1 to %d expected.\n", index, table_size);
    return 0;
  }
  const GenericTable &row = Tab[index - 1];
  row.f(row.name, row.F);
  return 0;
}
