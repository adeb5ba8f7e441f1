#include "frontend/program/run.h"
#include "frontend/web/web_frontend.h"
#include "lesson/entry.h"

int main(int argc, char** argv) {
  const int status = mv::RunProgram(argc, argv, mv::lesson::ModuleMain, mv::MakeWebFrontEnd);
  mv::ReportProgramEnd(status);
  return status;
}
