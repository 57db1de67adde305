// The library under test, loaded with the platform's loader and bound by
// name, as the interpreter does.
#ifndef MVT_TEST_LIBRARY_H
#define MVT_TEST_LIBRARY_H

#include <memory>
#include <string>

#include "library_loader.h"
#include "roles.h"

namespace mvt::test {

class Library {
 public:
  explicit Library(const std::string &path);
  ~Library();
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;

  // The library loaded once for the whole test program.
  static Library &shared();

  // A copy of the library file, loaded anew: its state is the load state,
  // whatever the shared library went through.
  static std::unique_ptr<Library> fresh_copy();

  // Makes the host's calls go through this library's gateway.
  void activate() const;

  // The registry entry of a role: registry_entry_size bytes.
  const char *registry_entry(Role role) const;

  int begin_var() const;

  // Whether the registry buffers and BeginVar can be read.
  bool exports_registry() const;

 private:
  Library(const std::string &path, bool remove_when_closed);

  std::string path_;
  bool remove_when_closed_ = false;
  std::unique_ptr<SharedLibrary> library_;
};

// Runs the host's calls through a fresh copy while it lives, through the
// shared library again afterwards.
class FreshLibrary {
 public:
  FreshLibrary();
  ~FreshLibrary();
  FreshLibrary(const FreshLibrary &) = delete;
  FreshLibrary &operator=(const FreshLibrary &) = delete;

  const Library &library() const { return *copy_; }

 private:
  std::unique_ptr<Library> copy_;
};

}  // namespace mvt::test

#endif
