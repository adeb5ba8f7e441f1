#pragma once
// The program from its command line to its exit status: front-end options,
// the virtual PC and its directories, the front-end, then the module's entry.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "frontend/program/options.h"
#include "machine/frontend.h"

namespace mv {

class Machine;

using WindowFactory = std::unique_ptr<FrontEnd> (*)(const FrontEndOptions&, Machine&,
                                                    std::string& error);
// Starts the program that has the window in this process's place, with these
// arguments; returns only when it cannot, with a one-line reason in error.
using WindowHandOver = void (*)(char** argv, std::string& error);

// The environment variable through which a program that hands a window run
// over names itself to the one it starts, which takes that for its own path.
inline constexpr const char* kHandedOverByVariable = "MORVANEL_HANDED_OVER_BY";

// The program's own file, its links resolved; the one that handed this run
// over, when one did.
std::filesystem::path ProgramPath(const char* argv0);

// Returns the process exit status: the module's exit code (low 8 bits), 2 for
// a bad command line or script, 124 or 125 for a headless run cut short.
// Without a window factory only headless runs are possible; with a hand-over,
// a window run becomes the other program's as soon as its options are read.
int RunProgram(int argc, char** argv, const std::function<void()>& module_main,
               WindowFactory make_window, WindowHandOver hand_over = nullptr);

}  // namespace mv
