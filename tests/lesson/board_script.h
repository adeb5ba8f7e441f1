#pragma once
// Scripts of the board's usual moves, for tests that run the lesson in-process.
#include "lesson/lesson_harness.h"
#include "lesson/lesson_pictures.h"

namespace mv::test {

// From a fresh start to the board, waiting for its first poll.
inline Script ToBoard() {
  Script s;
  s.key(kEnterKey).step(0x0E13);
  return s;
}

inline Script& Open(Script& s, int k) {
  return s.press(ItemCentre(k).x, ItemCentre(k).y, kLeft, 0x151D).step(0x151F);
}

// Takes item k and drags it to `drop` in small steps and two jumps; the drop
// is a tap, so the pond state then waits for the next click.
inline Script& TakeTo(Script& s, int k, Point drop) {
  Open(s, k).press(kTakeButton.x, kTakeButton.y, kLeft, 0x1524);
  for (int i = 1; i <= 4; ++i) s.move(7 + 2 * i, 7 + i).polls(3);
  s.move((7 + drop.x) / 2, (7 + drop.y) / 2).polls(3);
  s.move(drop.x + 9, drop.y - 3).polls(3);
  for (int i = 1; i <= 3; ++i) s.move(drop.x + 9 - 3 * i, drop.y - 3 + i).polls(3);
  return s.tap(kLeft).step(0x162C).step(0x0E13);
}

inline Script& Commit(Script& s) { return s.press(300, 200, kLeft, 0x1918).step(0x0E13); }
inline Script& Cancel(Script& s) { return s.press(300, 200, kRight, 0x0E1C).step(0x0E13); }

}  // namespace mv::test
