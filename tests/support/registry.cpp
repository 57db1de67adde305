/*
 * Finds the registry and BeginVar through the library's exported symbols, and lays out both the
 * bytes held and the bytes a set of names should give in one form, so that they can be compared
 * directly. The pointers lead into the loaded library and last only as long as it does.
 */
#include "registry.h"

#include <cstring>

namespace mvt::test {

const char *registry_entry(const SharedLibrary &library, Role role) {
  return static_cast<const char *>(library.symbol(registry_buffer(role)));
}

std::array<const char *, role_count> registry_entries(const SharedLibrary &library) {
  std::array<const char *, role_count> entries{};
  for (int role = 0; role < role_count; ++role) {
    entries[role] = registry_entry(library, static_cast<Role>(role));
  }
  return entries;
}

const int *begin_var(const SharedLibrary &library) {
  return static_cast<const int *>(library.symbol("BeginVar"));
}

RegistryBytes registry_bytes(const std::array<const char *, role_count> &entries) {
  RegistryBytes bytes;
  bytes.reserve(static_cast<std::size_t>(role_count) * registry_entry_size);
  for (const char *entry : entries) {
    // Takes the full entry instead of stopping at the zero, so bytes left behind a shorter name
    // count too.
    bytes.insert(bytes.end(), entry, entry + registry_entry_size);
  }
  return bytes;
}

RegistryBytes registry_holding(const Names &names) {
  RegistryBytes bytes(static_cast<std::size_t>(role_count) * registry_entry_size, '\0');
  for (int e = 0; e < role_count; ++e) {
    // The buffer is already zero, so the characters alone suffice. A name longer than 24 would
    // lose its terminator or run into the next entry.
    std::memcpy(bytes.data() + static_cast<std::size_t>(e) * registry_entry_size, names[e].data(),
                names[e].size());
  }
  return bytes;
}

}  // namespace mvt::test
