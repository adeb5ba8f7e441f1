// A stand-in module for the program's own tests: the real front-ends and
// command line around a module whose every move is given by its parameters,
// so exit statuses, traces, aborts and the shared area can be checked
// without the lesson.
//
//   step HHLL      write a step code         poll N | poll forever   input polls
//   sound HZ       start a tone              nosound                 stop it
//   delay MS       Delay                     print WORD              teletype WORD, CR, LF
//   report         print what DOS was given  exitproc                install an exit procedure
//   halt N         end with exit code N      runerror N              end with a run-time error
//   write NAME     make the file, write "written" to it and leave it open
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "frontend/program/run.h"
#include "machine/machine.h"
#include "runtime/step_marker.h"

namespace {

void Teletype(const std::string& text) {
  for (char c : text) {
    mv::Regs regs;
    regs.ax = uint16_t(0x0E00 | uint8_t(c));
    regs.bx = 0x000C;
    mv::machine().intr(0x10, regs);
  }
}

void ProbeModule() {
  mv::Machine& m = mv::machine();
  std::istringstream words(m.dos.command_tail);
  std::string command;
  while (words >> command) {
    std::string arg;
    if (command == "report") {
      std::printf("program_path=%s\ncurrent_dir=%s\ntail=%s\n", m.dos.program_path.c_str(),
                  m.dos.current_dir.c_str(), m.dos.command_tail.c_str());
      std::fflush(stdout);
      continue;
    }
    if (command == "nosound") {
      m.speaker.silence();
      continue;
    }
    if (command == "exitproc") {
      m.dos.exit_proc = [] {
        std::printf("exit procedure ran\n");
        std::fflush(stdout);
      };
      continue;
    }
    words >> arg;
    if (command == "step") {
      mv::SetStepMarker(uint16_t(std::stoul(arg, nullptr, 16)));
    } else if (command == "poll") {
      for (long i = 0; arg == "forever" || i < std::stol(arg); ++i) m.input_poll();
    } else if (command == "sound") {
      m.speaker.sound(uint32_t(std::stoul(arg)));
    } else if (command == "delay") {
      m.clock.delay(uint32_t(std::stoul(arg)));
    } else if (command == "print") {
      Teletype(arg + "\r\n");
    } else if (command == "write") {
      uint16_t handle = 0;
      uint32_t done = 0;
      if (m.dos.create(arg, handle) == 0) m.dos.write(handle, "written", 7, done);
    } else if (command == "halt") {
      throw mv::Halt(std::stoi(arg));
    } else if (command == "runerror") {
      throw mv::RunError(std::stoi(arg));
    } else {
      std::fprintf(stderr, "probe: unknown command %s\n", command.c_str());
      std::exit(99);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return mv::RunProgram(argc, argv, ProbeModule, nullptr);
}
