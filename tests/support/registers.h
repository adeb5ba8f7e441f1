#pragma once
// A software interrupt called as a DOS program calls it: AX to DX loaded,
// the registers the handler left answered.
//
//   const mv::test::Interrupt Int10{machine_, 0x10};
//   const mv::Regs cursor = Int10(0x0300);
#include <cstdint>

#include "machine/machine.h"

namespace mv::test {

class Interrupt {
 public:
  // On the given machine, or on whichever is current at each call.
  Interrupt(Machine& machine, uint8_t vector) : machine_(&machine), vector_(vector) {}
  explicit Interrupt(uint8_t vector) : vector_(vector) {}

  Regs operator()(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) const {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    (machine_ ? *machine_ : machine()).intr(vector_, r);
    return r;
  }

 private:
  Machine* machine_ = nullptr;
  uint8_t vector_;
};

}  // namespace mv::test
