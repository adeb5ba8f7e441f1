#pragma once
// The program from its command line to its exit status: front-end options,
// the virtual PC and its directories, the front-end, then the module's entry.
#include <functional>
#include <memory>
#include <string>

#include "frontend/program/options.h"
#include "machine/frontend.h"

namespace mv {

class Machine;

using WindowFactory = std::unique_ptr<FrontEnd> (*)(const FrontEndOptions&, Machine&,
                                                    std::string& error);

// Returns the process exit status: the module's exit code (low 8 bits), 2 for
// a bad command line or script, 124 or 125 for a headless run cut short.
// Without a window factory only headless runs are possible.
int RunProgram(int argc, char** argv, const std::function<void()>& module_main,
               WindowFactory make_window);

}  // namespace mv
