#include "display/teletype_hook.h"

#include <algorithm>

#include "machine/machine.h"

namespace mv {

FarPtr PreviousVideoHandler;
TextWindow TeletypeWindow;

namespace {

constexpr uint8_t kVideoInterrupt = 0x10;
constexpr uint32_t kCursorColumn = lowmem::kBiosCursorPage0;
constexpr uint32_t kCursorRow = lowmem::kBiosCursorPage0 + 1;
constexpr uint8_t kBlank = 0x20;

// The second reading of the vector at start-up; nothing uses it.
FarPtr VideoVectorAtStart;

// The handler's address, given at start-up in the machine it runs on.
FarPtr HandlerAddress;

void CallPrevious(Regs& regs) {
  machine().interrupts.call(PreviousVideoHandler, regs);
}

// One line up inside the window, the new line in colour 0; the caller's
// registers are left as they were.
void ScrollWindow(const Regs& caller) {
  const TextWindow& w = TeletypeWindow;
  Regs regs = caller;
  regs.ax = 0x0601;
  regs.set_bh(0);
  regs.set_ch(w.Top);
  regs.set_cl(w.Left);
  regs.set_dh(w.Bottom);
  regs.set_dl(w.Right);
  CallPrevious(regs);
}

// Write-character (function 0Ah) at the page-0 cursor, colour or attribute from the caller's BL.
void WriteCharacter(const Regs& caller, uint8_t character) {
  Regs regs = caller;
  regs.set_ah(0x0A);
  regs.set_al(character);
  regs.set_bh(0);
  regs.cx = 1;
  CallPrevious(regs);
}

uint8_t Clamp(int v, uint8_t lo, uint8_t hi) {
  return uint8_t(std::clamp<int>(v, lo, std::max(lo, hi)));
}

void SetCursor(const Regs& caller) {
  const TextWindow& w = TeletypeWindow;
  int column = uint8_t(caller.dl() + w.Left);
  int row = uint8_t(caller.dh() + w.Top);
  if (column > w.Right) {
    column = w.Left;
    ++row;
  }
  if (row > w.Bottom) {
    --row;
    ScrollWindow(caller);
  }
  Memory& memory = machine().memory;
  memory.write8(kCursorColumn, Clamp(column, w.Left, w.Right));
  memory.write8(kCursorRow, Clamp(row, w.Top, w.Bottom));
}

void Teletype(const Regs& caller) {
  const TextWindow& w = TeletypeWindow;
  Memory& memory = machine().memory;
  int column = memory.read8(kCursorColumn);
  int row = memory.read8(kCursorRow);
  // Line feed and carriage return swap their usual parts: either pair ends
  // at the start of the next line.
  switch (caller.al()) {
    case 0x08:
      if (column <= w.Left) return;
      --column;
      memory.write8(kCursorColumn, uint8_t(column));
      WriteCharacter(caller, kBlank);
      return;
    case 0x0A:
      memory.write8(kCursorColumn, w.Left);
      return;
    case 0x0D:
      if (row == w.Bottom) {
        ScrollWindow(caller);
      } else {
        memory.write8(kCursorRow, uint8_t(row + 1));
      }
      return;
    default:
      WriteCharacter(caller, caller.al());
      if (++column > w.Right) {
        column = w.Left;
        ++row;
      }
      if (row > w.Bottom) {
        row = w.Bottom;
        ScrollWindow(caller);
      }
      memory.write8(kCursorColumn, uint8_t(column));
      memory.write8(kCursorRow, uint8_t(row));
      return;
  }
}

}  // namespace

void TeletypeHookInit() {
  Regs regs;
  regs.ax = 0x3510;  // DOS: get the vector of interrupt 10h
  machine().intr(0x21, regs);
  PreviousVideoHandler = FarPtr{regs.bx, regs.es};
  VideoVectorAtStart = machine().interrupts.vector(kVideoInterrupt);
  TeletypeWindow = {};
  // Run again while the handler is in place it keeps its address, so that
  // installing it over itself can be refused.
  if (PreviousVideoHandler != HandlerAddress || HandlerAddress == FarPtr{})
    HandlerAddress = machine().interrupts.install(WindowedVideoHandler);
}

void SetTeletypeWindow(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
  TeletypeWindow = {uint8_t(left), uint8_t(top), uint8_t(right), uint8_t(bottom)};
}

void WindowedVideoHandler(Regs& regs) {
  // Entered again from inside itself (a chain that leads back here) it
  // returns at once rather than go round for ever.
  static bool running = false;
  if (running) return;
  struct Running {
    Running() { running = true; }
    ~Running() { running = false; }
  } guard;
  TextWindow& w = TeletypeWindow;
  switch (regs.ah()) {
    case 0x00:  // the mode stays as it is
      return;
    case 0x02:
      SetCursor(regs);
      regs.set_dl(machine().memory.read8(kCursorColumn));
      regs.set_dh(machine().memory.read8(kCursorRow));
      return;
    case 0x03:
      regs.set_dl(uint8_t(machine().memory.read8(kCursorColumn) - w.Left));
      regs.set_dh(uint8_t(machine().memory.read8(kCursorRow) - w.Top));
      return;
    case 0x06:
    case 0x07:
      regs.set_cl(Clamp(uint8_t(regs.cl() + w.Left), w.Left, w.Right));
      regs.set_ch(Clamp(uint8_t(regs.ch() + w.Top), w.Top, w.Bottom));
      regs.set_dl(Clamp(uint8_t(regs.dl() + w.Left), w.Left, w.Right));
      regs.set_dh(Clamp(uint8_t(regs.dh() + w.Top), w.Top, w.Bottom));
      CallPrevious(regs);
      return;
    case 0x0E:
      Teletype(regs);
      return;
    case 0x0F:
      CallPrevious(regs);
      // The mark that this handler is in place.
      regs.cx = 0x1234;
      regs.dx = 0x5678;
      return;
    default:
      CallPrevious(regs);
      return;
  }
}

FarPtr WindowedVideoHandlerAddress() {
  return HandlerAddress;
}

bool InstallWindowedVideoHandler() {
  const FarPtr own = WindowedVideoHandlerAddress();
  if (PreviousVideoHandler == own) return false;
  machine().interrupts.set_vector(kVideoInterrupt, own);
  return true;
}

void RemoveWindowedVideoHandler() {
  machine().interrupts.set_vector(kVideoInterrupt, PreviousVideoHandler);
}

}  // namespace mv
