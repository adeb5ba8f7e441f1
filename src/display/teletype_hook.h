#pragma once
// A video BIOS handler (interrupt 10h) that confines the BIOS cursor and the
// teletype output to a text window and passes every other call on to the
// handler that was in place before it. Cursor positions that callers give and
// get are relative to the window; teletype text wraps and scrolls inside it.
// The start-up only records the handler before it; nothing here puts the
// windowed handler into the vector table unless asked to.
#include <cstdint>

#include "machine/types.h"

namespace mv {

// In absolute text coordinates, inclusive.
struct TextWindow {
  uint8_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

extern FarPtr PreviousVideoHandler;
extern TextWindow TeletypeWindow;

// Start-up: records the current vector of interrupt 10h and gives the
// windowed handler its address in this machine.
void TeletypeHookInit();

// Low bytes of each value are used.
void SetTeletypeWindow(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom);

// The handler itself, with the BIOS register conventions.
void WindowedVideoHandler(Regs& regs);
// Where the handler lives, for a vector (after the start-up).
FarPtr WindowedVideoHandlerAddress();
// Makes it interrupt 10h's handler; refused (false) when it would chain to itself.
bool InstallWindowedVideoHandler();
// Puts PreviousVideoHandler back as interrupt 10h's handler.
void RemoveWindowedVideoHandler();

}  // namespace mv
