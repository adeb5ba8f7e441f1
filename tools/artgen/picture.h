#pragma once
// An image of EGA palette indices. kClear marks pixels that belong to no
// drawing, so that a drawn item can be laid over any background.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mv::artgen {

inline constexpr uint8_t kClear = 0xFF;

class Picture {
 public:
  Picture() = default;
  Picture(int width, int height, uint8_t fill = kClear);

  int width() const { return width_; }
  int height() const { return height_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  uint8_t At(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
  // Writes outside the picture are dropped.
  void Set(int x, int y, uint8_t colour);

  // Corners inclusive, clipped.
  void FillRect(int x1, int y1, int x2, int y2, uint8_t colour);
  void FrameRect(int x1, int y1, int x2, int y2, uint8_t colour);
  // Lays `top` over this picture with its corner at (x, y); clear pixels of
  // `top` leave what is below.
  void Draw(const Picture& top, int x, int y);
  // Every clear pixel becomes `colour`.
  Picture OnBackground(uint8_t colour) const;
  // Black where drawn, white where clear: the AND mask of a sprite.
  Picture Silhouette() const;
  Picture Mirrored() const;
  // Pixel (x, y) of the result is pixel (x / factor, y / factor).
  Picture Enlarged(int factor) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace mv::artgen
