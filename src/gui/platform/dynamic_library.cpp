#include "gui/platform/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <bit>

namespace platform {

namespace {

thread_local std::string lastError;

void TakeLoaderError(const char* fallback) {
  const char* text = dlerror();
  lastError = text ? text : fallback;
}

}  // namespace

DynamicLibrary LoadDynamicLibrary(const std::string& fileName) {
  // NOTE: RTLD_NOW rather than lazy binding: a library with an unresolved
  // reference of its own is refused at load time, where the caller can treat it
  // as not there, instead of ending the program on the first call through an
  // entry point. RTLD_LOCAL keeps its exports from resolving anybody else's
  // references by name.
  void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    TakeLoaderError("the library could not be loaded");
    return nullptr;
  }
  lastError.clear();
  return static_cast<DynamicLibrary>(handle);
}

EntryPoint FindEntryPoint(DynamicLibrary library, const std::string& name) {
  // NOTE: dlsym with a null handle would mean "search the whole program"; a
  // library that failed to load must find nothing instead.
  if (!library) {
    lastError = "no library is loaded";
    return nullptr;
  }
  dlerror();
  void* address = dlsym(library, name.c_str());
  if (!address) {
    // A name that is exported with the value null is as good as absent: there
    // is nothing to call.
    TakeLoaderError("the library exports the name with no address");
    return nullptr;
  }
  lastError.clear();
  static_assert(sizeof(void*) == sizeof(EntryPoint));
  return std::bit_cast<EntryPoint>(address);
}

void FreeDynamicLibrary(DynamicLibrary library) {
  if (!library) {
    lastError.clear();
    return;
  }
  if (dlclose(library) != 0) {
    TakeLoaderError("the library could not be freed");
    return;
  }
  lastError.clear();
}

std::string DynamicLibraryError() { return lastError; }

std::string ProgramFolder() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string dir(self, static_cast<std::size_t>(n));
  dir.erase(dir.find_last_of('/') + 1);
  return dir;
}

}  // namespace platform
