#pragma once
// The browser edition's front-end: the shown EGA page on the page's canvas,
// the page's pointer, touch and keyboard events feeding the virtual PC, the
// speaker through Web Audio. It runs on the page's own thread: the program's
// polls and delays yield to the browser, which hands events in meanwhile.
#include <memory>
#include <string>

#include "frontend/program/options.h"
#include "machine/frontend.h"

namespace mv {

class Machine;

std::unique_ptr<FrontEnd> MakeWebFrontEnd(const FrontEndOptions& options, Machine& machine,
                                          std::string& error);

// Tells the page the program has ended with this exit status.
void ReportProgramEnd(int status);

}  // namespace mv
