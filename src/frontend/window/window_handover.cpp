// The window front-end of a build that keeps it in a program of its own,
// linked with SDL: this program, linked on its own so that a headless run
// loads nothing at start, starts that one in its place when a window is
// asked for. POSIX only; other hosts link the window in.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/window/window.h"

namespace mv {

namespace {

namespace fs = std::filesystem;

constexpr const char* kWindowProgramFile = "morvanel-window";

void StartWindowProgram(char** argv, std::string& error) {
  const fs::path self = ProgramPath(argv[0]);
  const fs::path dir = self.parent_path();
  std::string reason = std::string(kWindowProgramFile) + " not found";
  // Beside this program in a build tree; in the library directory once installed.
  for (const fs::path& program :
       {dir / kWindowProgramFile, dir / MORVANEL_WINDOW_PROGRAM_DIR / kWindowProgramFile}) {
    if (access(program.c_str(), X_OK) != 0) continue;
    // Where the lesson's files and the installed pictures are looked for
    // follows the path this program was started by, not that one's.
    setenv(kHandedOverByVariable, self.c_str(), 1);
    execv(program.c_str(), argv);
    reason = program.string() + ": " + std::strerror(errno);
    unsetenv(kHandedOverByVariable);
  }
  error = "the window front-end cannot be started (" + reason + "); use --headless";
}

}  // namespace

std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const FrontEndOptions&, Machine&, std::string& error) {
  error = "the window is the program " + std::string(kWindowProgramFile) + "'s; use --headless";
  return nullptr;
}

WindowHandOver WindowProgramHandOver() { return StartWindowProgram; }

}  // namespace mv
