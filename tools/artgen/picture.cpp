/*
 * Does the pixel work of Picture on one row-by-row array of palette indices. Set and the rectangle
 * calls clip to the picture, and Draw writes through Set, so drawings may hang over any edge. The
 * transforms leave their own picture alone and return a new one.
 */
#include "picture.h"

#include <algorithm>

#include "palette.h"

namespace mv::artgen {

Picture::Picture(int width, int height, uint8_t fill)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height), fill) {}

void Picture::Set(int x, int y, uint8_t colour) {
  if (Contains(x, y)) pixels_[size_t(y) * width_ + x] = colour;
}

void Picture::FillRect(int x1, int y1, int x2, int y2, uint8_t colour) {
  // Clipping may leave x1 above x2, and then nothing is drawn; on a picture 10 wide, columns -3 to
  // 4 become 0 to 4.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width_ - 1);
  y2 = std::min(y2, height_ - 1);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) pixels_[size_t(y) * width_ + x] = colour;
}

void Picture::FrameRect(int x1, int y1, int x2, int y2, uint8_t colour) {
  FillRect(x1, y1, x2, y1, colour);
  FillRect(x1, y2, x2, y2, colour);
  FillRect(x1, y1, x1, y2, colour);
  FillRect(x2, y1, x2, y2, colour);
}

void Picture::Draw(const Picture& top, int x, int y) {
  for (int row = 0; row < top.height(); ++row)
    for (int column = 0; column < top.width(); ++column) {
      const uint8_t colour = top.At(column, row);
      if (colour != kClear) Set(x + column, y + row, colour);
    }
}

Picture Picture::OnBackground(uint8_t colour) const {
  Picture result = *this;
  std::replace(result.pixels_.begin(), result.pixels_.end(), kClear, colour);
  return result;
}

Picture Picture::Silhouette() const {
  Picture result(width_, height_);
  for (size_t i = 0; i < pixels_.size(); ++i)
    result.pixels_[i] = pixels_[i] == kClear ? kWhite : kBlack;
  return result;
}

Picture Picture::Mirrored() const {
  Picture result(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) result.Set(width_ - 1 - x, y, At(x, y));
  return result;
}

Picture Picture::Enlarged(int factor) const {
  Picture result(width_ * factor, height_ * factor);
  // With factor 3, columns 0 to 2 all read column 0; factor 0 gives an empty picture and never
  // divides.
  for (int y = 0; y < result.height(); ++y)
    for (int x = 0; x < result.width(); ++x) result.Set(x, y, At(x / factor, y / factor));
  return result;
}

}  // namespace mv::artgen
