/*
 * Loads the library under test, either once for the whole program or as a private copy of its
 * file, and points the host at the one in use. A copy has its own path, so the loader maps it as a
 * separate library with its own globals, and its Library deletes the file after unloading.
 * FreshLibrary switches the host's gateway to such a copy and, when destroyed, back to the shared
 * library.
 */
#include "support/library.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "memory_host.h"
#include "registry.h"
#include "support/calls.h"

namespace mvt::test {

namespace {

// The random tag is drawn once per process and the counter grows with each call, so names end in
// -0, -1 and so on and do not collide between copies.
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

Library::Library(const std::string &path) : Library(path, false) {}

Library::Library(const std::string &path, bool remove_when_closed)
    : path_(path),
      remove_when_closed_(remove_when_closed),
      library_(std::make_unique<SharedLibrary>(path)) {}

Library::~Library() {
  // Unload first: Windows refuses to delete the file of a library that is still loaded.
  library_.reset();
  if (remove_when_closed_) {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
}

Library &Library::shared() {
  // Loaded once and never closed, as the interpreter keeps it: it is still
  // loaded when the process exits.
  static Library *const library = new Library(MVT_LIBRARY_PATH);
  return *library;
}

std::unique_ptr<Library> Library::fresh_copy() {
  // make_unique cannot reach the private constructor.
  return std::unique_ptr<Library>(new Library(fresh_copy_path(), true));
}

void Library::activate() const { memory_host::set_gateway(library_->gateway()); }

const char *Library::registry_entry(Role role) const {
  const char *entry = mvt::test::registry_entry(*library_, role);
  if (entry == nullptr) {
    throw std::runtime_error(std::string("no registry buffer ") + registry_buffer(role));
  }
  return entry;
}

bool Library::exports_registry() const {
  return mvt::test::registry_entry(*library_, Role::L) != nullptr &&
         mvt::test::begin_var(*library_) != nullptr;
}

int Library::begin_var() const {
  const int *address = mvt::test::begin_var(*library_);
  if (address == nullptr) {
    throw std::runtime_error("no BeginVar");
  }
  return *address;
}

FreshLibrary::FreshLibrary() : copy_(Library::fresh_copy()) { copy_->activate(); }

// The copy's work arrays are released before it is unloaded: once its
// globals are gone, nothing could free them.
FreshLibrary::~FreshLibrary() {
  copy_->activate();
  wash_up();
  // copy_ is destroyed only after this body, so the host no longer points into the copy when it is
  // unloaded.
  Library::shared().activate();
}

}  // namespace mvt::test
