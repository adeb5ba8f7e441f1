#pragma once
// The shown picture scaled into a window's own 32-bit frame buffer by the
// program itself, so that no renderer converts and stretches every pixel of
// every frame: each column is a source pixel repeated (a whole number of
// times where the scale is whole), each row a copy of the scaled row it
// shows, and only the part of the picture that changed since the last frame
// is written at all. No SDL here.
#include <cstdint>
#include <vector>

#include "frontend/window/picture_geometry.h"
#include "machine/screen.h"

namespace mv::interactive {

// Where the 8-bit channels of a 32-bit pixel lie; `fixed` is OR-ed into every
// pixel (an opaque alpha).
struct PixelLayout {
  int red_shift = 16, green_shift = 8, blue_shift = 0;
  uint32_t fixed = 0;
};

class FrameScaler {
 public:
  // A frame buffer of width x height pixels with the picture at `picture`
  // (sampled at each pixel's middle, as PointerMap maps the pointer) and
  // black around it. The next draw writes it whole.
  void set_geometry(int width, int height, Rect picture, PixelLayout layout);

  // The part of the frame buffer a draw wrote: rows [first, end), columns [left, right).
  struct Rows {
    int first = 0, end = 0;
    int left = 0, right = 0;
    bool empty() const { return first >= end || left >= right; }
  };
  // Draws rgb (640 x 350, R G B a pixel) into pixels (`pitch` bytes a row):
  // the part `changed` says differs from the picture drawn before, or
  // everything when `whole` or after set_geometry.
  Rows draw(const uint8_t* rgb, const ScreenPart& changed, uint8_t* pixels, int pitch,
            bool whole = false);

 private:
  // Scales columns [from, to) of the picture row into a row of the rectangle.
  void scale_row(const uint8_t* rgb_row, int from, int to, uint32_t* out) const;

  int width_ = 0, height_ = 0;
  Rect picture_;
  PixelLayout layout_;
  bool drawn_ = false;
  std::vector<uint16_t> source_of_row_;  // picture row shown by each row of the rectangle
  std::vector<uint16_t> source_of_col_;  // picture column shown by each column of it
};

}  // namespace mv::interactive
