/*
 * Loads the library under test, either once for the whole process or from a temporary copy with
 * its own globals, and points the memory host at one of them at a time. FreshLibrary switches the
 * host to its copy on construction and back to the shared library on destruction. Registry and
 * BeginVar reads look in their own object's library, whichever one is active.
 */
#include "support/library.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "memory_host.h"
#include "support/calls.h"

namespace mvt::test {

namespace {

// Loading one path twice gives the same loaded image, so each copy needs its own file name. The
// random tag separates processes, the atomic counter separates copies within one.
std::string fresh_copy_path() {
  static std::atomic<int> copies{0};
  static const unsigned tag = std::random_device{}();
  const std::filesystem::path original(MVT_LIBRARY_PATH);
  const std::string name = "mirvast-fresh-" + std::to_string(tag) + "-" + std::to_string(copies++) +
                           original.extension().string();
  const std::filesystem::path copy = std::filesystem::temp_directory_path() / name;
  std::filesystem::copy_file(original, copy, std::filesystem::copy_options::overwrite_existing);
  return copy.string();
}

}  // namespace

const char *registry_buffer(Role role) {
  static const char *const buffers[role_count] = {"L_name",   "L_cmd_name",   "L_etat_name",
                                                  "f_name",   "f_cmd_name",   "f_etat_name",
                                                  "phi_name", "phi_etat_name"};
  return buffers[static_cast<int>(role)];
}

Library::Library(const std::string &path) : Library(path, false) {}

Library::Library(const std::string &path, bool remove_when_closed)
    : path_(path),
      remove_when_closed_(remove_when_closed),
      library_(std::make_unique<SharedLibrary>(path)) {}

Library::~Library() {
  // Unload first, because some platforms refuse to delete a library file still in use. A failed
  // removal is ignored, so the destructor does not throw.
  library_.reset();
  if (remove_when_closed_) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
}

Library &Library::shared() {
  // Never unloaded, as in the interpreter: what it holds at exit stays
  // reachable.
  static Library *const library = new Library(MVT_LIBRARY_PATH);
  return *library;
}

std::unique_ptr<Library> Library::fresh_copy() {
  return std::unique_ptr<Library>(new Library(fresh_copy_path(), true));
}

void Library::activate() const { memory_host::set_gateway(library_->gateway()); }

const char *Library::registry_entry(Role role) const {
  const void *entry = library_->symbol(registry_buffer(role));
  if (entry == nullptr) {
    throw std::runtime_error(std::string("no registry buffer ") + registry_buffer(role));
  }
  return static_cast<const char *>(entry);
}

bool Library::exports_registry() const {
  return library_->symbol(registry_buffer(Role::running_cost)) != nullptr &&
         library_->symbol("BeginVar") != nullptr;
}

int Library::begin_var() const {
  const void *address = library_->symbol("BeginVar");
  if (address == nullptr) {
    throw std::runtime_error("no BeginVar");
  }
  return *static_cast<const int *>(address);
}

FreshLibrary::FreshLibrary() : copy_(Library::fresh_copy()) { copy_->activate(); }

// The copy's work arrays are released before it is unloaded: once its
// globals are gone, nothing could free them.
FreshLibrary::~FreshLibrary() {
  // Another library may have been activated since construction, and the release must reach this
  // copy. The shared one is active again before copy_ is destroyed, so the host does not keep the
  // gateway of an unloaded library.
  copy_->activate();
  wash_up();
  Library::shared().activate();
}

}  // namespace mvt::test
