#include "display/mouse.h"

#include "machine/machine.h"

namespace mv {

bool MousePresent = false;
Regs MouseRegs;

namespace {

constexpr uint8_t kMouseVector = 0x33;
constexpr uint16_t kDriverInstalled = 0xFFFF;

// The last reset met no driver at all. The record operations still call the
// vector, but then nothing answers and the record keeps its inputs: a right
// button query would come back as one press (BX = 1 in, BX = 1 out), and the
// position as whatever the previous call left in CX and DX. So their outputs
// are not taken while this is set.
bool g_no_driver = false;

void CallDriver(Regs& regs) {
  machine().intr(kMouseVector, regs);
}

void CallDirect(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
  Regs regs;
  regs.ax = function;
  regs.cx = cx;
  regs.dx = dx;
  CallDriver(regs);
}

}  // namespace

void MouseServicesInit() {
  MousePresent = false;
  MouseRegs = Regs{};
  g_no_driver = false;
}

uint8_t MouseReset() {
  Regs regs;
  regs.ax = 0;
  CallDriver(regs);
  g_no_driver = regs.ax != kDriverInstalled;
  const uint16_t result = g_no_driver ? 0 : regs.bx;
  MousePresent = result != 0;
  return uint8_t(result);
}

void MouseShow() {
  if (MousePresent) CallDirect(1);
}

void MouseHide() {
  if (MousePresent) CallDirect(2);
}

void MouseSetPos(int16_t x, int16_t y) {
  if (MousePresent) CallDirect(4, uint16_t(x), uint16_t(y));
}

void MouseGetState(int16_t& buttons, int16_t& x, int16_t& y) {
  if (!MousePresent) return;
  Regs regs;
  regs.ax = 3;
  CallDriver(regs);
  buttons = int16_t(regs.bx);
  x = int16_t(regs.cx);
  y = int16_t(regs.dx);
}

int16_t MouseButtonPresses(int16_t button) {
  MouseRegs.ax = 5;
  MouseRegs.bx = uint16_t(button - 1);
  CallDriver(MouseRegs);
  return g_no_driver ? 0 : int16_t(MouseRegs.bx);
}

void MouseGetPos(int16_t& x, int16_t& y) {
  MouseRegs.ax = 3;
  CallDriver(MouseRegs);
  if (g_no_driver) return;
  x = int16_t(MouseRegs.cx);
  y = int16_t(MouseRegs.dx);
}

void MouseSetRange(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
  MouseRegs.ax = 7;
  MouseRegs.cx = uint16_t(x_min);
  MouseRegs.dx = uint16_t(x_max);
  CallDriver(MouseRegs);
  MouseRegs.ax = 8;
  MouseRegs.cx = uint16_t(y_min);
  MouseRegs.dx = uint16_t(y_max);
  CallDriver(MouseRegs);
}

}  // namespace mv
