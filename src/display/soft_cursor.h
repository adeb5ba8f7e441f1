#pragma once
// A mouse cursor drawn by the program itself in mode 10h with the graphics
// library's image operations: the screen under it is saved, an AND mask and
// an XOR image go over it, and the saved area goes back when it is taken
// away. Near the right and bottom edges it is drawn to the left of and above
// its hot spot. It stays off unless a caller supplies its images. Like every
// image operation it works in the coordinates of the current viewport, so the
// viewport must stay the same from drawing to erasing.
#include <array>
#include <cstdint>

namespace mv {

// The four ways the cursor lies around its hot spot.
enum class CursorPlacement : uint8_t {
  kBelowRight = 0,
  kAboveRight = 1,
  kBelowLeft = 2,
  kAboveLeft = 3
};

// For each placement its AND mask then its XOR image, in the GetImage layout:
// CursorShapes[2 * placement] and CursorShapes[2 * placement + 1].
using CursorShapeSet = std::array<const void*, 8>;

extern bool SoftCursorEnabled;
// True while the cursor is on the screen.
extern bool SoftCursorDrawn;
// The hot spot at which the cursor was last drawn.
extern int16_t SoftCursorX, SoftCursorY;
// The mouse position this service last read.
extern int16_t CursorMouseX, CursorMouseY;

// Start-up of this service: off, nothing drawn, no images.
void SoftCursorInit();

// Takes the cursor into use with the given images (not copied; they must stay
// valid while it is in use) and a save-under block of its own from the heap.
// Refused (false) unless all eight images are given.
bool UseSoftCursor(const CursorShapeSet& shapes);
// Takes the cursor off the screen and out of use and releases its save-under.
void StopSoftCursor();

// True when the video BIOS reports mode 10h.
bool IsEgaHiRes();
// The mouse driver's buttons and position (function 3), also kept in
// CursorMouseX/Y. While the cursor is off, the outputs are left untouched.
void ReadCursorMouse(int16_t& buttons, int16_t& x, int16_t& y);
// Draws the cursor at the mouse position (only when in use and in mode 10h).
void ShowSoftCursor();
// Takes the cursor away and reads the mouse; answers whether it had been on
// the screen. False, with nothing done, unless in use and in mode 10h.
bool HideSoftCursor();
void DrawSoftCursor(int16_t x, int16_t y);
// Always given the position of the last drawing.
void EraseSoftCursor(int16_t x, int16_t y);

}  // namespace mv
