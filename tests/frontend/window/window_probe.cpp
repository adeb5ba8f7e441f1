// A stand-in module for the window's scenario tests: the real program around
// a module whose every move is a word of its parameters, so a test can put
// the screen, the pointer and the polls in a known state, drive the window
// from outside and read back what the module saw (on standard output).
//
//   graphics        mode 10h with a test pattern on page 0
//   text            mode 3                  fatal           a fatal message, as the runtime prints
//   it mouse           reset and show          hide            hide the cursor setpos X Y place the
//   pointer       range X1 Y1 X2 Y2   confine it step HHLL       write a step code       delay MS
//   Delay pos             print the position      waitmove        poll until the pointer moves,
//   print it clicks N        the lesson's wait loop (state, press count, key) until N left
//                   presses; prints "click B X Y" with the state read in that pass
//   keys N          print the next N keys from the buffer, "key HHLL"
//   waitkey         ReadKey                 idle            KeyPressed forever
//   held            poll until a button is held; prints "held B X Y"
//   sound HZ        the speaker sounds   nosound     and stops
//   halt N          end with exit code N
//   exitproc        install an exit procedure that prints "exit procedure N", N the exit code
//   xerrors         on a connection of its own, a send to a window that is gone, then a map
//                   of it; every X error that reaches the handler the probe set before the
//                   window opened prints "x error CODE REQUEST"
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "frontend/program/run.h"
#include "frontend/window/window.h"
#include "machine/machine.h"
#include "runtime/host_link.h"
#include "runtime/step_marker.h"
#include "stand_ins/crt.h"
#include "support/registers.h"

