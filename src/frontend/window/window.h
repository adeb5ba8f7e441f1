#pragma once
// The window front-end. The program copies BIOS text to standard error and
// writes the trace for whichever front-end it runs (it wraps the one made
// here), so a front-end need do neither; it still sees every call.
#include <memory>
#include <string>

#include "frontend/program/options.h"
#include "frontend/program/run.h"
#include "machine/frontend.h"

namespace mv {

class Machine;

// Opens the window. Returns nothing, with a one-line reason in error, when
// there is no display (or this build has no window).
std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const FrontEndOptions& options, Machine& machine,
                                             std::string& error);

// Where the window is a program of its own, what starts it; null where the
// window is in this program (or there is none).
WindowHandOver WindowProgramHandOver();

}  // namespace mv
