#include "display/soft_cursor.h"

#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace mv {

bool SoftCursorEnabled = false;
bool SoftCursorDrawn = false;
int16_t SoftCursorX = 0, SoftCursorY = 0;
int16_t CursorMouseX = 320, CursorMouseY = 175;

namespace {

constexpr int16_t kLastLeftPlacedX = 620;  // from 621 on the cursor lies left of its hot spot
constexpr int16_t kFirstAbovePlacedY = 330;
constexpr int16_t kMaxX = 639;
// The largest saved rectangle, that of the below-right placement.
constexpr int kSaveWidth = 12;
constexpr int kSaveHeight = 17;

CursorShapeSet CursorShapes{};
void* CursorSaveUnder = nullptr;
uint32_t CursorSaveUnderBytes = 0;

struct Footprint {
  int placement = 0;
  // The saved rectangle; the images are drawn at its top-left corner.
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

bool FootprintAt(int16_t x, int16_t y, Footprint& f) {
  if (x < 0 || x > kMaxX) return false;
  const bool left = x > kLastLeftPlacedX;
  const bool above = y >= kFirstAbovePlacedY;
  f.placement = int(left ? (above ? CursorPlacement::kAboveLeft : CursorPlacement::kBelowLeft)
                         : (above ? CursorPlacement::kAboveRight : CursorPlacement::kBelowRight));
  f.x1 = left ? int16_t(x - 10) : x;
  f.x2 = left ? x : int16_t(x + 11);
  f.y1 = above ? int16_t(y - 15) : y;
  f.y2 = above ? y : int16_t(y + 16);
  return true;
}

}  // namespace

void SoftCursorInit() {
  SoftCursorEnabled = false;
  SoftCursorDrawn = false;
  SoftCursorX = SoftCursorY = 0;
  CursorMouseX = 320;
  CursorMouseY = 175;
  // Blocks of an earlier machine's heap are gone with it.
  CursorShapes = {};
  CursorSaveUnder = nullptr;
  CursorSaveUnderBytes = 0;
}

bool UseSoftCursor(const CursorShapeSet& shapes) {
  for (const void* shape : shapes)
    if (!shape) return false;
  StopSoftCursor();
  CursorSaveUnderBytes = ImageSize(0, 0, kSaveWidth - 1, kSaveHeight - 1);
  CursorSaveUnder = machine().heap.get(CursorSaveUnderBytes);
  CursorShapes = shapes;
  SoftCursorEnabled = true;
  return true;
}

void StopSoftCursor() {
  if (SoftCursorEnabled) EraseSoftCursor(SoftCursorX, SoftCursorY);
  SoftCursorEnabled = false;
  SoftCursorDrawn = false;
  if (CursorSaveUnder) machine().heap.release(CursorSaveUnder, CursorSaveUnderBytes);
  CursorSaveUnder = nullptr;
  CursorSaveUnderBytes = 0;
  CursorShapes = {};
}

bool IsEgaHiRes() {
  Regs regs;
  regs.set_ah(0x0F);
  machine().intr(0x10, regs);
  return regs.al() == VideoBios::kModeEgaHi;
}

void ReadCursorMouse(int16_t& buttons, int16_t& x, int16_t& y) {
  if (!SoftCursorEnabled) return;
  Regs regs;
  regs.ax = 3;
  machine().intr(0x33, regs);
  buttons = int16_t(regs.bx);
  x = int16_t(regs.cx);
  y = int16_t(regs.dx);
  CursorMouseX = x;
  CursorMouseY = y;
}

void ShowSoftCursor() {
  if (!SoftCursorEnabled || !IsEgaHiRes()) return;
  int16_t buttons = 0, x = 0, y = 0;
  ReadCursorMouse(buttons, x, y);
  DrawSoftCursor(CursorMouseX, CursorMouseY);
}

bool HideSoftCursor() {
  if (!SoftCursorEnabled || !IsEgaHiRes()) return false;
  const bool was_drawn = SoftCursorDrawn;
  EraseSoftCursor(SoftCursorX, SoftCursorY);
  int16_t buttons = 0, x = 0, y = 0;
  ReadCursorMouse(buttons, x, y);
  return was_drawn;
}

void DrawSoftCursor(int16_t x, int16_t y) {
  if (SoftCursorDrawn) return;
  bool& interrupts_enabled = machine().interrupts.interrupts_enabled;
  // The driver's interrupt must not find the cursor half drawn.
  interrupts_enabled = false;
  SoftCursorX = x;
  SoftCursorY = y;
  SoftCursorDrawn = true;
  Footprint f;
  if (!FootprintAt(x, y, f) || !CursorSaveUnder) {
    SoftCursorDrawn = false;
  } else {
    GetImage(f.x1, f.y1, f.x2, f.y2, CursorSaveUnder);
    PutImage(f.x1, f.y1, CursorShapes[2 * f.placement], gfx::kAndPut);
    PutImage(f.x1, f.y1, CursorShapes[2 * f.placement + 1], gfx::kXorPut);
  }
  interrupts_enabled = true;
}

void EraseSoftCursor(int16_t x, int16_t y) {
  if (!SoftCursorDrawn) return;
  bool& interrupts_enabled = machine().interrupts.interrupts_enabled;
  interrupts_enabled = false;
  SoftCursorDrawn = false;
  Footprint f;
  if (FootprintAt(x, y, f) && CursorSaveUnder)
    PutImage(f.x1, f.y1, CursorSaveUnder, gfx::kNormalPut);
  interrupts_enabled = true;
}

}  // namespace mv
