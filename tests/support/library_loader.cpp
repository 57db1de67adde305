/*
 * Hides the platform's loader behind four helpers, defined once for Windows and once for the rest,
 * so that SharedLibrary needs no platform code of its own. The constructor opens the library or
 * throws, lookups go through its handle, and the destructor closes it. Addresses taken from the
 * library must not be used after that.
 */
#include "library_loader.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace mvt::test {

namespace {

#if defined(_WIN32)

void *open_library(const std::string &path) {
  return reinterpret_cast<void *>(LoadLibraryA(path.c_str()));
}

void close_library(void *handle) { FreeLibrary(reinterpret_cast<HMODULE>(handle)); }

void *find_symbol(void *handle, const std::string &name) {
  return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name.c_str()));
}

std::string last_error() { return "error " + std::to_string(GetLastError()); }

#else

// Local binding: every loaded copy keeps its own state; the host's records
// and services come from the process.
void *open_library(const std::string &path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void close_library(void *handle) { dlclose(handle); }

void *find_symbol(void *handle, const std::string &name) { return dlsym(handle, name.c_str()); }

std::string last_error() {
  // dlerror gives null when there is no error to report, and a std::string must not be built from
  // null.
  const char *text = dlerror();
  return text != nullptr ? text : "unknown error";
}

#endif

}  // namespace

SharedLibrary::SharedLibrary(const std::string &path) : path_(path), handle_(open_library(path)) {
  if (handle_ == nullptr) {
    // A constructor that throws never leads to the destructor, so close_library is not given a
    // null handle.
    throw std::runtime_error("cannot load " + path + ": " + last_error());
  }
}

SharedLibrary::~SharedLibrary() { close_library(handle_); }

void *SharedLibrary::symbol(const std::string &name) const { return find_symbol(handle_, name); }

SharedLibrary::Gateway SharedLibrary::gateway(const std::string &name) const {
  void *address = symbol(name);
  // symbol leaves the null check to its callers; here it must come before the cast, or the caller
  // would call through a null pointer.
  if (address == nullptr) {
    throw std::runtime_error(path_ + " exports no " + name);
  }
  return reinterpret_cast<Gateway>(address);
}

}  // namespace mvt::test
