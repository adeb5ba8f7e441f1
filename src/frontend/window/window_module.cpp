// The window module's entry: the window front-end of window.cpp, reached by
// name once the program has loaded the module.
#include "frontend/window/window_module.h"

#include "frontend/window/window.h"

extern "C" __attribute__((visibility("default"))) mv::FrontEnd* morvanel_make_window(
    const mv::FrontEndOptions& options, mv::Machine& machine, std::string& error) {
  return mv::MakeWindowFrontEnd(options, machine, error).release();
}
