#include "display/drag.h"

#include <cstring>

#include "display/mouse.h"
#include "display/pages.h"
#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace mv {

namespace {

void DrawSprite(int16_t x, int16_t y, const void* colour, const void* mask) {
  if (mask) {
    PutSprite(x, y, colour, mask);
  } else {
    PutImage(x, y, colour, gfx::kNormalPut);
  }
}

// Puts back what lay below the sprite at the old place, then keeps what lies
// below the new one and draws the sprite there, all on the active page.
void MoveSprite(int16_t old_x, int16_t old_y, int16_t x, int16_t y, uint16_t w, uint16_t h,
                void* under, const void* colour, const void* mask) {
  PutImage(old_x, old_y, under, gfx::kNormalPut);
  GetImage(x, y, x + w, y + h, under);
  DrawSprite(x, y, colour, mask);
}

bool ButtonPressed() {
  if (MouseButtonPresses(2) > 0) return true;
  return MouseButtonPresses(1) > 0;
}

}  // namespace

void DragSprite(const void* Colour, const void* Mask) {
  uint16_t w = 0, h = 0;
  std::memcpy(&w, Colour, sizeof w);
  std::memcpy(&h, static_cast<const uint8_t*>(Colour) + sizeof w, sizeof h);
  const uint32_t under_size = ImageSize(0, 0, w, h);
  // GetImage writes the whole block, unless the sprite is too large for an
  // image (size 0): then the block is read as it was taken, so it is zeroed.
  void* under =
      under_size ? machine().heap.get_for_overwrite(under_size) : machine().heap.get(under_size);

  int16_t x = 0, y = 0;
  MouseGetPos(x, y);
  int16_t old_x = x, old_y = y;
  GetImage(x, y, x + w, y + h, under);
  DrawSprite(x, y, Colour, Mask);

  do {
    MouseGetPos(x, y);
    if (x == old_x && y == old_y) continue;
    uint16_t low_x = uint16_t(x), high_x = uint16_t(old_x);
    uint16_t low_y = uint16_t(y), high_y = uint16_t(old_y);
    OrderPair(low_x, high_x);
    OrderPair(low_y, high_y);
    if (uint32_t(low_x) + w > high_x && uint32_t(low_y) + h > high_y) {
      // The places overlap: the step is composed on page 1 over their union
      // and copied up in one go, so page 0 never shows the sprite half gone.
      const uint16_t right = uint16_t(high_x + w), bottom = uint16_t(high_y + h);
      ViewPortType view;
      GetViewSettings(view);
      if (view.x1 == 0 && view.y1 == 0) {
        // Nothing presents the screen until the next poll, so composing on
        // page 0 and copying the union down leaves both pages and the latches
        // as the two copies would, with one copy fewer. (The union is in
        // screen coordinates: with the viewport moved, the two ways differ.)
        SetActivePage(0);
        MoveSprite(old_x, old_y, x, y, w, h, under, Colour, Mask);
        CopyPageRect(0, 1, low_x, low_y, right, bottom);
      } else {
        CopyPageRect(0, 1, low_x, low_y, right, bottom);
        SetActivePage(1);
        MoveSprite(old_x, old_y, x, y, w, h, under, Colour, Mask);
        SetActivePage(0);
        CopyPageRect(1, 0, low_x, low_y, right, bottom);
      }
    } else {
      MoveSprite(old_x, old_y, x, y, w, h, under, Colour, Mask);
    }
    old_x = x;
    old_y = y;
  } while (!ButtonPressed());

  machine().heap.release(under, under_size);
}

}  // namespace mv
