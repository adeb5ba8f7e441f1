#include "frontend/program/run.h"
#include "frontend/window/window.h"
#include "lesson/entry.h"

int main(int argc, char** argv) {
  return mv::RunProgram(argc, argv, mv::lesson::ModuleMain, mv::MakeWindowFrontEnd,
                          mv::WindowProgramHandOver());
}
