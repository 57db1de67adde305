// The library's registry of model-function names and its BeginVar, read
// from its exports.  The Linux build exports them; the Windows build
// exports routines only, and then every reader here finds nothing.
#ifndef MVT_TEST_REGISTRY_H
#define MVT_TEST_REGISTRY_H

#include <array>
#include <vector>

#include "library_loader.h"
#include "roles.h"

namespace mvt::test {

// The registry entry of a role (registry_entry_size bytes); null when the
// library does not export it.
const char *registry_entry(const SharedLibrary &library, Role role);

// Every role's entry, in role order; nulls where none is exported.
std::array<const char *, role_count> registry_entries(const SharedLibrary &library);

// The library's BeginVar; null when it is not exported.
const int *begin_var(const SharedLibrary &library);

// The bytes of a registry, entry after entry.
using RegistryBytes = std::vector<char>;

// The bytes the entries hold now (every entry present).
RegistryBytes registry_bytes(const std::array<const char *, role_count> &entries);

// The bytes of a registry holding these names, each zero-filled to
// registry_entry_size.
RegistryBytes registry_holding(const Names &names);

}  // namespace mvt::test

#endif
