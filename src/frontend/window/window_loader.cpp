// The window front-end of a build that keeps it in a module of its own,
// loaded only when a window is asked for: a headless run then never loads SDL
// nor the libraries that come with it (some fifty with Debian's), which took
// two thirds of its start-up. POSIX only; other hosts link the window in.
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "frontend/window/window.h"
#include "frontend/window/window_module.h"

namespace mv {

namespace fs = std::filesystem;

std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const FrontEndOptions& options, Machine& machine,
                                             std::string& error) {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  const fs::path dir = ec ? fs::current_path(ec) : program.parent_path();
  std::string reason = std::string(kWindowModuleFile) + " not found";
  // Beside the program in a build tree; in the library directory once installed.
  for (const fs::path& module_path :
       {dir / kWindowModuleFile, dir / MORVANEL_WINDOW_MODULE_DIR / kWindowModuleFile}) {
    if (!fs::exists(module_path, ec)) continue;
    // Never unloaded: the front-end's code stays in use to the end of the run.
    void* module = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = module ? dlsym(module, kWindowModuleEntry) : nullptr;
    if (entry)
      return std::unique_ptr<FrontEnd>(
          reinterpret_cast<WindowModuleEntry>(entry)(options, machine, error));
    const char* why = dlerror();
    reason = why ? why : module_path.string() + " has no entry";
  }
  error = "the window front-end cannot be loaded (" + reason + "); use --headless";
  return nullptr;
}

}  // namespace mv