namespace {

const mv::test::Interrupt Mouse{0x33};

// Colour c in 40-pixel columns, with the top quarter in a one-pixel checker
// of colours 15 and 1, so any uneven scaling shows.
uint8_t PatternColour(int x, int y) {
  if (y < 88) return ((x + y) & 1) ? 15 : 1;
  return uint8_t(x / 40);
}

void DrawPattern() {
  mv::Machine& m = mv::machine();
  mv::Regs r;
  r.ax = mv::VideoBios::kModeEgaHi;
  m.intr(0x10, r);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t colour = PatternColour(x, y);
      const uint32_t offset = uint32_t(y) * 80 + uint32_t(x) / 8;
      const uint8_t bit = uint8_t(0x80 >> (x % 8));
      for (int plane = 0; plane < 4; ++plane)
        if (colour & (1 << plane)) m.ega.planes[size_t(plane)][offset] |= bit;
    }
  m.ega.touch();
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

template <typename Function>
Function FromXlib(const char* name) {
  static void* const x11 = dlopen("libX11.so.6", RTLD_NOW);
  return x11 ? reinterpret_cast<Function>(dlsym(x11, name)) : nullptr;
}

int SayXError(Display*, XErrorEvent* error) {
  Say("x error " + std::to_string(error->error_code) + " " + std::to_string(error->request_code));
  return 0;
}

// Requests that the server refuses, each answered before the next is sent.
void MakeXErrors() {
  auto open = FromXlib<decltype(&XOpenDisplay)>("XOpenDisplay");
  auto root = FromXlib<decltype(&XDefaultRootWindow)>("XDefaultRootWindow");
  auto create = FromXlib<decltype(&XCreateSimpleWindow)>("XCreateSimpleWindow");
  auto destroy = FromXlib<decltype(&XDestroyWindow)>("XDestroyWindow");
  auto send = FromXlib<decltype(&XSendEvent)>("XSendEvent");
  auto map = FromXlib<decltype(&XMapWindow)>("XMapWindow");
  auto sync = FromXlib<decltype(&XSync)>("XSync");
  auto close = FromXlib<decltype(&XCloseDisplay)>("XCloseDisplay");
  Display* display =
      open && root && create && destroy && send && map && sync && close ? open(nullptr) : nullptr;
  if (!display) {
    std::fputs("window_probe: no X display for xerrors\n", stderr);
    std::exit(98);
  }
  const Window gone = create(display, root(display), 0, 0, 1, 1, 0, 0, 0);
  destroy(display, gone);
  sync(display, False);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gone;
  event.xclient.format = 32;
  send(display, gone, False, 0, &event);
  sync(display, False);
  map(display, gone);
  sync(display, False);
  close(display);
}

void ProbeModule() {
  mv::Machine& m = mv::machine();
  mv::CrtInit();
  std::istringstream words(m.dos.command_tail);
  auto next_number = [&words](int base = 10) {
    std::string word;
    words >> word;
    return int(std::stol(word, nullptr, base));
  };
  std::string command;
  while (words >> command) {
    if (command == "graphics") {
      DrawPattern();
    } else if (command == "text") {
      mv::TextMode(3);
    } else if (command == "fatal") {
      mv::BiosPrint("Cannot found variable PONDX in program!\n\r", 12);
    } else if (command == "mouse") {
      Mouse(0);
      Mouse(1);
    } else if (command == "hide") {
      Mouse(2);
    } else if (command == "setpos") {
      const int x = next_number(), y = next_number();
      Mouse(4, 0, uint16_t(x), uint16_t(y));
    } else if (command == "range") {
      const int x1 = next_number(), y1 = next_number(), x2 = next_number(), y2 = next_number();
      Mouse(7, 0, uint16_t(x1), uint16_t(x2));
      Mouse(8, 0, uint16_t(y1), uint16_t(y2));
    } else if (command == "step") {
      mv::SetStepMarker(uint16_t(next_number(16)));
    } else if (command == "sound") {
      mv::Sound(uint32_t(next_number()));
    } else if (command == "nosound") {
      mv::NoSound();
    } else if (command == "delay") {
      mv::Delay(uint32_t(next_number()));
    } else if (command == "pos") {
      const mv::Regs r = Mouse(3);
      Say("pos " + std::to_string(int16_t(r.cx)) + " " + std::to_string(int16_t(r.dx)));
    } else if (command == "waitmove") {
      const mv::Regs start = Mouse(3);
      mv::Regs r = start;
      while (r.cx == start.cx && r.dx == start.dx) r = Mouse(3);
      Say("pos " + std::to_string(int16_t(r.cx)) + " " + std::to_string(int16_t(r.dx)));
    } else if (command == "clicks") {
      for (int n = next_number(); n > 0;) {
        const mv::Regs state = Mouse(3);
        const mv::Regs presses = Mouse(5, 0);
        mv::KeyPressed();
        if (presses.bx == 0) continue;
        Say("click " + std::to_string(state.bx) + " " + std::to_string(int16_t(state.cx)) + " " +
            std::to_string(int16_t(state.dx)));
        --n;
      }
    } else if (command == "held") {
      mv::Regs state = Mouse(3);
      while (state.bx == 0) state = Mouse(3);
      Say("held " + std::to_string(state.bx) + " " + std::to_string(int16_t(state.cx)) + " " +
          std::to_string(int16_t(state.dx)));
    } else if (command == "keys") {
      for (int n = next_number(); n > 0; --n) {
        while (!m.keyboard.has_key()) m.input_poll();
        char word[16];
        std::snprintf(word, sizeof word, "key %04X", m.keyboard.pop());
        Say(word);
      }
    } else if (command == "waitkey") {
      mv::ReadKey();
    } else if (command == "idle") {
      for (;;) mv::KeyPressed();
    } else if (command == "exitproc") {
      m.dos.exit_proc = [&m, saved = m.dos.exit_proc] {
        Say("exit procedure " + std::to_string(m.dos.exit_code));
        m.dos.exit_proc = saved;
      };
    } else if (command == "xerrors") {
      MakeXErrors();
    } else if (command == "halt") {
      throw mv::Halt(next_number());
    } else {
      std::fprintf(stderr, "window_probe: unknown command %s\n", command.c_str());
      std::exit(99);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The handler Xlib has when the window opens: set only for xerrors, so
  // that any other run keeps Xlib's own.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "xerrors") == 0)
      if (auto set = FromXlib<decltype(&XSetErrorHandler)>("XSetErrorHandler")) set(&SayXError);
  return mv::RunProgram(argc, argv, ProbeModule, mv::MakeWindowFrontEnd);
}
