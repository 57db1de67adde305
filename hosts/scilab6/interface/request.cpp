// The request under way and its scope, and the library's registry buffers
// that tell a model function's role (read by the model service).
#include "interface/request.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "role_table.h"
#include "state.h"

extern "C" int C2F(mirvast)();

namespace mvt_scilab6 {

Request *current = nullptr;
const char *registry_entries[role_count] = {};

RequestScope::RequestScope(Request &request, int index, int nin, int nout) {
  saved_com_ = C2F(com);
  std::memcpy(saved_lhsvar_, C2F(intersci).lhsvar, sizeof saved_lhsvar_);
  outer_ = current;
  current = &request;
  C2F(com).fin = index;
  C2F(com).rhs = nin;
  C2F(com).lhs = std::max(1, nout);  // a statement asks no output; the library counts one
  std::memset(C2F(intersci).lhsvar, 0, sizeof C2F(intersci).lhsvar);
}

RequestScope::~RequestScope() {
  current = outer_;
  C2F(com) = saved_com_;
  std::memcpy(C2F(intersci).lhsvar, saved_lhsvar_, sizeof saved_lhsvar_);
}

long long first_free_double() { return current == nullptr ? 1 : current->positions.top(); }

void report_no_request(const char *service) {
  Scierror(999, "mirvast_scilab6: %s called with no request under way.\n", service);
}

// The buffers are the library's exported data, named in the role table:
// looked up in the library that holds its gateway mirvast_.
bool find_registry_entries() {
  if (registry_entries[0] != nullptr) {
    return true;
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void *>(&C2F(mirvast)), &info) == 0 ||
      info.dli_fname == nullptr) {
    return false;
  }
  void *library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) {
    return false;
  }
  const char *found[role_count] = {};
  bool all = true;
  for (int i = 0; i < role_count && all; ++i) {
    found[i] = static_cast<const char *>(dlsym(library, mvt::role_table[i].registry_buffer));
    all = found[i] != nullptr;
  }
  dlclose(library);
  if (all) {
    std::copy(std::begin(found), std::end(found), registry_entries);
  }
  return all;
}

}  // namespace mvt_scilab6
