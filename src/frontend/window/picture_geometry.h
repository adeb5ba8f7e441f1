#pragma once
// Where the 640 x 350 EGA picture lies in the window, and how the host's
// pointer maps onto it and back. An EGA monitor showed those 350 lines over
// the same 4:3 face as 480 would be, so a pixel is 480/350 = 1.37 times
// taller than wide. No SDL here, so the arithmetic is tested on its own.
#include <algorithm>
#include <cmath>

namespace mv::interactive {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 350;
// The 4:3 face the picture fills, in square pixels at scale 1.
constexpr int kFaceWidth = 640;
constexpr int kFaceHeight = 480;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend constexpr bool operator==(Rect, Rect) = default;
};

// The picture's place in an output of out_w x out_h device pixels: the
// largest 4:3 area that fits, in whole multiples of the scale-1 face when at
// least one fits (so columns are all equally wide), centred; the rest is
// border.
inline Rect PictureRect(int out_w, int out_h) {
  if (out_w <= 0 || out_h <= 0) return {};
  int w = 0, h = 0;
  int steps = std::min(out_w / kFaceWidth, out_h / kFaceHeight);
  if (steps >= 1) {
    w = kFaceWidth * steps;
    h = kFaceHeight * steps;
  } else if (out_w * 3 <= out_h * 4) {
    w = out_w;
    h = std::max(1, (out_w * 3 + 2) / 4);
  } else {
    h = out_h;
    w = std::max(1, (out_h * 4 + 1) / 3);
  }
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// The window's scale for a start without --scale: the largest whole step of
// the 640 x 480 face whose inside fits the usable desktop (the window
// manager's frame around it is not counted: 1280 x 960 on a 1280 x 1024
// screen), at least 1.
inline int FitScale(int usable_w, int usable_h) {
  return std::max(1, std::min(usable_w / kFaceWidth, usable_h / kFaceHeight));
}

// Converts between window points (what pointer events carry) and the
// picture's pixels, through the device-pixel rectangle of the picture.
class PointerMap {
 public:
  PointerMap() = default;
  // window_w x window_h points cover out_w x out_h device pixels (more on a high-DPI display).
  PointerMap(int window_w, int window_h, int out_w, int out_h)
      : picture_(PictureRect(out_w, out_h)),
        pixels_per_point_x_(window_w > 0 ? double(out_w) / window_w : 1.0),
        pixels_per_point_y_(window_h > 0 ? double(out_h) / window_h : 1.0) {}

  const Rect& picture() const { return picture_; }

  // The picture pixel under a window point (taken at the point's middle, as
  // the scaled picture is sampled); outside the picture it lies beyond 0..639
  // or 0..349, and the driver's range confines it.
  void to_picture(int point_x, int point_y, int& x, int& y) const {
    if (picture_.w <= 0 || picture_.h <= 0) {
      x = y = 0;
      return;
    }
    double px = (point_x + 0.5) * pixels_per_point_x_ - picture_.x;
    double py = (point_y + 0.5) * pixels_per_point_y_ - picture_.y;
    x = int(std::floor(px * kPictureWidth / picture_.w));
    y = int(std::floor(py * kPictureHeight / picture_.h));
  }

  // The window point at the middle of a picture pixel (where to put the host's pointer).
  void to_window(int x, int y, int& point_x, int& point_y) const {
    double px = picture_.x + (x + 0.5) * picture_.w / kPictureWidth;
    double py = picture_.y + (y + 0.5) * picture_.h / kPictureHeight;
    point_x = int(std::floor(px / pixels_per_point_x_));
    point_y = int(std::floor(py / pixels_per_point_y_));
  }

  bool over_picture(int point_x, int point_y) const {
    double px = (point_x + 0.5) * pixels_per_point_x_;
    double py = (point_y + 0.5) * pixels_per_point_y_;
    return px >= picture_.x && py >= picture_.y && px < picture_.x + picture_.w &&
           py < picture_.y + picture_.h;
  }

 private:
  Rect picture_;
  double pixels_per_point_x_ = 1.0;
  double pixels_per_point_y_ = 1.0;
};

}  // namespace mv::interactive
