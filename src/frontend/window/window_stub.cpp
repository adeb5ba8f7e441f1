// The window front-end of a build without SDL.
#include "frontend/window/window.h"

namespace mv {

std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const FrontEndOptions&, Machine&, std::string& error) {
  error = "this build has no window; use --headless";
  return nullptr;
}

WindowHandOver WindowProgramHandOver() { return nullptr; }

}  // namespace mv
