#include "machine/machine.h"

#include <cassert>

namespace mv {

namespace {
Machine* g_current = nullptr;
}

Machine::Machine() {
  // The firmware's and the DOS kernel's handlers, each at an address of its own.
  interrupts.set_vector(0x10, interrupts.install([this](Regs& r) { video_bios.handle(r); }));
  interrupts.set_vector(0x33, interrupts.install([this](Regs& r) { mouse.handle(r); }));
  interrupts.set_vector(0x21, interrupts.install([this](Regs& r) { dos.handle(r); }));
  video_bios.set_mode(VideoBios::kModeText);
}

Machine::~Machine() = default;

Machine& machine() {
  assert(g_current && "no current machine");
  return *g_current;
}

CurrentMachine::CurrentMachine(Machine& m) : previous_(g_current) { g_current = &m; }
CurrentMachine::~CurrentMachine() { g_current = previous_; }

}  // namespace mv
