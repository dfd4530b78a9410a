#include "pc/host/module.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "pc/host/host_process.h"

namespace pc {
namespace {

constexpr const char* MODULE_DIRECTORY = "/../lib/qivo/";

struct LoadedModule {
  void* handle = nullptr;
  std::string error;  // why it could not be loaded
};

LoadedModule load(std::string_view name) {
  LoadedModule module;
  const std::string directory = host_executable_directory();
  if (directory.empty()) {
    module.error = module_file_name(name) + ": the executable's directory is unknown";
    return module;
  }
  const std::string path = directory + MODULE_DIRECTORY + module_file_name(name);
  module.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module.handle) {
    // The module's name first: the reason holds the whole path, and a status
    // row may show only the start.
    const char* why = ::dlerror();
    module.error = module_file_name(name) + " cannot be loaded: " + (why ? why : path);
  }
  return module;
}

}  // namespace

std::string module_file_name(std::string_view name) {
  return "libqivo_" + std::string(name) + ".so";
}

void* module_symbol(std::string_view name, const char* symbol, std::string& error) {
  static std::mutex lock;
  static std::map<std::string, LoadedModule, std::less<>> modules;
  std::lock_guard<std::mutex> guard(lock);
  auto found = modules.find(name);
  if (found == modules.end()) found = modules.emplace(std::string(name), load(name)).first;
  const LoadedModule& module = found->second;
  if (!module.handle) {
    error = module.error;
    return nullptr;
  }
  void* address = ::dlsym(module.handle, symbol);
  if (!address) error = module_file_name(name) + ": no " + symbol;
  return address;
}

}  // namespace pc

// The leak checker asks the executable, not a module, what to overlook:
// fontconfig, under cairo in the PDF module, keeps patterns unreachable to
// the end of the process (see drawing/pdf_writer.cpp, which says the same
// for programs that link the writer itself).
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif
