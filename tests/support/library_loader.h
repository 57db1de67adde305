// Loads a shared library at run time and binds its symbols by name, as the
// interpreter loads the library: dlopen/dlsym on Linux, LoadLibrary and
// GetProcAddress on Windows.  The one place that knows the platform.
#ifndef MVT_LIBRARY_LOADER_H
#define MVT_LIBRARY_LOADER_H

#include <string>

namespace mvt::test {

class SharedLibrary {
 public:
  using Gateway = int (*)();

  // Throws std::runtime_error when the library cannot be loaded.
  explicit SharedLibrary(const std::string &path);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary &) = delete;
  SharedLibrary &operator=(const SharedLibrary &) = delete;

  // The address of an exported symbol; nullptr when there is none.
  void *symbol(const std::string &name) const;

  // The gateway function of that name; throws std::runtime_error when the
  // library does not export it.
  Gateway gateway(const std::string &name = "mirvast_") const;

  const std::string &path() const { return path_; }

 private:
  std::string path_;
  void *handle_ = nullptr;
};

}  // namespace mvt::test

#endif
